/*
 * Checks SystemClock against the C library. Now must match local time within a few seconds, and
 * sleeps must move the monotonic count forward by at least the time asked. Zero and negative
 * sleeps must return without the count going back.
 */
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
  // tm_sec can be 60 on a leap second. TryEncodeTime refuses 60, so EncodeDateTime would give 0,
  // and the clamp prevents that. The expected value is cut to whole seconds and read before Now,
  // so the difference should not be negative.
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

}  // namespace
}  // namespace vorn
