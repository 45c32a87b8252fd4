/*
 * Converts between civil dates and Delphi serial doubles, and formats and parses their texts. Each
 * decode, comparison and shift first goes through ToStamp. ToStamp range-checks the double, rounds
 * it to whole milliseconds and splits it into a day and a forward time of day, following Delphi's
 * rule for days before 30.12.1899. Arithmetic moves the stamp onto a continuous millisecond line,
 * adds there, and rebuilds a serial with FromLinearMs. Parsers advance a cursor through ParseUInt
 * and must consume the whole trimmed text. Formatters return an empty string for values ToStamp
 * refuses.
 */
#include "common/DateTime.h"
#include "common/Utf8Text.h"

#include <cmath>
#include <cstdio>

namespace vorn {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day numbers of 01.01.0001 and 31.12.9999 counted from 30.12.1899.
constexpr int64_t kMinDay = -693593;
constexpr int64_t kMaxDay = 2958465;

// Days from 30.12.1899 to a proleptic Gregorian date (H. Hinnant's algorithm,
// shifted from the 1970 epoch by 25569 days).
int64_t DayNumber(int y, int m, int d) {
  // Shifts the year to start in March so the leap day falls last. Example 07.03.2009: era 5, yoe
  // 9, doy 6, doe 3293. Then 5*146097 + 3293 - 719468 = 14310 days after 1970, and adding 25569
  // gives 39879.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;
}

// Inverse of DayNumber over the same March-based eras; day 0 comes back as 30.12.1899.
void CivilFromDay(int64_t day, int& y, int& m, int& d) {
  const int64_t z = day - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Delphi's time stamp: whole milliseconds rounded in extended precision with
// halves to even; the day truncates toward zero and the time of day is the
// absolute remainder (the rule for values before 1899).
struct Stamp {
  // Whole days, truncated toward zero, so negative before 30.12.1899.
  int64_t day;
  // Milliseconds into the day, 0..86399999, counted forward even when day is negative.
  int64_t timeMs;
};

// The coarse range test runs before the int64 cast, so NaN, infinities and huge values never reach
// the cast. Example -1.25: total is -108000000 ms, day is -1 after truncation, and time is
// 21600000 ms, which is 06:00.
bool ToStamp(TDateTime dt, Stamp& s) {
  if (!std::isfinite(dt) || dt < static_cast<double>(kMinDay) - 1.0 ||
      dt >= static_cast<double>(kMaxDay + 1)) {
    return false;
  }
  const long double scaled = static_cast<long double>(dt) * kMsPerDay;
  const auto total = static_cast<int64_t>(std::nearbyintl(scaled));
  s.day = total / kMsPerDay;
  s.timeMs = (total < 0 ? -total : total) % kMsPerDay;
  // Checked again after rounding, because a value just below the upper bound can round into the
  // day after 31.12.9999.
  return s.day >= kMinDay && s.day <= kMaxDay;
}

// Inverse of the split: the time fraction is subtracted for negative days, matching Combine.
TDateTime FromStamp(int64_t day, int64_t timeMs) {
  const double t = static_cast<double>(timeMs) / kMsPerDay;
  return day >= 0 ? static_cast<double>(day) + t : static_cast<double>(day) - t;
}

// Position on a continuous millisecond line (the stamp's day/time pair is not
// continuous across 30.12.1899).
int64_t LinearMs(const Stamp& s) { return s.day * kMsPerDay + s.timeMs; }

// Floor division, where a negative remainder borrows a day. Example -64800000 ms: day 0 with rest
// -64800000 becomes day -1 with 21600000, giving -1.25 (29.12.1899 06:00).
TDateTime FromLinearMs(int64_t ms) {
  int64_t day = ms / kMsPerDay;
  int64_t rest = ms % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    --day;
  }
  return FromStamp(day, rest);
}

// Reads between minDigits and maxDigits decimal digits at i, with no sign. On failure i may
// already have moved, and the callers then give up. Example with a maximum of 2 on "001": it reads
// "00", sees another digit and fails.
bool ParseUInt(std::string_view s, size_t& i, size_t minDigits, size_t maxDigits, int& out) {
  size_t n = 0;
  int v = 0;
  while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  if (n < minDigits) return false;
  // More digits than allowed is a malformed field, not a shorter number.
  if (i < s.size() && s[i] >= '0' && s[i] <= '9') return false;
  out = v;
  return true;
}

bool ParseDatePart(std::string_view s, size_t& i, TDateTime& out) {
  int d = 0, m = 0, y = 0;
  if (!ParseUInt(s, i, 1, 2, d) || i >= s.size() || s[i] != '.') return false;
  ++i;
  if (!ParseUInt(s, i, 1, 2, m) || i >= s.size() || s[i] != '.') return false;
  ++i;
  const size_t yStart = i;
  if (!ParseUInt(s, i, 1, 4, y)) return false;
  // Only one- or two-digit years pivot: 49 becomes 2049 and 50 becomes 1950. A three-digit year is
  // taken literally.
  if (i - yStart <= 2) y += y < 50 ? 2000 : 1900;
  const auto date = TryEncodeDate(y, m, d);
  if (!date) return false;
  out = *date;
  return true;
}

bool ParseTimePart(std::string_view s, size_t& i, TDateTime& out) {
  int h = 0, mi = 0, sec = 0;
  if (!ParseUInt(s, i, 1, 2, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ParseUInt(s, i, 1, 2, mi)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ParseUInt(s, i, 1, 2, sec)) return false;
  }
  // TryEncodeTime range-checks each field, so 24:00 or 12:60 fail here.
  const auto t = TryEncodeTime(h, mi, sec, 0);
  if (!t) return false;
  out = *t;
  return true;
}

TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return std::nullopt;
  return static_cast<double>(DayNumber(year, month, day));
}

TDateTime EncodeDate(int year, int month, int day) {
  return TryEncodeDate(year, month, day).value_or(0.0);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999) {
    return std::nullopt;
  }
  // The fields are summed as 64-bit whole milliseconds before the one division, so the fraction
  // comes from a single rounding.
  const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
  return static_cast<double>(ms) / kMsPerDay;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  return TryEncodeTime(hour, minute, second, msec).value_or(0.0);
}

std::optional<TDateTime> TryEncodeDateTime(const CivilDateTime& c) {
  const auto date = TryEncodeDate(c.year, c.month, c.day);
  const auto time = TryEncodeTime(c.hour, c.minute, c.second, c.msec);
  if (!date || !time) return std::nullopt;
  return Combine(*date, *time);
}

TDateTime EncodeDateTime(const CivilDateTime& c) { return TryEncodeDateTime(c).value_or(0.0); }

bool IsValidDateTime(TDateTime dt) {
  Stamp s;
  return ToStamp(dt, s);
}

CivilDateTime DecodeDateTime(TDateTime dt) {
  CivilDateTime c;
  Stamp s;
  // An invalid value leaves the struct's defaults, 30.12.1899 00:00:00.000.
  if (!ToStamp(dt, s)) return c;
  CivilFromDay(s.day, c.year, c.month, c.day);
  int64_t t = s.timeMs;
  c.msec = static_cast<int>(t % 1000);
  t /= 1000;
  c.second = static_cast<int>(t % 60);
  t /= 60;
  c.minute = static_cast<int>(t % 60);
  c.hour = static_cast<int>(t / 60);
  return c;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  const CivilDateTime c = DecodeDateTime(dt);
  year = c.year;
  month = c.month;
  day = c.day;
}

TDateTime DateOf(TDateTime dt) {
  // Through the rounded stamp, so a value a hair below midnight belongs to
  // the day its decoded text shows.
  Stamp s;
  // Invalid input gives 0, the epoch day.
  if (!ToStamp(dt, s)) return 0.0;
  return static_cast<double>(s.day);
}

int DayOfWeekIso(TDateTime dt) {
  Stamp s;
  // An invalid value is treated as day 0.
  if (!ToStamp(dt, s)) s.day = 0;
  // 30.12.1899 was a Saturday.
  const int64_t r = ((s.day + 5) % 7 + 7) % 7;
  // The double modulo keeps r in 0..6 for negative days. Day -1 gives r = 4, returned as 5
  // (Friday).
  return static_cast<int>(r) + 1;
}

TDateTime IncMilliseconds(TDateTime dt, int64_t ms) {
  Stamp s;
  // Invalid input is returned unchanged rather than moved.
  if (!ToStamp(dt, s)) return dt;
  return FromLinearMs(LinearMs(s) + ms);
}

int64_t MillisecondsBetween(TDateTime from, TDateTime to) {
  Stamp a, b;
  // Either side invalid gives 0, the same as two equal times.
  if (!ToStamp(from, a) || !ToStamp(to, b)) return 0;
  return LinearMs(b) - LinearMs(a);
}

TDateTime IncMonth(TDateTime dt, int months) {
  CivilDateTime c = DecodeDateTime(dt);
  // Months lie on one running index. Example 31.05.2009 + 13: index is 24108 + 4 + 13 = 24125,
  // giving year 2010 and month 6, and day 31 is clamped to 30 below.
  int64_t index = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + months;
  // Floor division for a negative index; such a year is below 1 and is refused on the next check
  // anyway.
  int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
  const int month = static_cast<int>(index - year * 12) + 1;
  // A target outside years 1..9999 leaves dt unchanged.
  if (year < 1 || year > 9999) return dt;
  c.year = static_cast<int>(year);
  c.month = month;
  const int last = DaysInMonth(c.year, c.month);
  if (c.day > last) c.day = last;
  // Re-encoding through Combine keeps the time of day and applies the negative-day rule if the
  // target crosses the epoch.
  return EncodeDateTime(c);
}

void NextMonth(int& year, int& month) {
  if (++month > 12) {
    month = 1;
    ++year;
  }
}

void PrevMonth(int& year, int& month) {
  if (--month < 1) {
    month = 12;
    --year;
  }
}

std::string FormatDate(TDateTime dt) {
  if (!IsValidDateTime(dt)) return {};
  const CivilDateTime c = DecodeDateTime(dt);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", c.day, c.month, c.year);
  return buf;
}

std::string FormatTime(TDateTime dt) {
  if (!IsValidDateTime(dt)) return {};
  const CivilDateTime c = DecodeDateTime(dt);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  return buf;
}

std::string FormatDateTime(TDateTime dt) {
  if (!IsValidDateTime(dt)) return {};
  // Both halves decode the same rounded stamp, so date and time agree at a midnight boundary.
  return FormatDate(dt) + ' ' + FormatTime(dt);
}

std::string FormatDateTimeShort(TDateTime dt) {
  if (!IsValidDateTime(dt)) return {};
  const CivilDateTime c = DecodeDateTime(dt);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d", c.day, c.month, c.year, c.hour,
                c.minute);
  return buf;
}

std::optional<TDateTime> StrToDate(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  size_t i = 0;
  TDateTime d = 0;
  // Trailing text after the date is refused; blanks at both ends were trimmed first.
  if (!ParseDatePart(s, i, d) || i != s.size()) return std::nullopt;
  return d;
}

std::optional<TDateTime> StrToTime(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  size_t i = 0;
  TDateTime t = 0;
  if (!ParseTimePart(s, i, t) || i != s.size()) return std::nullopt;
  return t;
}

std::optional<TDateTime> StrToDateTime(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  size_t i = 0;
  TDateTime d = 0;
  if (!ParseDatePart(s, i, d)) return std::nullopt;
  if (i == s.size()) return d;
  // Only spaces followed by a time may come after a date, and any number of spaces is accepted
  // between them.
  if (s[i] != ' ') return std::nullopt;
  while (i < s.size() && s[i] == ' ') ++i;
  TDateTime t = 0;
  if (!ParseTimePart(s, i, t) || i != s.size()) return std::nullopt;
  return Combine(d, t);
}

std::string FormatDateYmd(TDateTime dt) {
  if (!IsValidDateTime(dt)) return {};
  const CivilDateTime c = DecodeDateTime(dt);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", c.year, c.month, c.day);
  return buf;
}

std::optional<TDateTime> ParseDateYmd(std::string_view text) {
  // Each field is parsed from its own substring, so ParseUInt's extra-digit check cannot see the
  // next field. The length test alone enforces eight characters.
  if (text.size() != 8) return std::nullopt;
  int y = 0, m = 0, d = 0;
  size_t i = 0;
  if (!ParseUInt(text.substr(0, 4), i, 4, 4, y)) return std::nullopt;
  i = 0;
  if (!ParseUInt(text.substr(4, 2), i, 2, 2, m)) return std::nullopt;
  i = 0;
  if (!ParseUInt(text.substr(6, 2), i, 2, 2, d)) return std::nullopt;
  // Validity, leap days included, is left to TryEncodeDate.
  return TryEncodeDate(y, m, d);
}

}  // namespace vorn
