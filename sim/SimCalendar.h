#pragma once
// Plain civil calendar of the simulated device: the device clock, archive
// slots and scenario values all count in these, free of any time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::sim {

struct SimDate {
  int year = 2000;
  int month = 1;
  int day = 1;
  auto operator<=>(const SimDate&) const = default;
};

struct SimDateTime {
  SimDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  auto operator<=>(const SimDateTime&) const = default;
};

bool IsValid(const SimDate& d);
int DaysInMonth(int year, int month);
// Day number counted from 1970-01-01.
int64_t DayNumber(const SimDate& d);
SimDate DateFromDayNumber(int64_t n);
SimDate AddDays(const SimDate& d, int64_t days);
// First day of the month `months` after d's month (negative goes back).
SimDate AddMonths(const SimDate& d, int months);
int64_t ToSeconds(const SimDateTime& t);
SimDateTime FromSeconds(int64_t s);

// "dd.mm.yyyy" and "dd.mm.yyyy hh:nn:ss" (seconds optional); nullopt when
// the text is not a valid date or time.
std::optional<SimDate> ParseDate(std::string_view text);
std::optional<SimDateTime> ParseDateTime(std::string_view text);
std::string FormatDate(const SimDate& d);
std::string FormatDateTime(const SimDateTime& t);
// The local wall time of this computer.
SimDateTime LocalNow();

}  // namespace vorn::sim
