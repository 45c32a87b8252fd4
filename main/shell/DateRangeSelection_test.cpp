/*
 * Tests DateRangeSelection against fixed archive limits, comparing ranges by their formatted
 * dates, and by exact values where the time of day must survive.
 */
#include "main/shell/DateRangeSelection.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Takes day, month, year, the reverse of EncodeDate's order.
TDateTime D(int d, int m, int y) { return EncodeDate(y, m, d); }

// FormatDate shows only the date, so fractions of a day drop out of these comparisons.
std::string Text(const DateRange& r) { return FormatDate(r.begin) + "-" + FormatDate(r.end); }

// 10.0/24 is 10:00 and 0.5 is noon, so the limits carry a time of day that the whole-archive
// checks can look for.
const DateLimits kLimits{D(15, 3, 2008) + 10.0 / 24, D(20, 4, 2010) + 0.5};

TEST(DateRangeSelection, YearChoice) {
  const struct {
    const char* item;
    const char* range;  // "" = not a year
  } cases[] = {
      {"2009", "01.01.2009-31.12.2009"},
      {"2008", "01.01.2008-31.12.2008"},
      {"Все года", "15.03.2008-20.04.2010"},
      {"", ""},
      {"20x9", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    auto r = DateRangeSelection::Year(c.item, kLimits);
    // An empty expected text (its first character is 0) marks a case that must give nullopt.
    if (*c.range == 0) {
      EXPECT_FALSE(r.has_value());
      continue;
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(Text(*r), c.range);
  }
  // The whole archive keeps the limits' time of day.
  auto all = DateRangeSelection::Year("Все года", kLimits);
  EXPECT_EQ(all->begin, kLimits.EarliestDate);
  EXPECT_EQ(all->end, kLimits.LatestDate);
}

TEST(DateRangeSelection, MonthChoiceAndItsDayList) {
  const struct {
    const char* year;
    const char* month;
    const char* range;
    int days;
  } cases[] = {
      {"2009", "12", "01.12.2009-31.12.2009", 31}, {"2008", "2", "01.02.2008-29.02.2008", 29},
      {"2009", "2", "01.02.2009-28.02.2009", 28},  {"2000", "2", "01.02.2000-29.02.2000", 29},
      {"1900", "2", "01.02.1900-28.02.1900", 28},  {"2009", "4", "01.04.2009-30.04.2009", 30},
      {"2009", "1", "01.01.2009-31.01.2009", 31},
  };
  // The cases cover the leap rules: 2008 and 2000 are leap years, 1900 is not, and December takes
  // the separate branch.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.year) + "/" + c.month);
    auto m = DateRangeSelection::Month(c.year, c.month);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(Text(m->range), c.range);
    EXPECT_EQ(m->days, c.days);
  }
  // The "Все года" item is no year number, so no month date can be formed from it.
  EXPECT_FALSE(DateRangeSelection::Month("Все года", "3").has_value());
  EXPECT_FALSE(DateRangeSelection::Month("2009", "13").has_value());

  std::vector<std::string> days = DateRangeSelection::DayList(29);
  ASSERT_EQ(days.size(), 29u);
  EXPECT_EQ(days.front(), "1");
  EXPECT_EQ(days.back(), "29");
}

TEST(DateRangeSelection, DayChoice) {
  auto d = DateRangeSelection::Day("2008", "2", "29");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(Text(*d), "29.02.2008-29.02.2008");
  // The day list of the last month can hold a day the new month lacks.
  EXPECT_FALSE(DateRangeSelection::Day("2009", "2", "29").has_value());
}

TEST(DateRangeSelection, CalendarPickers) {
  const struct {
    const char* name;
    bool fromPicker;  // which picker was closed
    TDateTime from, to, picked;
    const char* range;
    const char* shown;  // pickers afterwards
  } cases[] = {
      {"from inside", true, D(1, 1, 2009), D(1, 2, 2009), D(10, 1, 2009), "10.01.2009-01.02.2009",
       "10.01.2009-01.02.2009"},
      {"from after to moves to the to date", true, D(1, 1, 2009), D(1, 2, 2009), D(5, 2, 2009),
       "01.02.2009-01.02.2009", "01.02.2009-01.02.2009"},
      {"from before the earliest date: whole archive", true, D(1, 1, 2009), D(1, 2, 2009),
       D(1, 1, 2008), "15.03.2008-20.04.2010", "15.03.2008-20.04.2010"},
      {"to inside", false, D(1, 1, 2009), D(1, 2, 2009), D(20, 1, 2009), "01.01.2009-20.01.2009",
       "01.01.2009-20.01.2009"},
      {"to before from moves to the from date", false, D(1, 1, 2009), D(1, 2, 2009), D(1, 12, 2008),
       "01.01.2009-01.01.2009", "01.01.2009-01.01.2009"},
      {"to after the latest date: whole archive", false, D(1, 1, 2009), D(1, 2, 2009),
       D(1, 5, 2010), "15.03.2008-20.04.2010", "15.03.2008-20.04.2010"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PickerAction a = c.fromPicker ? DateRangeSelection::FromPickerClosed(c.picked, c.to, kLimits)
                                  : DateRangeSelection::ToPickerClosed(c.from, c.picked, kLimits);
    EXPECT_EQ(Text(a.range), c.range);
    EXPECT_EQ(FormatDate(a.from) + "-" + FormatDate(a.to), c.shown);
  }
}

TEST(DateRangeSelection, RangeButtons) {
  // 1 March 2008 at 0.4 of a day: the current month is only that morning, and the previous month
  // is the leap February.
  const TDateTime now = D(1, 3, 2008) + 0.4;
  DateRange cur = DateRangeSelection::CurrentMonth(now);
  EXPECT_EQ(cur.begin, D(1, 3, 2008));
  EXPECT_EQ(cur.end, now);
  EXPECT_EQ(Text(DateRangeSelection::PreviousMonth(now)), "01.02.2008-29.02.2008");
  EXPECT_EQ(Text(DateRangeSelection::PreviousMonth(D(15, 1, 2009))), "01.12.2008-31.12.2008");

  // No device yet: both limits are the zero date.
  EXPECT_EQ(Text(DateRangeSelection::WholeArchive(DateLimits{})), "30.12.1899-30.12.1899");
  EXPECT_EQ(Text(DateRangeSelection::WholeArchive(kLimits)), "15.03.2008-20.04.2010");
}

TEST(DateRangeSelection, YearListOfAView) {
  // Three years from 2008 to 2010 inclusive; the same year gives one item, and an earliest year
  // after now gives none.
  EXPECT_EQ(DateRangeSelection::ViewYearList(D(15, 3, 2008), D(1, 1, 2010)),
            (std::vector<std::string>{"2008", "2009", "2010"}));
  EXPECT_EQ(DateRangeSelection::ViewYearList(D(15, 3, 2010), D(1, 1, 2010)),
            (std::vector<std::string>{"2010"}));
  EXPECT_TRUE(DateRangeSelection::ViewYearList(D(15, 3, 2011), D(1, 1, 2010)).empty());
}

}  // namespace
}  // namespace vorn
