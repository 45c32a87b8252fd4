/*
 * Turns selector values into report date ranges and builds the two period labels of contract
 * reports. ArchiveDates widens one date to the year, month or day an archive kind covers.
 * ComputeContractPeriod parses the selector texts and gives either a range or the date error text.
 */
#include "main/reports/ReportPeriod.h"

#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {
namespace {

// Trims blanks and parses the text; a non-number or a value outside 0..9999 gives nullopt, so the
// date checks only ever see small non-negative numbers.
std::optional<int> IntOf(std::string_view text) {
  long long v = 0;
  if (!TryStrToInt(TrimBlanks(text), v) || v < 0 || v > 9999) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::optional<ReportRange> ReportPeriod::ArchiveDates(ArchivePeriod kind, int year, int month,
                                                      int day) {
  // Each kind reads only the fields it needs: monthly ignores month and day, and daily ignores
  // day.
  switch (kind) {
    case ArchivePeriod::Monthly: {
      auto b = TryEncodeDate(year, 1, 1);
      auto e = TryEncodeDate(year, 12, 31);
      if (!b || !e) return std::nullopt;
      return ReportRange{*b, *e};
    }
    case ArchivePeriod::Daily: {
      auto b = TryEncodeDate(year, month, 1);
      if (!b) return std::nullopt;
      return ReportRange{*b, EncodeDate(year, month, DaysInMonth(year, month))};
    }
    case ArchivePeriod::Hourly: {
      auto d = TryEncodeDate(year, month, day);
      if (!d) return std::nullopt;
      return ReportRange{*d, *d};
    }
  }
  return std::nullopt;
}

ReportRange ReportPeriod::CurrentMonth(TDateTime today) {
  int y = 0, m = 0, d = 0;
  DecodeDate(today, y, m, d);
  // DateOf drops the time of day, so the range ends on today's date.
  return {EncodeDate(y, m, 1), DateOf(today)};
}

ReportRange ReportPeriod::PreviousMonth(TDateTime today) {
  int y = 0, m = 0, d = 0;
  DecodeDate(today, y, m, d);
  PrevMonth(y, m);
  return {EncodeDate(y, m, 1), EncodeDate(y, m, DaysInMonth(y, m))};
}

int ReportPeriod::DaysOffered(int year, int month) {
  const int n = DaysInMonth(year, month);
  // A month that DaysInMonth cannot size, where it gives 0, still offers 31 days.
  return n == 0 ? 31 : n;
}

ContractPeriod ReportPeriod::ComputeContractPeriod(ArchivePeriod kind, std::string_view day,
                                                   std::string_view month, std::string_view year,
                                                   TDateTime today) {
  ContractPeriod out;
  // The message starts as the error text and is cleared only on success, so every early return
  // carries it.
  out.message = kBadDateText;
  std::optional<int> y = IntOf(year);
  // Only for the hourly report: an empty year becomes the current year. A year that is not empty
  // but does not parse stays nullopt and fails below.
  if (kind == ArchivePeriod::Hourly && TrimBlanks(year).empty()) {
    int ty = 0, tm = 0, td = 0;
    DecodeDate(today, ty, tm, td);
    y = ty;
  }
  const std::optional<int> m = IntOf(month);
  const std::optional<int> d = IntOf(day);
  if (!y || !m || !d) return out;
  const std::optional<TDateTime> begin = TryEncodeDate(*y, *m, *d);
  if (!begin) return out;
  if (kind == ArchivePeriod::Hourly) {
    out.ok = true;
    out.range = {*begin, *begin};
    out.message.clear();
    return out;
  }
  int ny = *y, nm = *m;
  NextMonth(ny, nm);
  const int following = DaysInMonth(ny, nm);
  // Example: day 10 of March 2021 ends on 09.04.2021, one day before 10.04, because April's 30
  // days reach day 10. Day 31 of January 2021 ends on 28.02.2021 because February has only 28
  // days.
  const TDateTime end =
      following >= *d ? EncodeDate(ny, nm, *d) - 1 : EncodeDate(ny, nm, following);
  out.ok = true;
  out.range = {*begin, end};
  out.message.clear();
  return out;
}

std::string ReportPeriod::FirstLabel(int contractHour, TDateTime begin) {
  return "C  " + std::to_string(contractHour) + "-00 часов " + FormatDate(begin);
}

std::string ReportPeriod::SecondLabel(int contractHour, TDateTime end) {
  // Hour 0: the period ends with the last hour of its last day.
  if (contractHour <= 0 || contractHour > 23) return "По 23-00 часов " + FormatDate(end);
  // Example: hour 10 and end 01.03.2021 give "По 9-00 часов 02.03.2021", so the period ends one
  // hour before the contract hour of the next day.
  return "По " + std::to_string(contractHour - 1) + "-00 часов " + FormatDate(end + 1);
}

}  // namespace vorn
