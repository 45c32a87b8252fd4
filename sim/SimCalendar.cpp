/*
 * Date arithmetic and text conversion for SimDate and SimDateTime. Dates map to a day count from
 * 1970-01-01 through std::chrono's civil calendar, and AddDays and the seconds conversions build
 * on that count, while AddMonths works on a month index. Parsing accepts "dd.mm.yyyy" and
 * "dd.mm.yyyy hh:mm[:ss]", and formatting writes the zero-padded form.
 */
#include "sim/SimCalendar.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vorn::sim {

namespace {

// One to four digits only, with no sign, so the value stays within 0 to 9999; out is left
// untouched on failure.
bool ParseInt(std::string_view s, int& out) {
  if (s.empty() || s.size() > 4) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Splits "a<sep>b<sep>c" into exactly n parts.
bool Split(std::string_view text, char sep, std::string_view* parts, int n) {
  for (int i = 0; i < n; ++i) {
    size_t pos = (i + 1 < n) ? text.find(sep) : std::string_view::npos;
    if (i + 1 < n && pos == std::string_view::npos) return false;
    parts[i] = text.substr(0, pos);
    text = (pos == std::string_view::npos) ? std::string_view{} : text.substr(pos + 1);
  }
  return true;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Gregorian leap rule: 2024 and 2000 give 29, 1900 gives 28.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

bool IsValid(const SimDate& d) {
  // An invalid month makes DaysInMonth return 0, so no day passes.
  return d.year >= 1 && d.year <= 9999 && d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
}

int64_t DayNumber(const SimDate& d) {
  using namespace std::chrono;
  const year_month_day ymd{year{d.year}, month{static_cast<unsigned>(d.month)},
                           day{static_cast<unsigned>(d.day)}};
  return sys_days{ymd}.time_since_epoch().count();
}

SimDate DateFromDayNumber(int64_t n) {
  using namespace std::chrono;
  const year_month_day ymd{sys_days{days{n}}};
  return SimDate{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                 static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

SimDate AddDays(const SimDate& d, int64_t days) { return DateFromDayNumber(DayNumber(d) + days); }

SimDate AddMonths(const SimDate& d, int months) {
  // Works on a running month index: 15.03.2026 minus 13 months is 2026*12+2-13 = 24301, which is
  // year 2025 and month 2, so 01.02.2025. The day is always 1.
  int index = d.year * 12 + (d.month - 1) + months;
  return SimDate{index / 12, index % 12 + 1, 1};
}

int64_t ToSeconds(const SimDateTime& t) {
  return DayNumber(t.date) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

SimDateTime FromSeconds(int64_t s) {
  int64_t days = s / 86400;
  int64_t rest = s % 86400;
  // Turns truncating division into floor division: -1 second gives day -1 and 86399 seconds, which
  // is 31.12.1969 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  SimDateTime t;
  t.date = DateFromDayNumber(days);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::optional<SimDate> ParseDate(std::string_view text) {
  std::string_view p[3];
  if (!Split(text, '.', p, 3)) return std::nullopt;
  SimDate d;
  // Only the year must have exactly four digits; "1.3.2026" is accepted.
  if (p[2].size() != 4 || !ParseInt(p[0], d.day) || !ParseInt(p[1], d.month) ||
      !ParseInt(p[2], d.year)) {
    return std::nullopt;
  }
  if (!IsValid(d)) return std::nullopt;
  return d;
}

std::optional<SimDateTime> ParseDateTime(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  auto date = ParseDate(text.substr(0, space));
  if (!date) return std::nullopt;
  std::string_view timeText = text.substr(space + 1);
  std::string_view p[3];
  SimDateTime t;
  t.date = *date;
  // Three parts are tried first; "12:20" fails that split and is read as hours and minutes, with
  // the seconds left at SimDateTime's default.
  if (Split(timeText, ':', p, 3)) {
    if (!ParseInt(p[0], t.hour) || !ParseInt(p[1], t.minute) || !ParseInt(p[2], t.second)) {
      return std::nullopt;
    }
  } else if (Split(timeText, ':', p, 2)) {
    if (!ParseInt(p[0], t.hour) || !ParseInt(p[1], t.minute)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // ParseInt never yields a negative value, so only the upper bounds need checks.
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

std::string FormatDate(const SimDate& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
  return buf;
}

std::string FormatDateTime(const SimDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d", FormatDate(t.date).c_str(), t.hour, t.minute,
                t.second);
  return buf;
}

SimDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // tm counts years from 1900 and months from 0, hence the offsets below.
  localtime_r(&now, &tm);
  SimDateTime t;
  t.date = SimDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}

}  // namespace vorn::sim
