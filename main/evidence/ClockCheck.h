#pragma once
// The device clock against the computer's at one clock read. The device
// clock is never set here: a difference beyond the threshold is a warning
// for the user, who decides.
#include <cstdint>
#include <string>

#include "common/DateTime.h"

namespace vorn {

inline constexpr const char* kClockThresholdKey = "clock.thresholdSeconds";
inline constexpr const char* kClockCheckKey = "clock.check";
inline constexpr int kDefaultClockThresholdSeconds = 120;

struct ClockReading {
  TDateTime pc = 0;      // computer time when the reply came
  TDateTime device = 0;  // device date and time of day, seconds included
};

// Device minus computer, whole seconds rounded to the nearest.
int64_t ClockDifferenceSeconds(const ClockReading& r);
// Beyond the threshold in either direction (the threshold itself passes).
bool ClockDriftExceeds(int64_t differenceSeconds, int thresholdSeconds);
// "+1 мин 05 с" / "-12 с" / "0 с".
std::string FormatClockDifference(int64_t differenceSeconds);
// The transfer window's line for one reading.
std::string ClockCheckLine(const ClockReading& r);
// The warning when the threshold is exceeded.
std::string ClockWarningText(const ClockReading& r, int thresholdSeconds);
// A threshold setting: 1..86400 s, else the default.
int SaneClockThreshold(int seconds);

}  // namespace vorn
