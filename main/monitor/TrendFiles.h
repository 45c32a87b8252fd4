#pragma once
// Monthly trend files of a device: DataDir/Trends/V2_<serial>/<month>.trn,
// 57-byte stamped records appended in the order written; a month's file
// holds that month of every year monitored.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/StampedRecordFile.h"
#include "common/UserDialogs.h"
#include "main/link/CurrentValuesRecord.h"

namespace vorn {

enum class TrendFileError { Ok, BadSerial, WriteFailed, ReadFailed };

inline constexpr const char* kTrendWriteError =
    "Ошибка19: Ошибка записи мгновенных значений в файл";
inline constexpr const char* kTrendReadError = "Ошибка20: Ошибка открытия данных";

// DataDir/Trends/V2_<serial> (a zero-padded folder of the same device is found).
std::filesystem::path TrendDeviceDir(const std::filesystem::path& dataDir,
                                     const std::string& serial);
std::filesystem::path TrendFilePath(const std::filesystem::path& dataDir, const std::string& serial,
                                    int month);

// Appends one record stamped `now` to the file of now's month, creating the
// folders; a torn tail is cut first. On failure the error window shows the
// write error (when `dialogs` is given) and the caller goes on.
TrendFileError AppendTrendRecord(const std::filesystem::path& dataDir, const std::string& serial,
                                 TDateTime now, const CurrentValuesRecord& record,
                                 UserDialogs* dialogs);

// Months whose files a range reads, in order: from's month up to to's month,
// after 12 comes 1; a range of a year or more reads all twelve once.
std::vector<int> TrendMonths(TDateTime from, TDateTime to);

// Calls `shown` for every record with from < stamp < to, month file by
// month file in file order; missing files are skipped. A file that cannot
// be read gives ReadFailed (records before it were delivered).
TrendFileError ReadTrendRange(const std::filesystem::path& dataDir, const std::string& serial,
                              TDateTime from, TDateTime to,
                              const std::function<void(const StampedRecord&)>& shown);

// True when any trend file of the device exists.
bool HasTrendFiles(const std::filesystem::path& dataDir, const std::string& serial);

}  // namespace vorn
