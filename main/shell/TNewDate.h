#pragma once
// The date range the main window shows and the reports use. Pure logic: the
// window puts the returned values into its pickers and year selector.
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"

namespace vorn {

// The selectable limits of the current device record.
struct DateLimits {
  TDateTime EarliestDate = 0;
  TDateTime LatestDate = 0;
};

// What the window puts into its "from" and "to" pickers.
struct PickerDates {
  TDateTime From = 0;
  TDateTime To = 0;
  std::string Message;  // shown in the message window when not empty
};

class TNewDate {
 public:
  TDateTime BeginDate = 0;
  TDateTime EndDate = 0;

  // BeginDate := 1.1.2000, EndDate := the latest selectable date.
  void Init(TDateTime latestDate);
  // Items of the year selector: "Все года", then every year from BeginDate's
  // to EndDate's, ascending (only "Все года" when the range is reversed).
  std::vector<std::string> FillYearList() const;
  // Clamps both dates into the limits; "from" shows the start of operation
  // taken from the start text (day at characters 8-9, month 11-12, year
  // 14-17), or `now` with "Ошибка98: Ошибка в дате " + serial when that does
  // not parse; "to" shows EndDate.
  PickerDates ClampAndShowPeriod(const DateLimits& limits, std::string_view startText,
                                 std::string_view imageSerial, TDateTime now);
  // The pickers for the current range; the window then opens the archive.
  PickerDates Apply() const;
};

}  // namespace vorn
