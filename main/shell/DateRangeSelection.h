#pragma once
// The date-range actions of the main window as pure functions: the year,
// month and day selectors, the two calendar pickers and the three range
// buttons. The window stores the result in TNewDate and shows the archive.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "main/shell/TNewDate.h"

namespace vorn {

struct DateRange {
  TDateTime begin = 0;
  TDateTime end = 0;
};

// A calendar picker action: the range, and what both pickers show before it
// is applied (one of them may have been moved to the other's date).
struct PickerAction {
  DateRange range;
  TDateTime from = 0;
  TDateTime to = 0;
};

class DateRangeSelection {
 public:
  // Item of the year list that stands for the whole archive.
  static constexpr const char* kAllYears = "Все года";

  // "01.01." + year .. "31.12." + year; the "Все года" item is the whole
  // range [EarliestDate, LatestDate]; nullopt when the text is no year.
  static std::optional<DateRange> Year(std::string_view yearText, const DateLimits& limits);
  // "01." + month + "." + year to the month's last day. `days` is the
  // length of that month: the day list then holds "1" to days.
  struct MonthChoice {
    DateRange range;
    int days = 0;
  };
  static std::optional<MonthChoice> Month(std::string_view yearText, std::string_view monthText);
  // The single day day.month.year of the three selectors.
  static std::optional<DateRange> Day(std::string_view yearText, std::string_view monthText,
                                      std::string_view dayText);
  // "from" picker closed on `picked` while "to" shows `to`.
  static PickerAction FromPickerClosed(TDateTime picked, TDateTime to, const DateLimits& limits);
  // "to" picker closed on `picked` while "from" shows `from`.
  static PickerAction ToPickerClosed(TDateTime from, TDateTime picked, const DateLimits& limits);
  // First day of the month of `now` to `now`.
  static DateRange CurrentMonth(TDateTime now);
  // First to last day of the month before `now`.
  static DateRange PreviousMonth(TDateTime now);
  static DateRange WholeArchive(const DateLimits& limits);
  // Year list a view rebuilds: every year from EarliestDate's to `now`'s.
  static std::vector<std::string> ViewYearList(TDateTime earliest, TDateTime now);
  // "1" .. days.
  static std::vector<std::string> DayList(int days);
};

}  // namespace vorn
