/*
 * Checks the selector rules against fixed dates: the contract year list, the archive ranges per
 * kind, the day counts, the default names and the list index mapping. It also checks that the
 * destination list lines up with the target TPrData gives for each index.
 */
#include "main/reports/ReportSelectors.h"

#include <gtest/gtest.h>

#include "main/reports/TPrData.h"

namespace vorn {
namespace {

using Years = std::vector<std::string>;

TEST(ReportSelectors, ContractYears) {
  // The clock year 2024 bounds the list. Today's year 2026 is used only when there is no start
  // text.
  const TDateTime today = EncodeDate(2026, 3, 15);
  const TDateTime clock = EncodeDate(2024, 6, 1);
  EXPECT_EQ(ReportSelectors::ContractYears("13:00  05-03-2021", clock, today).years,
            (Years{"2021", "2022", "2023", "2024"}));
  EXPECT_EQ(ReportSelectors::ContractYears("13:00  05-03-2024", clock, today).years,
            (Years{"2024"}));
  // No start of operation: the current year alone.
  EXPECT_EQ(ReportSelectors::ContractYears("", clock, today).years, (Years{"2026"}));
  // Start after the clock: nothing to choose, and no error.
  const ContractYearList later = ReportSelectors::ContractYears("13:00  05-03-2025", clock, today);
  EXPECT_TRUE(later.ok);
  EXPECT_TRUE(later.years.empty());
  // "Нет" is shorter than the 17 bytes a start text needs, and "20x1" is not a number. Both give
  // the error text and no years.
  for (const char* bad : {"Нет", "13:00  05-03-20x1"}) {
    const ContractYearList r = ReportSelectors::ContractYears(bad, clock, today);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_EQ(r.message, "Ошибка 16. (OtchInit)");
  }
}

TEST(ReportSelectors, ArchiveRanges) {
  // The half day added to latest checks that the whole-archive range ends on a date with no time
  // part.
  const TDateTime earliest = EncodeDate(2019, 5, 7), latest = EncodeDate(2021, 2, 3) + 0.5;
  struct Case {
    ArchivePeriod kind;
    const char *y, *m, *d;
    TDateTime begin, end;
  };
  // The monthly case ignores "7" and "9" and gives the whole of 2020. The February 2020 case ends
  // on the 29th because the year is a leap year.
  const Case cases[] = {
      {ArchivePeriod::Monthly, "2020", "7", "9", EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)},
      {ArchivePeriod::Daily, "2020", "2", "9", EncodeDate(2020, 2, 1), EncodeDate(2020, 2, 29)},
      {ArchivePeriod::Daily, "2021", "12", "1", EncodeDate(2021, 12, 1), EncodeDate(2021, 12, 31)},
      {ArchivePeriod::Hourly, "2021", "3", "9", EncodeDate(2021, 3, 9), EncodeDate(2021, 3, 9)},
      {ArchivePeriod::Daily, "Все года", "3", "1", EncodeDate(2019, 5, 7), EncodeDate(2021, 2, 3)},
  };
  for (const Case& c : cases) {
    auto r = ReportSelectors::ArchiveRange(c.kind, c.y, c.m, c.d, earliest, latest);
    ASSERT_TRUE(r) << PeriodLetter(c.kind) << c.y << c.m;
    EXPECT_EQ(r->begin, c.begin) << PeriodLetter(c.kind) << c.y << c.m;
    EXPECT_EQ(r->end, c.end) << PeriodLetter(c.kind) << c.y << c.m;
  }
  // 30 February does not exist, so there is no hourly range.
  EXPECT_FALSE(
      ReportSelectors::ArchiveRange(ArchivePeriod::Hourly, "2021", "2", "30", earliest, latest));
  // An empty year is not a number, so there is no range.
  EXPECT_FALSE(
      ReportSelectors::ArchiveRange(ArchivePeriod::Monthly, "", "2", "1", earliest, latest));
}

TEST(ReportSelectors, DaysAndNames) {
  const TDateTime today = EncodeDate(2026, 3, 15);
  // Leap February gives 29 and ordinary February 28. "12" gives 31 by the month rule and April
  // gives 30. A year that is not a number takes 2026 from today.
  EXPECT_EQ(ReportSelectors::DaysOfChoice("2020", "2", today), 29);
  EXPECT_EQ(ReportSelectors::DaysOfChoice("2021", "2", today), 28);
  EXPECT_EQ(ReportSelectors::DaysOfChoice("2021", "12", today), 31);
  EXPECT_EQ(ReportSelectors::DaysOfChoice("2021", "4", today), 30);
  EXPECT_EQ(ReportSelectors::DaysOfChoice("Все года", "2", today), 28);
  EXPECT_EQ(ReportSelectors::DayList(3), (Years{"1", "2", "3"}));
  EXPECT_EQ(ReportSelectors::DefaultFileName("12345"), "V12345_new");
  EXPECT_EQ(ReportSelectors::DefaultDirectory("/home/u/Vorn2a"), "/home/u/Vorn2a/Report/");
  EXPECT_EQ(ReportSelectors::ArchiveKind(0), ArchivePeriod::Daily);
  EXPECT_EQ(ReportSelectors::ArchiveKind(1), ArchivePeriod::Monthly);
  EXPECT_EQ(ReportSelectors::ArchiveKind(2), ArchivePeriod::Hourly);
  EXPECT_EQ(ReportSelectors::ReportKind(0), ArchivePeriod::Hourly);
  EXPECT_EQ(ReportSelectors::ReportKind(1), ArchivePeriod::Daily);
}

TEST(ReportSelectors, DestinationListIndexGivesItsTarget) {
  const struct {
    int index;
    const char* text;
    ReportTarget target;
  } kCases[] = {
      {0, "Принтер", ReportTarget::Printer},         {1, "Текстовый файл", ReportTarget::TextFile},
      {2, "Буффер обмена", ReportTarget::Clipboard}, {3, "Документ Word", ReportTarget::Word},
      {4, "Таблица Excel", ReportTarget::Excel},
  };
  const std::vector<std::string> list = ReportSelectors::Destinations();
  ASSERT_EQ(list.size(), std::size(kCases));
  for (const auto& c : kCases) {
    // Each index must give the same text in the list and the same target from TargetOfIndex, so
    // the two orders cannot drift apart.
    EXPECT_EQ(list[static_cast<size_t>(c.index)], c.text);
    EXPECT_EQ(TPrData::TargetOfIndex(c.index), c.target) << c.index;
  }
  // No selection (-1) or an index past the list prints.
  EXPECT_EQ(TPrData::TargetOfIndex(-1), ReportTarget::Printer);
  EXPECT_EQ(TPrData::TargetOfIndex(5), ReportTarget::Printer);
}

}  // namespace
}  // namespace vorn
