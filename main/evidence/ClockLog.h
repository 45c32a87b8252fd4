#pragma once
// The per-device history of clock checks: a dBase table "V" + serial +
// "0C.dbf" beside the device's archive tables, one row per clock read. A
// dBase table like the others, so the program's viewers and exports read it
// and appends survive a crash like every archive row.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "main/evidence/ClockCheck.h"

namespace vorn {

struct ClockLogRow {
  ClockReading reading;
  int64_t differenceSeconds = 0;
  int thresholdSeconds = 0;
  bool exceeded = false;
};

struct ClockLogStatus {
  bool ok = true;
  std::string text;  // user text when not ok
};

std::string ClockLogName(std::string_view serial);
std::filesystem::path ClockLogPath(const std::filesystem::path& tableDir, std::string_view serial);

// Appends one row, creating the table when missing.
ClockLogStatus AppendClockLog(const std::filesystem::path& tableDir, std::string_view serial,
                              const ClockReading& reading, int thresholdSeconds);
// Rows in stored order; a missing table is no rows.
ClockLogStatus ReadClockLog(const std::filesystem::path& tableDir, std::string_view serial,
                            std::vector<ClockLogRow>& rows);

}  // namespace vorn
