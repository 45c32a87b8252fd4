#include "common/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace vorn {
namespace {

TEST(Clock, SystemClockIsLocalWallTime) {
  SystemClock& clock = SystemClock::Instance();
  const time_t before = time(nullptr);
  const TDateTime now = clock.Now();
  tm local{};
  localtime_r(&before, &local);
  const TDateTime expected =
      EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0});
  const int64_t diff = MillisecondsBetween(expected, now);
  EXPECT_GE(diff, 0);
  EXPECT_LT(diff, 5000);
}

TEST(Clock, SystemClockSleepsAtLeastTheTimeAsked) {
  SystemClock& clock = SystemClock::Instance();
  const int64_t a = clock.MonotonicMs();
  clock.SleepMs(30);
  const int64_t b = clock.MonotonicMs();
  EXPECT_GE(b - a, 30);
  clock.SleepMs(0);
  clock.SleepMs(-5);
  EXPECT_GE(clock.MonotonicMs(), b);
}

TEST(Clock, FakeClockMovesWallAndMonotonicTimeTogether) {
  const TDateTime start = EncodeDateTime({2009, 3, 7, 23, 59, 0, 0});
  FakeClock clock(start);
  std::vector<int64_t> seen;
  clock.SetOnAdvance([&](int64_t mono) { seen.push_back(mono); });

  clock.Advance(30000);
  clock.SleepMs(30000);
  EXPECT_EQ(clock.MonotonicMs(), 60000);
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

TEST(Clock, FakeClockHookCanStopAWaitLoop) {
  FakeClock clock;
  bool stop = false;
  clock.SetOnAdvance([&](int64_t mono) { stop = mono >= 200; });
  int steps = 0;
  while (!stop) {
    clock.SleepMs(20);
    ++steps;
  }
  EXPECT_EQ(steps, 10);
}

}  // namespace
}  // namespace vorn
