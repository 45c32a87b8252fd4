/*
 * Supplies the entries of the report window's lists and turns the selected texts into years, day
 * counts and archive ranges. ArchiveRange passes a parsed year, month and day to
 * ReportPeriod::ArchiveDates, which checks the date. DaysOfChoice sizes the day list through
 * ReportPeriod::DaysOffered.
 */
#include "main/reports/ReportSelectors.h"

#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {
namespace {

std::optional<int> Number(std::string_view text) {
  long long v = 0;
  if (!TryStrToInt(TrimBlanks(text), v) || v < 0 || v > 9999) return std::nullopt;
  return static_cast<int>(v);
}

int YearOf(TDateTime dt) {
  int y = 0, m = 0, d = 0;
  DecodeDate(dt, y, m, d);
  return y;
}

}  // namespace

std::vector<std::string> ReportSelectors::ArchiveTypes() {
  return {"Суточные архивы", "Месячные архивы", "Часовые архивы"};
}

// The list reads daily, monthly, hourly. So index 1 gives monthly, and so does any index outside
// the list, such as -1.
ArchivePeriod ReportSelectors::ArchiveKind(int index) {
  switch (index) {
    case 0:
      return ArchivePeriod::Daily;
    case 2:
      return ArchivePeriod::Hourly;
    default:
      return ArchivePeriod::Monthly;
  }
}

std::vector<std::string> ReportSelectors::ReportTypes() {
  return {"Отчет за сутки по часам", "Отчет за месяц по суткам"};
}

ArchivePeriod ReportSelectors::ReportKind(int index) {
  // Any index other than 1 gives the hourly report.
  return index == 1 ? ArchivePeriod::Daily : ArchivePeriod::Hourly;
}

std::string ReportSelectors::DayLabel(ArchivePeriod reportKind) {
  return reportKind == ArchivePeriod::Daily ? "Контрактный день" : "Отчетные сутки";
}

std::vector<std::string> ReportSelectors::Destinations() {
  return {"Принтер", "Текстовый файл", "Буффер обмена", "Документ Word", "Таблица Excel"};
}

std::vector<std::string> ReportSelectors::MonthList() { return DayList(12); }

std::vector<std::string> ReportSelectors::DayList(int days) {
  std::vector<std::string> v;
  for (int d = 1; d <= days; ++d) v.push_back(std::to_string(d));
  return v;
}

ContractYearList ReportSelectors::ContractYears(std::string_view startText, TDateTime clockDate,
                                                TDateTime today) {
  ContractYearList out;
  int first = YearOf(today);
  int last = first;
  // A blank start text leaves the list at the current year alone.
  if (!TrimBlanks(startText).empty()) {
    const std::optional<int> y =
        startText.size() >= 17 ? Number(startText.substr(13, 4)) : std::nullopt;
    if (!y) {
      out.ok = false;
      out.message = kInitErrorText;
      return out;
    }
    first = *y;
    last = YearOf(clockDate);
  }
  // A start year later than the clock year leaves the list empty, and ok stays true.
  for (int y = first; y <= last; ++y) out.years.push_back(std::to_string(y));
  return out;
}

std::optional<ReportRange> ReportSelectors::ArchiveRange(ArchivePeriod kind,
                                                         std::string_view yearText,
                                                         std::string_view monthText,
                                                         std::string_view dayText,
                                                         TDateTime earliest, TDateTime latest) {
  // "Все года" takes the whole archive whatever the kind, and DateOf keeps only the dates of its
  // two ends.
  if (TrimBlanks(yearText) == kAllYears) return ReportRange{DateOf(earliest), DateOf(latest)};
  const std::optional<int> y = Number(yearText);
  // Each kind sets the fields it ignores to 1, so only the year, the year and month, or all three
  // must parse.
  const std::optional<int> m =
      kind == ArchivePeriod::Monthly ? std::optional<int>(1) : Number(monthText);
  const std::optional<int> d =
      kind == ArchivePeriod::Hourly ? Number(dayText) : std::optional<int>(1);
  if (!y || !m || !d) return std::nullopt;
  return ReportPeriod::ArchiveDates(kind, *y, *m, *d);
}

int ReportSelectors::DaysOfChoice(std::string_view yearText, std::string_view monthText,
                                  TDateTime today) {
  const std::optional<int> m = Number(monthText);
  // A month outside 1..11, including 12, gives 31 without reading the year.
  if (!m || *m < 1 || *m > 11) return 31;
  const std::optional<int> y = Number(yearText);
  // A year that does not parse, or is 0, falls back to today's year. Example: "Все года" and "2"
  // in 2026 give 28.
  return ReportPeriod::DaysOffered(y && *y > 0 ? *y : YearOf(today), *m);
}

std::string ReportSelectors::DefaultFileName(std::string_view serial) {
  return "V" + std::string(serial) + "_new";
}

std::string ReportSelectors::DefaultDirectory(std::string_view programDir) {
  // Trailing slashes are dropped first, so "/home/u/Vorn2a/" and "/home/u/Vorn2a" both give
  // "/home/u/Vorn2a/Report/".
  std::string dir(programDir);
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  // The one report folder the program creates at start.
  return dir + "/Report/";
}

}  // namespace vorn
