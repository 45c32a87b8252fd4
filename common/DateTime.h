#pragma once
// Delphi-compatible date-time: days since 30.12.1899 as a double, the fraction
// is the time of day. Stored archives, ini fields and grids all speak it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

using TDateTime = double;

struct CivilDateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValidDate(int year, int month, int day);

// Year 1..9999; returns nullopt for an invalid date.
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
TDateTime EncodeDate(int year, int month, int day);                    // invalid -> 0
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);  // invalid -> 0
TDateTime EncodeDateTime(const CivilDateTime& c);                      // invalid -> 0
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int msec = 0);
// Before 30.12.1899 the day part counts down but the time of day still adds:
// 29.12.1899 06:00 is -1.25.
std::optional<TDateTime> TryEncodeDateTime(const CivilDateTime& c);
// A value that decodes to a date in years 1..9999 (finite, in range).
bool IsValidDateTime(TDateTime dt);
// Rounded to whole milliseconds first (half to even), so 0.99999999999 is the
// next midnight, never hour 24. An invalid value decodes as 30.12.1899 00:00.
CivilDateTime DecodeDateTime(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
TDateTime DateOf(TDateTime dt);  // the day part (trunc toward the day start)
int DayOfWeekIso(TDateTime dt);  // 1 = Monday .. 7 = Sunday
// Moves by a number of milliseconds along the time line (any sign of dt).
TDateTime IncMilliseconds(TDateTime dt, int64_t ms);
// Milliseconds from `from` to `to` (negative when `to` is earlier).
int64_t MillisecondsBetween(TDateTime from, TDateTime to);

// Month arithmetic: IncMonth clamps the day to the target month's length.
TDateTime IncMonth(TDateTime dt, int months);
void NextMonth(int& year, int& month);
void PrevMonth(int& year, int& month);

// Texts: the program's short date format is dd.mm.yyyy.
std::string FormatDate(TDateTime dt);           // "07.03.2009"
std::string FormatTime(TDateTime dt);           // "14:05:09"
std::string FormatDateTime(TDateTime dt);       // "07.03.2009 14:05:09"
std::string FormatDateTimeShort(TDateTime dt);  // "07.03.2009 14:05" (no seconds)
// Parses d.m.y with one or two digit day and month; a two-digit year is
// taken as 2000-based when below 50, else 1900-based.
std::optional<TDateTime> StrToDate(std::string_view text);
// "h:m[:s]" time of day.
std::optional<TDateTime> StrToTime(std::string_view text);
// date, optionally followed by a space and a time.
std::optional<TDateTime> StrToDateTime(std::string_view text);
// Date as dBase stores it: "YYYYMMDD".
std::string FormatDateYmd(TDateTime dt);
std::optional<TDateTime> ParseDateYmd(std::string_view text);

}  // namespace vorn
