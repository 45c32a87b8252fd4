/*
 * Checks the clock through its BCD registers as time runs across rollovers, and checks which
 * writes set it. Regs copies the ten time registers of one read.
 */
#include "sim/DeviceClock.h"

#include <gtest/gtest.h>

namespace vorn::sim {
namespace {

struct Regs {
  uint8_t r[10];
};

Regs ReadAt(const DeviceClock& c, int64_t ms) {
  Regs x{};
  c.Read(0, 10, ms, x.r);
  return x;
}

TEST(DeviceClock, RunsInRealTimeAcrossDayMonthAndYearEnds) {
  struct Case {
    SimDateTime start;
    int64_t elapsedMs;
    uint8_t sec, min, hour, day, month, year;
  };
  // Under a second keeps :05, and 61 s carries a minute. Three seconds past 23:59:58 on 31
  // December reach 2027. One hour from 23:00 on 28 February 2028 gives the 29th, since 2028 is a
  // leap year.
  const Case cases[] = {
      {{{2026, 3, 15}, 12, 20, 5}, 999, 0x05, 0x20, 0x12, 0x15, 0x03, 0x26},
      {{{2026, 3, 15}, 12, 20, 5}, 61'000, 0x06, 0x21, 0x12, 0x15, 0x03, 0x26},
      {{{2026, 12, 31}, 23, 59, 58}, 3'000, 0x01, 0x00, 0x00, 0x01, 0x01, 0x27},
      {{{2028, 2, 28}, 23, 0, 0}, 3'600'000, 0x00, 0x00, 0x00, 0x29, 0x02, 0x28},
  };
  for (const Case& c : cases) {
    // Starting at monotonic 500 rather than 0 shows that only the elapsed difference counts.
    DeviceClock clock(c.start, 500);
    const Regs x = ReadAt(clock, 500 + c.elapsedMs);
    EXPECT_EQ(x.r[0], c.sec);
    EXPECT_EQ(x.r[2], c.min);
    EXPECT_EQ(x.r[4], c.hour);
    EXPECT_EQ(x.r[7], c.day);
    EXPECT_EQ(x.r[8], c.month);
    EXPECT_EQ(x.r[9], c.year);
    EXPECT_EQ(x.r[1] | x.r[3] | x.r[5] | x.r[6], 0);
  }
}

TEST(DeviceClock, WritesSetTheTimeOnlyWhenItIsValid) {
  DeviceClock clock(SimDateTime{{2026, 3, 15}, 12, 20, 5}, 0);
  const uint8_t full[10] = {0x09, 0, 0x05, 0, 0x14, 0, 0, 0x07, 0x03, 0x09};
  ASSERT_TRUE(clock.Write(0, full, 10, 1000));
  // Written at 1000 as 14:05:09, the clock reads 14:05:11 two seconds later.
  EXPECT_EQ(clock.Now(3000), (SimDateTime{{2009, 3, 7}, 14, 5, 11}));

  const uint8_t minutes = 0x45;  // only the minutes change
  // The other nine registers come from the running time 14:05:11 at 3000, so only the minutes
  // change.
  ASSERT_TRUE(clock.Write(2, &minutes, 1, 3000));
  EXPECT_EQ(clock.Now(3000), (SimDateTime{{2009, 3, 7}, 14, 45, 11}));

  const uint8_t badDay[2] = {0x31, 0x02};  // 31 February
  EXPECT_FALSE(clock.Write(7, badDay, 2, 3000));
  const uint8_t badBcd = 0x6A;
  // 0x6A has a low nibble above 9, so it is not BCD.
  EXPECT_FALSE(clock.Write(0, &badBcd, 1, 3000));
  EXPECT_EQ(clock.Now(3000), (SimDateTime{{2009, 3, 7}, 14, 45, 11}));

  // The rest of the RAM keeps what was written; past its end reads 0xFF.
  const uint8_t note[3] = {1, 2, 3};
  EXPECT_TRUE(clock.Write(100, note, 3, 3000));
  uint8_t back[4];
  clock.Read(100, 3, 3000, back);
  EXPECT_EQ(back[2], 3);
  // Reading from 238 covers 238 and 239, then 240 and 241, which lie past the end.
  clock.Read(238, 4, 3000, back);
  EXPECT_EQ(back[2], 0xFF);
  EXPECT_EQ(back[3], 0xFF);
}

}  // namespace
}  // namespace vorn::sim
