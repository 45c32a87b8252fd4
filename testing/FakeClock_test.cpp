/*
 * Checks that FakeClock moves wall and monotonic time together, never lets monotonic time go back,
 * and offers its hook as a way to end a wait loop.
 */
#include "testing/FakeClock.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(FakeClock, MovesWallAndMonotonicTimeTogether) {
  const TDateTime start = EncodeDateTime({2009, 3, 7, 23, 59, 0, 0});
  FakeClock clock(start);
  std::vector<int64_t> seen;
  clock.SetOnAdvance([&](int64_t mono) { seen.push_back(mono); });

  clock.Advance(30000);
  clock.SleepMs(30000);
  EXPECT_EQ(clock.MonotonicMs(), 60000);
  // Sixty seconds from 23:59 crosses midnight into the next day.
  EXPECT_EQ(FormatDateTime(clock.Now()), "08.03.2009 00:00:00");
  EXPECT_EQ(seen, (std::vector<int64_t>{30000, 60000}));

  for (int i = 0; i < 86400; ++i) clock.Advance(1);  // many small steps do not drift
  EXPECT_EQ(MillisecondsBetween(start, clock.Now()), 60000 + 86400);

  clock.Advance(-1000);
  EXPECT_EQ(clock.MonotonicMs(), 60000 + 86400);

  clock.SetNow(EncodeDate(2010, 1, 1));
  EXPECT_EQ(FormatDateTime(clock.Now()), "01.01.2010 00:00:00");
  EXPECT_EQ(clock.MonotonicMs(), 60000 + 86400);  // setting the date is not elapsed time
}

TEST(FakeClock, HookCanStopAWaitLoop) {
  FakeClock clock;
  bool stop = false;
  clock.SetOnAdvance([&](int64_t mono) { stop = mono >= 200; });
  int steps = 0;
  while (!stop) {
    clock.SleepMs(20);
    ++steps;
  }
  // Each SleepMs moves 20 ms, so the hook first sees 200 on the tenth call.
  EXPECT_EQ(steps, 10);
}

}  // namespace
}  // namespace vorn
