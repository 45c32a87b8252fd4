/*
 * Maps a device serial to its trend folder and monthly files, and appends one stamped record to
 * the file of its month. It reads a time range back by walking the month files that TrendMonths
 * picks and filtering each record by its stamp. Every entry point checks the serial with
 * IsValidSerial before any path is built from it. Writing reports failures through the optional
 * dialogs; reading only returns a status.
 */
#include "main/monitor/TrendFiles.h"

#include <algorithm>
#include <system_error>

#include "main/archive/DeviceFiles.h"

namespace vorn {

namespace fs = std::filesystem;

fs::path TrendDeviceDir(const fs::path& dataDir, const std::string& serial) {
  return DeviceTableDir(dataDir / "Trends", CanonicalSerial(serial));
}

fs::path TrendFilePath(const fs::path& dataDir, const std::string& serial, int month) {
  return TrendDeviceDir(dataDir, serial) / (std::to_string(month) + ".trn");
}

TrendFileError AppendTrendRecord(const fs::path& dataDir, const std::string& serial, TDateTime now,
                                 const CurrentValuesRecord& record, UserDialogs* dialogs) {
  // Every failure, the refused serial included, shows the same write error when dialogs are given.
  auto fail = [&](TrendFileError e) {
    if (dialogs) dialogs->ShowMessageBox(kTrendWriteError);
    return e;
  };
  if (!IsValidSerial(serial)) return fail(TrendFileError::BadSerial);
  int year = 0, month = 0, day = 0;
  // Only the month is used, because records of every year share that month's file.
  DecodeDate(now, year, month, day);
  const fs::path dir = TrendDeviceDir(dataDir, serial);
  std::error_code ec;
  // The error_code overload keeps a failure to create the folders from throwing; it becomes
  // WriteFailed.
  fs::create_directories(dir, ec);
  if (ec) return fail(TrendFileError::WriteFailed);
  StampedRecord r;
  r.Stamp = now;
  r.Address = 0;
  r.Record = record.Bytes;
  if (AppendStampedRecords((dir / (std::to_string(month) + ".trn")).string(), {r}) !=
      StampedFileStatus::Ok) {
    return fail(TrendFileError::WriteFailed);
  }
  return TrendFileError::Ok;
}

std::vector<int> TrendMonths(TDateTime from, TDateTime to) {
  int fy = 0, fm = 0, fd = 0, ty = 0, tm = 0, td = 0;
  DecodeDate(from, fy, fm, fd);
  DecodeDate(to, ty, tm, td);
  // Counts calendar months between the two dates; e.g. 20 Nov 2025 to 10 Feb 2026 gives
  // (2026*12+2) - (2025*12+11) = 3, so four months. A reversed range gives none.
  const int span = (ty * 12 + tm) - (fy * 12 + fm);
  std::vector<int> months;
  if (span < 0) return months;
  // The cap at 12 reads each file once, however long the range.
  const int count = std::min(span + 1, 12);
  // m % 12 + 1 steps 12 to 1 and any other month to the next one.
  for (int i = 0, m = fm; i < count; ++i, m = m % 12 + 1) months.push_back(m);
  return months;
}

TrendFileError ReadTrendRange(const fs::path& dataDir, const std::string& serial, TDateTime from,
                              TDateTime to,
                              const std::function<void(const StampedRecord&)>& shown) {
  if (!IsValidSerial(serial)) return TrendFileError::BadSerial;
  for (int month : TrendMonths(from, to)) {
    // Record by record: a month of frequent records need not fit in memory.
    const StampedFileStatus st = ForEachStampedRecord(
        TrendFilePath(dataDir, serial, month).string(), [&](const StampedRecord& r) {
          // Both bounds are exclusive. The stamp check also drops the records of other years that
          // share each month's file.
          if (r.Stamp > from && r.Stamp < to) shown(r);
        });
    // A month without a file is not an error; any other failure stops the walk at that month.
    if (st == StampedFileStatus::Missing) continue;
    if (st != StampedFileStatus::Ok) return TrendFileError::ReadFailed;
  }
  return TrendFileError::Ok;
}

bool HasTrendFiles(const fs::path& dataDir, const std::string& serial) {
  if (!IsValidSerial(serial)) return false;
  for (int m = 1; m <= 12; ++m) {
    std::error_code ec;
    // The error_code overload turns an unreadable path into false instead of an exception.
    if (fs::is_regular_file(TrendFilePath(dataDir, serial, m), ec)) return true;
  }
  return false;
}

}  // namespace vorn
