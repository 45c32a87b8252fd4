#pragma once
// Period rules of the report window: archive periods by year, month and day,
// the contract day and contract month reports, and their two period labels.
#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"

namespace vorn {

struct ReportRange {
  TDateTime begin = 0;
  TDateTime end = 0;
};

struct ContractPeriod {
  bool ok = false;
  ReportRange range;
  std::string message;  // the error text when not ok
};

class ReportPeriod {
 public:
  static constexpr const char* kBadDateText = "Ошибка 27: Неправильное значение даты";

  // Dates a report of an archive covers (monthly: the year, daily: the
  // month, hourly: the day); nullopt for a date that does not exist.
  static std::optional<ReportRange> ArchiveDates(ArchivePeriod kind, int year, int month, int day);
  // First day of the current month to today; the whole previous month.
  static ReportRange CurrentMonth(TDateTime today);
  static ReportRange PreviousMonth(TDateTime today);
  // Days offered for a month: its length, 31 when the month is not 1..12.
  static int DaysOffered(int year, int month);

  // The contract report's period from the three selector texts. For the
  // hourly report an empty year is the year of `today`. For the daily one
  // the period runs from the
  // contract day to the day before it in the following month, or to the end
  // of that month when it is shorter.
  static ContractPeriod ComputeContractPeriod(ArchivePeriod kind, std::string_view day,
                                              std::string_view month, std::string_view year,
                                              TDateTime today);

  // "C  10-00 часов 01.03.2021"
  static std::string FirstLabel(int contractHour, TDateTime begin);
  // "По 9-00 часов 02.03.2021"; contract hour 0 ends at 23-00 of `end`.
  static std::string SecondLabel(int contractHour, TDateTime end);
};

}  // namespace vorn
