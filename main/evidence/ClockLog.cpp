/*
 * Keeps a per-device dBase log of clock readings. Layout fixes the seven columns. AppendClockLog
 * creates the table on first use and adds one row per reading, and ReadClockLog turns the rows
 * back into ClockLogRow values. Dates and times of day are stored in separate columns and joined
 * again on read. Both entry points reject an invalid serial before touching the file system, and
 * they name the file by the canonical serial, so different spellings of one device share one
 * table.
 */
#include "main/evidence/ClockLog.h"

#include <cmath>

#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

std::vector<DbfField> Layout() {
  // Times of day are stored as 8-character text next to the date columns; DIFFSEC holds the signed
  // difference and LIMITSEC the threshold in force for that row.
  return {DbfField::DateField("PCDATE"),  DbfField::Char("PCTIME", 8),
          DbfField::DateField("DEVDATE"), DbfField::Char("DEVTIME", 8),
          DbfField::Num("DIFFSEC", 10),   DbfField::Num("LIMITSEC", 6),
          DbfField::Char("EXCEEDED", 3)};
}

ClockLogStatus Failed(const fs::path& path, const std::string& why) {
  return {false, "Ошибка записи журнала проверки часов " + path.string() + ": " + why};
}

}  // namespace

std::string ClockLogName(std::string_view serial) { return "V" + std::string(serial) + "0C.dbf"; }

fs::path ClockLogPath(const fs::path& tableDir, std::string_view serial) {
  // The serial is made canonical first, so "0012345" and "12345" reach the same file.
  return tableDir / ClockLogName(CanonicalSerial(serial));
}

ClockLogStatus AppendClockLog(const fs::path& tableDir, std::string_view serial,
                              const ClockReading& reading, int thresholdSeconds) {
  // This check runs before any directory or file is created, so a bad serial leaves no trace.
  if (!IsValidSerial(serial)) return {false, "Неверный серийный номер прибора"};
  const fs::path path = ClockLogPath(tableDir, serial);
  std::error_code ec;
  // Only a missing table is created; an existing one is opened and appended to.
  if (!fs::exists(path, ec)) {
    // A failure here is not checked on its own; it comes out through Create's status.
    fs::create_directories(tableDir, ec);
    DbfStatus created = DbfTable::Create(path.string(), Layout());
    if (!created) return Failed(path, created.text);
  }
  DbfTable table;
  if (DbfStatus st = table.Open(path.string()); !st) return Failed(path, st.text);
  // The difference is worked out from the reading here, so the stored verdict always matches the
  // stored difference.
  const int64_t diff = ClockDifferenceSeconds(reading);
  DbfRecord rec = table.NewRecord();
  rec.SetDateTime("PCDATE", reading.pc);
  rec.SetText("PCTIME", FormatTime(reading.pc));
  rec.SetDateTime("DEVDATE", reading.device);
  rec.SetText("DEVTIME", FormatTime(reading.device));
  rec.SetNumber("DIFFSEC", static_cast<double>(diff));
  rec.SetNumber("LIMITSEC", thresholdSeconds);
  rec.SetText("EXCEEDED", ClockDriftExceeds(diff, thresholdSeconds) ? "да" : "нет");
  if (DbfStatus st = table.Append(rec); !st) return Failed(path, st.text);
  return {};
}

ClockLogStatus ReadClockLog(const fs::path& tableDir, std::string_view serial,
                            std::vector<ClockLogRow>& rows) {
  // The vector is cleared first, so a failure or a missing table leaves it empty.
  rows.clear();
  if (!IsValidSerial(serial)) return {false, "Неверный серийный номер прибора"};
  const fs::path path = ClockLogPath(tableDir, serial);
  std::error_code ec;
  // A missing table counts as success with no rows.
  if (!fs::exists(path, ec)) return {};
  DbfTable table;
  if (DbfStatus st = table.Open(path.string(), DbfOpenMode::ReadOnly); !st) {
    return {false, "Не удалось прочитать журнал проверки часов " + path.string() + ": " + st.text};
  }
  table.ForEachRow([&](const DbfRecord& r) {
    ClockLogRow row;
    auto time = [](const DbfRecord& rec, const char* date, const char* tod) {
      // A missing or unparsable date or time counts as 0, and the reading is the date plus the
      // time of day.
      const TDateTime d = rec.GetDateTime(date).value_or(0);
      const TDateTime t = StrToTime(rec.GetText(tod)).value_or(0);
      return d + t;
    };
    row.reading.pc = time(r, "PCDATE", "PCTIME");
    row.reading.device = time(r, "DEVDATE", "DEVTIME");
    // The numeric column reads as a double, so it is rounded back to whole seconds.
    row.differenceSeconds = static_cast<int64_t>(std::llround(r.GetNumber("DIFFSEC").value_or(0)));
    row.thresholdSeconds = static_cast<int>(r.GetNumber("LIMITSEC").value_or(0));
    // The verdict is a prefix match on "да"; any other text reads as not exceeded.
    row.exceeded = r.GetText("EXCEEDED").rfind("да", 0) == 0;
    rows.push_back(row);
    return true;
  });
  return {};
}

}  // namespace vorn
