/*
 * Checks the address arithmetic against hand-computed sector and address values, exercises each
 * range check, and cross-checks HourlyStartAddress against HourlyLocation so that the loop start
 * agrees with the record layout.
 */
#include "main/archive/ArchiveAddress.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct HourlyCase {
  const char* what;
  int channel, month, day, hour, contractHour;
  FlashLocation expected;
};

TEST(ArchiveAddressTest, HourlyRecordLocations) {
  // Each case lists channel, month, day, hour and contract hour. In the first, channel 2 in an odd
  // month is sector 3, and hour 9 under contract hour 10 is slot 23 of day 5.
  const HourlyCase cases[] = {
      {"last hour of the day that began on the 5th, odd month",
       2,
       3,
       5,
       9,
       10,
       {3, 0x8000 + 4 * 624 + 23 * 26}},
      {"first hour of the 1st, even month, contract hour 0", 3, 4, 1, 0, 0, {2, 0}},
      {"contract hour opens the day", 1, 3, 5, 10, 10, {3, 4 * 624}},
      {"hour after midnight belongs to the day before", 1, 2, 7, 0, 10, {1, 6 * 624 + 14 * 26}},
      {"channel 4, odd month", 4, 11, 31, 23, 0, {4, 0x8000 + 30 * 624 + 23 * 26}},
  };
  for (const auto& c : cases) {
    auto loc = HourlyLocation(c.channel, c.month, c.day, c.hour, c.contractHour);
    // Stops at the first case that has no location, because the loc-> reads below would otherwise
    // dereference an empty optional.
    ASSERT_TRUE(loc.has_value()) << c.what;
    EXPECT_EQ(loc->sector, c.expected.sector) << c.what;
    EXPECT_EQ(loc->address, c.expected.address) << c.what;
  }
}

TEST(ArchiveAddressTest, SectorsFollowMonthParity) {
  struct {
    int channel, month, sector;
  } cases[] = {{1, 1, 3}, {1, 2, 1}, {2, 12, 1}, {2, 11, 3},
               {3, 1, 4}, {3, 2, 2}, {4, 6, 2},  {4, 7, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveSector(c.channel, c.month), c.sector) << c.channel << "/" << c.month;
  }
}

TEST(ArchiveAddressTest, DailyAndMonthlyLocations) {
  EXPECT_EQ(DailyLocation(4, 8, 31), (FlashLocation{2, 0x8000 + 20480 + 30 * 26}));
  EXPECT_EQ(DailyLocation(1, 1, 1), (FlashLocation{3, 20480}));
  // Start of operation in November, third month read (January), channel 2.
  EXPECT_EQ(MonthlyLocation(2, 11, 3), (FlashLocation{7, 1274}));
  // Channel 1, startMonth 1 and counter 1 make every offset zero.
  EXPECT_EQ(MonthlyLocation(1, 1, 1), (FlashLocation{7, 0}));
  // A counter of 14 checks that the month counter does not wrap at twelve: (11 + 13) * 104 plus
  // three records for channel 4.
  EXPECT_EQ(MonthlyLocation(4, 12, 14), (FlashLocation{7, (11 + 13) * 104 + 3 * 26}));
}

TEST(ArchiveAddressTest, ArgumentsOutOfRangeGiveNoAddress) {
  EXPECT_FALSE(HourlyLocation(0, 1, 1, 0, 0));
  EXPECT_FALSE(HourlyLocation(5, 1, 1, 0, 0));
  EXPECT_FALSE(HourlyLocation(1, 13, 1, 0, 0));
  EXPECT_FALSE(HourlyLocation(1, 1, 32, 0, 0));
  EXPECT_FALSE(HourlyLocation(1, 1, 1, 24, 0));
  EXPECT_FALSE(HourlyLocation(1, 1, 1, 0, 255));  // contract hour of an erased image
  EXPECT_FALSE(DailyLocation(1, 0, 1));
  EXPECT_FALSE(DailyLocation(1, 1, 0));
  EXPECT_FALSE(MonthlyLocation(1, 1, 0));
  EXPECT_FALSE(MonthlyLocation(1, 0, 1));
  // A negative clock hour is rejected like one above 23.
  EXPECT_FALSE(HourlyStartAddress(1, 1, -1, 0));
}

TEST(ArchiveAddressTest, LoopStartAddressMatchesRecordLayout) {
  // An hour before the contract hour is the previous accounting day's slot.
  for (int day = 2; day <= 31; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      const int D = 10;
      auto start = HourlyStartAddress(2, day, hour, D);
      // This mirrors AccountingDayOf. The loop starts at day 2 because on the 1st an hour before D
      // would be clamped, which the next test covers.
      const int accountingDay = hour < D ? day - 1 : day;
      auto loc = HourlyLocation(2, 1, accountingDay, hour, D);
      ASSERT_TRUE(start && loc);
      EXPECT_EQ(*start, loc->address) << day << " " << hour;
    }
  }
}

TEST(ArchiveAddressTest, LoopStartBelowBlockBaseIsClamped) {
  // On the 1st before the contract hour the slot lies in the previous month.
  EXPECT_EQ(HourlyStartAddress(1, 1, 5, 10), 0);
  // Day 1, hour 0, contract hour 23: (0 - 23) % 24 = -23 puts the address 598 bytes below 0x8000,
  // so it is clamped.
  EXPECT_EQ(HourlyStartAddress(2, 1, 0, 23), 0x8000);
  // Hour 12 with contract hour 10 lies two records above the base and is left unchanged.
  EXPECT_EQ(HourlyStartAddress(2, 1, 12, 10), 0x8000 + 2 * 26);
  EXPECT_EQ(ClampToBase(-130, 0), 0);
  EXPECT_EQ(ClampToBase(0x8000 - 26, 0x8000), 0x8000);
  EXPECT_EQ(ClampToBase(0x8000 + 26, 0x8000), 0x8000 + 26);
}

TEST(ArchiveAddressTest, AccountingDayAndMonthEnd) {
  const TDateTime d = EncodeDate(2024, 3, 1);
  // 9:00 on 1 March 2024 under contract hour 10 belongs to 29 February, which checks the leap-year
  // step back.
  EXPECT_EQ(AccountingDayOf(d + EncodeTime(9, 0, 0), 9, 10), EncodeDate(2024, 2, 29));
  EXPECT_EQ(AccountingDayOf(d, 10, 10), d);
  EXPECT_EQ(AccountingDayOf(d, 0, 0), d);
  EXPECT_EQ(LastDayOfMonth(EncodeDate(2024, 2, 3)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(LastDayOfMonth(EncodeDate(2023, 2, 3)), EncodeDate(2023, 2, 28));
  // A date already on its month's last day maps to itself.
  EXPECT_EQ(LastDayOfMonth(EncodeDate(2023, 12, 31)), EncodeDate(2023, 12, 31));
}

}  // namespace
}  // namespace vorn
