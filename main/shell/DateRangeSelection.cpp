/*
 * Turns the main window's date choices into date ranges with stateless static functions. The year,
 * month and day selector texts are joined into a "dd.mm.yyyy" string and parsed by StrToDate, so
 * any text that does not form a real date yields nullopt. The picker functions keep from ≤ to by
 * moving the picked date onto the other picker's date, and fall back to the whole archive when a
 * picked date leaves the limits; that fallback and the "Все года" item share WholeArchive.
 */
#include "main/shell/DateRangeSelection.h"

namespace vorn {

namespace {

// Copies a view into a string so that it can be joined with string literals by "+".
std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

std::optional<DateRange> DateRangeSelection::Year(std::string_view yearText,
                                                  const DateLimits& limits) {
  // The string_view comparison checks the text's content, not the pointer of kAllYears.
  if (yearText == kAllYears) return WholeArchive(limits);
  auto begin = StrToDate("01.01." + Text(yearText));
  auto end = StrToDate("31.12." + Text(yearText));
  // Text such as "20x9" or "" does not parse, and either failure gives nullopt.
  if (!begin || !end) return std::nullopt;
  return DateRange{*begin, *end};
}

std::optional<DateRangeSelection::MonthChoice> DateRangeSelection::Month(
    std::string_view yearText, std::string_view monthText) {
  // The "Все года" item or month "13" make no valid date and give nullopt.
  auto begin = StrToDate("01." + Text(monthText) + "." + Text(yearText));
  if (!begin) return std::nullopt;
  int y, m, d;
  DecodeDate(*begin, y, m, d);
  // The day before the first of the next month; "31.12." for December.
  TDateTime end = m == 12 ? EncodeDate(y, 12, 31) : EncodeDate(y, m + 1, 1) - 1;
  return MonthChoice{{*begin, end}, DaysInMonth(y, m)};
}

std::optional<DateRange> DateRangeSelection::Day(std::string_view yearText,
                                                 std::string_view monthText,
                                                 std::string_view dayText) {
  // A day kept from the previous month's list, such as "29" in February 2009, fails to parse.
  auto day = StrToDate(Text(dayText) + "." + Text(monthText) + "." + Text(yearText));
  if (!day) return std::nullopt;
  return DateRange{*day, *day};
}

PickerAction DateRangeSelection::FromPickerClosed(TDateTime picked, TDateTime to,
                                                  const DateLimits& limits) {
  // A date before the earliest one resets both pickers to the whole archive.
  if (picked < limits.EarliestDate) {
    DateRange whole = WholeArchive(limits);
    return {whole, whole.begin, whole.end};
  }
  // A "from" later than "to" is moved onto "to": 5 Feb with "to" 1 Feb gives 1 Feb to 1 Feb.
  TDateTime from = picked > to ? to : picked;
  return {{from, to}, from, to};
}

PickerAction DateRangeSelection::ToPickerClosed(TDateTime from, TDateTime picked,
                                                const DateLimits& limits) {
  if (picked > limits.LatestDate) {
    DateRange whole = WholeArchive(limits);
    return {whole, whole.begin, whole.end};
  }
  // A "to" earlier than "from" is moved onto "from", mirroring FromPickerClosed.
  TDateTime to = picked < from ? from : picked;
  return {{from, to}, from, to};
}

DateRange DateRangeSelection::CurrentMonth(TDateTime now) {
  int y, m, d;
  DecodeDate(now, y, m, d);
  // The end is `now` itself, with its time of day, not the end of the day.
  return {EncodeDate(y, m, 1), now};
}

DateRange DateRangeSelection::PreviousMonth(TDateTime now) {
  int y, m, d;
  DecodeDate(now, y, m, d);
  // PrevMonth steps the year back in January: 15.01.2009 gives December 2008.
  PrevMonth(y, m);
  return {EncodeDate(y, m, 1), EncodeDate(y, m, DaysInMonth(y, m))};
}

DateRange DateRangeSelection::WholeArchive(const DateLimits& limits) {
  // The limits' time of day is kept; zero limits give the zero date at both ends.
  return {limits.EarliestDate, limits.LatestDate};
}

std::vector<std::string> DateRangeSelection::ViewYearList(TDateTime earliest, TDateTime now) {
  int y1, y2, m, d;
  // Only the years are used; an earliest year after now's gives an empty list.
  DecodeDate(earliest, y1, m, d);
  DecodeDate(now, y2, m, d);
  std::vector<std::string> years;
  for (int y = y1; y <= y2; ++y) years.push_back(std::to_string(y));
  return years;
}

std::vector<std::string> DateRangeSelection::DayList(int days) {
  std::vector<std::string> items;
  // Zero or a negative count gives an empty list.
  for (int d = 1; d <= days; ++d) items.push_back(std::to_string(d));
  return items;
}

}  // namespace vorn
