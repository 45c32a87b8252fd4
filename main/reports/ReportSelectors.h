#pragma once
// Rules behind the report window's lists and pickers: the archive type and
// report type lists, the year list of the contract reports, the archive
// period of the year, month and day selectors, the day lists, the default
// file name and directory. The window only shows what these return.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "main/reports/ReportPeriod.h"

namespace vorn {

struct ContractYearList {
  bool ok = true;
  std::vector<std::string> years;  // ascending; may be empty
  std::string message;             // "Ошибка 16. (OtchInit)" when not ok
};

class ReportSelectors {
 public:
  static constexpr const char* kInitErrorText = "Ошибка 16. (OtchInit)";
  static constexpr const char* kAllYears = "Все года";
  static constexpr const char* kDefaultFileName = "Отчет";

  // "Тип архива:" in list order, default "Месячные архивы".
  static std::vector<std::string> ArchiveTypes();
  static constexpr int kDefaultArchiveType = 1;
  // Daily, monthly, hourly for the archive type list index; monthly outside.
  static ArchivePeriod ArchiveKind(int index);
  // "Тип отчета:" in list order: hourly then daily.
  static std::vector<std::string> ReportTypes();
  static ArchivePeriod ReportKind(int index);
  // The label in front of the report mode's day selector.
  static std::string DayLabel(ArchivePeriod reportKind);
  // "Печать (в/на):" in list order (the order of ReportTarget).
  static std::vector<std::string> Destinations();

  static std::vector<std::string> MonthList();        // "1".."12"
  static std::vector<std::string> DayList(int days);  // "1"..days

  // Years of the contract reports: from the start of operation (start text
  // "hh:mm  dd-mm-yyyy", year in characters 14-17) to the year of the
  // device clock. An empty start text gives the current year; a start later
  // than the clock an empty list; an unreadable start text the error text.
  static ContractYearList ContractYears(std::string_view startText, TDateTime clockDate,
                                        TDateTime today);

  // Archive period of the "За период:" selectors for an archive kind.
  // "Все года" is the whole archive [earliest, latest]. None when the
  // selectors name no date.
  static std::optional<ReportRange> ArchiveRange(ArchivePeriod kind, std::string_view yearText,
                                                 std::string_view monthText,
                                                 std::string_view dayText, TDateTime earliest,
                                                 TDateTime latest);
  // Days offered after a year or month choice: the length of that month
  // (31 for "12" and for a month or year that is no number, then the year
  // of `today` is taken).
  static int DaysOfChoice(std::string_view yearText, std::string_view monthText, TDateTime today);

  // "V" + serial + "_new".
  static std::string DefaultFileName(std::string_view serial);
  // Program directory + "/Reports/".
  static std::string DefaultDirectory(std::string_view programDir);
};

}  // namespace vorn
