/*
 * Checks TNewDate's date logic with table-driven cases: Init's 1.1.2000 start, the year-list
 * bounds including a reversed range, clamping into the device limits, reading the start text by
 * character position, and Apply.
 */
#include "main/shell/TNewDate.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

TEST(TNewDate, InitStartsIn2000AndEndsAtTheLatestDate) {
  TNewDate d;
  // EndDate takes the argument as it is, since Init does no clamping.
  d.Init(EncodeDate(2009, 3, 15));
  EXPECT_EQ(d.BeginDate, EncodeDate(2000, 1, 1));
  EXPECT_EQ(d.EndDate, EncodeDate(2009, 3, 15));
}

TEST(TNewDate, YearListRunsFromBeginYearToEndYear) {
  struct Case {
    TDateTime begin, end;
    std::vector<std::string> items;
  };
  // In the last case begin is after end, so only the header item is left.
  const std::vector<Case> cases = {
      {EncodeDate(2007, 12, 31), EncodeDate(2009, 1, 1), {"Все года", "2007", "2008", "2009"}},
      {EncodeDate(2009, 1, 1), EncodeDate(2009, 12, 31), {"Все года", "2009"}},
      {EncodeDate(2010, 1, 1), EncodeDate(2009, 12, 31), {"Все года"}},
  };
  for (const Case& c : cases) {
    TNewDate d;
    d.BeginDate = c.begin;
    d.EndDate = c.end;
    EXPECT_EQ(d.FillYearList(), c.items);
  }
}

TEST(TNewDate, ClampBringsBothDatesIntoTheLimits) {
  const DateLimits limits{EncodeDate(2008, 5, 1), EncodeDate(2009, 3, 15)};
  struct Case {
    const char* name;
    TDateTime begin, end, expBegin, expEnd;
  };
  const std::vector<Case> cases = {
      {"inside", EncodeDate(2008, 6, 1), EncodeDate(2009, 1, 1), EncodeDate(2008, 6, 1),
       EncodeDate(2009, 1, 1)},
      {"both below", EncodeDate(2000, 1, 1), EncodeDate(2001, 1, 1), EncodeDate(2008, 5, 1),
       EncodeDate(2008, 5, 1)},
      {"both above", EncodeDate(2010, 1, 1), EncodeDate(2011, 1, 1), EncodeDate(2009, 3, 15),
       EncodeDate(2009, 3, 15)},
      {"wider on both sides", EncodeDate(2000, 1, 1), EncodeDate(2020, 1, 1),
       EncodeDate(2008, 5, 1), EncodeDate(2009, 3, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNewDate d;
    d.BeginDate = c.begin;
    d.EndDate = c.end;
    // The start text parses, so only the clamping is under test. now is 0 because the failure
    // branch is never reached.
    PickerDates p = d.ClampAndShowPeriod(limits, "10-00  05.03.2008", "123", 0);
    EXPECT_EQ(d.BeginDate, c.expBegin);
    EXPECT_EQ(d.EndDate, c.expEnd);
    EXPECT_EQ(p.To, c.expEnd);
  }
  // Limits that cross each other end at the upper one.
  TNewDate d;
  d.BeginDate = EncodeDate(2005, 1, 1);
  d.EndDate = EncodeDate(2005, 1, 1);
  // Clamp first raises 2005 to the lower limit 2009-01-01, then lowers it to the upper limit
  // 2008-01-01. The empty start text only adds a message.
  d.ClampAndShowPeriod({EncodeDate(2009, 1, 1), EncodeDate(2008, 1, 1)}, "", "1", 0);
  EXPECT_EQ(d.BeginDate, EncodeDate(2008, 1, 1));
}

TEST(TNewDate, FromPickerShowsTheStartOfOperation) {
  // now carries a time of day, so a failed parse can be seen to keep it whole.
  const TDateTime now = EncodeDate(2011, 7, 8) + EncodeTime(13, 14, 15);
  struct Case {
    const char* start;
    TDateTime from;
    std::string message;
  };
  // The second case shows that text after character 17 is ignored. 31.02 is a date that does not
  // exist and fails just as text that is too short does.
  const std::vector<Case> cases = {
      {"10-00  05.03.2009", EncodeDate(2009, 3, 5), ""},
      {"23-00  31.12.2010 x", EncodeDate(2010, 12, 31), ""},
      {"Нет", now, "Ошибка98: Ошибка в дате 0042"},
      {"", now, "Ошибка98: Ошибка в дате 0042"},
      {"10-00  31.02.2009", now, "Ошибка98: Ошибка в дате 0042"},
      // Characters, not bytes: a Cyrillic prefix keeps the positions.
      {"ч1-00  07.08.2009", EncodeDate(2009, 8, 7), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TNewDate d;
    // Init ends the range at the upper limit, so To is the same with or without clamping.
    d.Init(EncodeDate(2011, 7, 1));
    PickerDates p = d.ClampAndShowPeriod({EncodeDate(2009, 1, 1), EncodeDate(2011, 7, 1)}, c.start,
                                         "0042", now);
    EXPECT_EQ(p.From, c.from);
    EXPECT_EQ(p.Message, c.message);
    EXPECT_EQ(p.To, EncodeDate(2011, 7, 1));
  }
}

TEST(TNewDate, ApplyHandsTheRangeToThePickers) {
  TNewDate d;
  d.BeginDate = EncodeDate(2009, 2, 1);
  d.EndDate = EncodeDate(2009, 2, 28);
  PickerDates p = d.Apply();
  EXPECT_EQ(p.From, d.BeginDate);
  EXPECT_EQ(p.To, d.EndDate);
  EXPECT_TRUE(p.Message.empty());
}

}  // namespace
}  // namespace vorn
