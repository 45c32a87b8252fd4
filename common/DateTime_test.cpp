/*
 * Pins the Delphi calendar to literal numbers and texts. It covers day serials both ways, refused
 * dates and times, leap rules, and the negative-day time rule. It also checks millisecond rounding
 * at midnight, weekday and day-part extraction, millisecond and month arithmetic across
 * 30.12.1899, and the dotted and dBase formats. Each table row carries its input with the exact
 * expected serial or text, and SCOPED_TRACE names the failing row.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn {
namespace {

// One date and its expected whole-day serial; whole numbers are exact in a double, so EXPECT_EQ is
// used.
struct DateCase {
  int y, m, d;
  double serial;
};

// Known day numbers of the Delphi calendar, including dates before 1899.
const DateCase kDates[] = {
    {1899, 12, 30, 0},    {1899, 12, 31, 1},  {1900, 1, 1, 2},         {1900, 3, 1, 61},
    {1899, 12, 29, -1},   {1899, 1, 1, -363}, {2000, 2, 29, 36585},    {2009, 3, 7, 39879},
    {2023, 3, 15, 45000}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569},
};

TEST(DateTime, EncodeAndDecodeKnownDates) {
  for (const auto& c : kDates) {
    SCOPED_TRACE(testing::Message() << c.d << "." << c.m << "." << c.y);
    ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d).has_value());
    EXPECT_EQ(*TryEncodeDate(c.y, c.m, c.d), c.serial);
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

// EncodeDate falls back to 0, which is also the valid serial of 30.12.1899, so only the Try form
// shows the failure.
TEST(DateTime, InvalidDatesAreRefused) {
  struct Case {
    int y, m, d;
  };
  const Case bad[] = {{2009, 2, 29}, {1900, 2, 29}, {2009, 13, 1}, {2009, 0, 1},
                      {2009, 4, 31}, {2009, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& c : bad) {
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d).has_value()) << c.d << "." << c.m << "." << c.y;
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), 0.0);
  }
  EXPECT_FALSE(TryEncodeTime(24, 0, 0).has_value());
  EXPECT_FALSE(TryEncodeTime(0, 60, 0).has_value());
  EXPECT_FALSE(TryEncodeTime(0, 0, 60).has_value());
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000).has_value());
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0).has_value());
}

TEST(DateTime, LeapYearsAndMonthLengths) {
  struct Case {
    int year;
    bool leap;
  };
  const Case years[] = {{1900, false}, {2000, true},  {2004, true},
                        {2009, false}, {2100, false}, {2400, true}};
  for (const auto& c : years) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(2009, m), lengths[m - 1]) << m;
  EXPECT_EQ(DaysInMonth(2009, 0), 0);
  EXPECT_EQ(DaysInMonth(2009, 13), 0);
}

TEST(DateTime, TimeOfDayAndDelphiNegativeRule) {
  struct Case {
    CivilDateTime c;
    double serial;
  };
  // -2.75 splits into day -2 and time 0.75, which is 28.12.1899 18:00.
  const Case cases[] = {
      {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
      {{1899, 12, 29, 6, 0, 0, 0}, -1.25},  // day counts down, time still adds
      {{1899, 12, 28, 18, 0, 0, 0}, -2.75},
      {{2009, 3, 7, 14, 5, 9, 0}, 39879 + (14 * 3600 + 5 * 60 + 9) / 86400.0},
      {{2009, 3, 7, 23, 59, 59, 999}, 39879 + 86399999 / 86400000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.c), c.serial);
    const CivilDateTime d = DecodeDateTime(c.serial);
    EXPECT_EQ(d.year, c.c.year);
    EXPECT_EQ(d.month, c.c.month);
    EXPECT_EQ(d.day, c.c.day);
    EXPECT_EQ(d.hour, c.c.hour);
    EXPECT_EQ(d.minute, c.c.minute);
    EXPECT_EQ(d.second, c.c.second);
    EXPECT_EQ(d.msec, c.c.msec);
  }
}

TEST(DateTime, DecodeRoundsToMillisecondsWithoutHour24) {
  struct Case {
    double serial;
    const char* text;
    int msec;
  };
  // First row: 0.9999999 * 86400000 = 86399991.36 ms, which rounds to 23:59:59.991. In the second
  // row, 86399999.999 ms rounds to the next midnight.
  const Case cases[] = {
      {0.9999999, "30.12.1899 23:59:59", 991},
      {0.99999999999, "31.12.1899 00:00:00", 0},
      {39879.99999999999, "08.03.2009 00:00:00", 0},
      {39879 + 1.0 / 3, "07.03.2009 08:00:00", 0},  // 1/3 is not exact in binary
      {39879 + 0.1, "07.03.2009 02:24:00", 0},
      {39879 + 0.0000000058, "07.03.2009 00:00:00", 1},  // 0.50112 ms rounds up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(FormatDateTime(c.serial), c.text);
    const CivilDateTime d = DecodeDateTime(c.serial);
    EXPECT_LT(d.hour, 24);
    EXPECT_EQ(d.msec, c.msec);
  }
  // Every millisecond of a day survives encode + decode.
  for (int ms = 0; ms < 86400000; ms += 86400000 / 997) {
    // The loop step 86400000 / 997 is 86659 ms, so about a thousand times spread over the day are
    // tried. ASSERT stops at the first mismatch.
    const CivilDateTime c{2009, 3, 7, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
    const CivilDateTime d = DecodeDateTime(EncodeDateTime(c));
    ASSERT_EQ(d.hour * 3600000 + d.minute * 60000 + d.second * 1000 + d.msec, ms);
  }
}

TEST(DateTime, DateOfAndWeekday) {
  EXPECT_EQ(DateOf(39879.75), 39879.0);
  EXPECT_EQ(DateOf(-1.25), -1.0);
  // The fraction rounds up to a full day, so the day part follows the rounded stamp, not
  // truncation.
  EXPECT_EQ(DateOf(39879.99999999999), 39880.0);  // agrees with the decoded text
  EXPECT_EQ(DayOfWeekIso(0), 6);                  // Saturday
  EXPECT_EQ(DayOfWeekIso(EncodeDate(2009, 3, 7)), 6);
  EXPECT_EQ(DayOfWeekIso(EncodeDate(2009, 3, 9)), 1);
  EXPECT_EQ(DayOfWeekIso(EncodeDate(2009, 3, 8)), 7);
  // -1.5 truncates to day -1, and -8 is a whole week earlier, so both give Friday.
  EXPECT_EQ(DayOfWeekIso(-1.5), 5);  // 29.12.1899 was a Friday
  EXPECT_EQ(DayOfWeekIso(-8), 5);
}

TEST(DateTime, MillisecondArithmeticAcrossTheEpoch) {
  struct Case {
    double from;
    int64_t ms;
    const char* text;
  };
  // First row: 0.25 is 21600000 ms on the line. Subtracting 43200000 gives -21600000, which
  // borrows a day and yields -1.75.
  const Case cases[] = {
      {0.25, -12 * 3600000LL, "29.12.1899 18:00:00"},
      {-1.25, 24 * 3600000LL, "30.12.1899 06:00:00"},
      {-1.25, 1000, "29.12.1899 06:00:01"},
      {39879.5, 86400000LL * 3 + 1000, "10.03.2009 12:00:01"},
      {39879.0, -1000, "06.03.2009 23:59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TDateTime t = IncMilliseconds(c.from, c.ms);
    EXPECT_EQ(FormatDateTime(t), c.text);
    // Getting back exactly the shift applied shows that the millisecond line is continuous across
    // the epoch.
    EXPECT_EQ(MillisecondsBetween(c.from, t), c.ms);
  }
}

TEST(DateTime, IncMonthClampsTheDayAndKeepsTheTime) {
  struct Case {
    CivilDateTime from;
    int months;
    const char* text;
  };
  // The -27 row: index 2009*12 + 4 - 27 = 24085 gives February 2007, and day 31 is clamped to 28.
  const Case cases[] = {
      {{2009, 1, 31, 10, 30, 0, 0}, 1, "28.02.2009 10:30:00"},
      {{2008, 1, 31, 0, 0, 0, 0}, 1, "29.02.2008 00:00:00"},
      {{2009, 3, 31, 0, 0, 0, 0}, -1, "28.02.2009 00:00:00"},
      {{2009, 12, 15, 23, 0, 0, 0}, 1, "15.01.2010 23:00:00"},
      {{2009, 1, 15, 0, 0, 0, 0}, -1, "15.12.2008 00:00:00"},
      {{2009, 5, 31, 0, 0, 0, 0}, 13, "30.06.2010 00:00:00"},
      {{2009, 5, 31, 0, 0, 0, 0}, -27, "28.02.2007 00:00:00"},
      {{1899, 12, 29, 6, 0, 0, 0}, 1, "29.01.1900 06:00:00"},
      {{1900, 1, 29, 6, 0, 0, 0}, -1, "29.12.1899 06:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatDateTime(IncMonth(EncodeDateTime(c.from), c.months)), c.text);
  }
  int y = 2009, m = 12;
  NextMonth(y, m);
  EXPECT_EQ(y, 2010);
  EXPECT_EQ(m, 1);
  PrevMonth(y, m);
  EXPECT_EQ(y, 2009);
  EXPECT_EQ(m, 12);
  m = 6;
  NextMonth(y, m);
  EXPECT_EQ(m, 7);
  PrevMonth(y, m);
  PrevMonth(y, m);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(y, 2009);
}

TEST(DateTime, Texts) {
  const TDateTime t = EncodeDateTime({2009, 3, 7, 4, 5, 9, 0});
  EXPECT_EQ(FormatDate(t), "07.03.2009");
  EXPECT_EQ(FormatTime(t), "04:05:09");
  EXPECT_EQ(FormatDateTime(t), "07.03.2009 04:05:09");
  EXPECT_EQ(FormatDateTimeShort(t), "07.03.2009 04:05");
  EXPECT_EQ(FormatDateYmd(t), "20090307");
  EXPECT_EQ(FormatDate(EncodeDate(1, 1, 1)), "01.01.0001");
  // 1e10 lies far past 31.12.9999 and -1e7 before 01.01.0001, so both fail the range check, like
  // NaN and infinity.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e10, -1e7}) {
    EXPECT_EQ(FormatDate(bad), "");
    EXPECT_EQ(FormatDateTime(bad), "");
    EXPECT_EQ(FormatDateYmd(bad), "");
    EXPECT_FALSE(IsValidDateTime(bad));
  }
}

TEST(DateTime, ParseDates) {
  struct Case {
    const char* text;
    bool ok;
    int y, m, d;
  };
  // 001.01.2009 and 01.01.20091 fail because ParseUInt refuses a digit beyond the field maximum.
  // -1.01.2009 fails because no sign is read.
  const Case cases[] = {
      {"07.03.2009", true, 2009, 3, 7},
      {"7.3.2009", true, 2009, 3, 7},
      {" 31.12.1999 ", true, 1999, 12, 31},
      {"29.02.2008", true, 2008, 2, 29},
      {"1.5.09", true, 2009, 5, 1},
      {"1.5.49", true, 2049, 5, 1},
      {"1.5.50", true, 1950, 5, 1},
      {"1.5.99", true, 1999, 5, 1},
      {"29.02.2009", false, 0, 0, 0},
      {"32.01.2009", false, 0, 0, 0},
      {"01.13.2009", false, 0, 0, 0},
      {"001.01.2009", false, 0, 0, 0},
      {"01.01.20091", false, 0, 0, 0},
      {"01/01/2009", false, 0, 0, 0},
      {"01.01", false, 0, 0, 0},
      {"01.01.2009x", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"..", false, 0, 0, 0},
      {"-1.01.2009", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = StrToDate(c.text);
    ASSERT_EQ(d.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*d, EncodeDate(c.y, c.m, c.d));
    }
  }
}

TEST(DateTime, ParseTimesAndDateTimes) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;  // FormatDateTime of the result
  };
  // Two spaces between date and time are accepted; a T separator or trailing text is not.
  const Case cases[] = {
      {"07.03.2009 14:05:09", true, "07.03.2009 14:05:09"},
      {"07.03.2009  9:5", true, "07.03.2009 09:05:00"},
      {"07.03.2009", true, "07.03.2009 00:00:00"},
      {"29.12.1899 06:00", true, "29.12.1899 06:00:00"},
      {"07.03.2009 24:00", false, ""},
      {"07.03.2009 12:60", false, ""},
      {"07.03.2009 12", false, ""},
      {"07.03.2009T12:00", false, ""},
      {"07.03.2009 12:00:00 x", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = StrToDateTime(c.text);
    ASSERT_EQ(t.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(FormatDateTime(*t), c.back);
    }
  }
  // Exact equality holds because Combine subtracts 0.25 from -1, and both values are exact in
  // binary.
  EXPECT_EQ(StrToDateTime("29.12.1899 06:00").value_or(0), -1.25);
  EXPECT_DOUBLE_EQ(StrToTime("6:00").value_or(-1), 0.25);
  EXPECT_DOUBLE_EQ(StrToTime(" 23:59:59 ").value_or(-1), 86399 / 86400.0);
  EXPECT_FALSE(StrToTime("23").has_value());
  EXPECT_FALSE(StrToTime("23:5:").has_value());
  EXPECT_FALSE(StrToTime("1:2:3:4").has_value());
}

TEST(DateTime, DbaseDateText) {
  struct Case {
    const char* text;
    bool ok;
    double serial;
  };
  // 00010101 is the lowest accepted date. Spaces or a sign fail the digit parse, and seven or nine
  // characters fail the length check.
  const Case cases[] = {
      {"20090307", true, 39879}, {"18991230", true, 0},   {"00010101", true, -693593},
      {"20090229", false, 0},    {"        ", false, 0},  {"2009037", false, 0},
      {"2009030x", false, 0},    {"200903071", false, 0}, {"-0090307", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto d = ParseDateYmd(c.text);
    ASSERT_EQ(d.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*d, c.serial);
      // Formatting the parsed value must give back the same eight characters.
      EXPECT_EQ(FormatDateYmd(*d), c.text);
    }
  }
}

}  // namespace
}  // namespace vorn
