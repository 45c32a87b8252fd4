/*
 * Tests the clock comparison. A table of offsets checks rounding to whole seconds and the verdict
 * at a 120 s threshold in both directions. Fixed values then check the difference text, the
 * transfer-window line, the parts of the warning and the threshold clamping.
 */
#include "main/evidence/ClockCheck.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ClockCheck, ThresholdIsExceededOnlyBeyondItInEitherDirection) {
  const TDateTime pc = EncodeDate(2026, 3, 15) + EncodeTime(12, 0, 0);
  struct Case {
    int64_t deviceMs;  // device minus computer
    int64_t wantSeconds;
    bool wantExceeded;  // threshold 120 s
  } cases[] = {
      {0, 0, false},
      {120'000, 120, false},
      {120'400, 120, false},  // rounds to the threshold itself
      {120'600, 121, true},
      {121'000, 121, true},
      {-120'000, -120, false},
      {-121'000, -121, true},
      {-86'400'000, -86'400, true},  // a day behind
  };
  for (const Case& c : cases) {
    // The device time is the computer time plus the case's offset, so the expected difference is
    // that offset rounded.
    const ClockReading r{pc, IncMilliseconds(pc, c.deviceMs)};
    const int64_t d = ClockDifferenceSeconds(r);
    EXPECT_EQ(d, c.wantSeconds) << c.deviceMs;
    EXPECT_EQ(ClockDriftExceeds(d, 120), c.wantExceeded) << c.deviceMs;
  }
}

TEST(ClockCheck, TextsNameTheDifferenceAndTheThreshold) {
  for (auto [seconds, want] : {std::pair<int64_t, const char*>{0, "0 с"},
                               {-12, "-12 с"},
                               {65, "+1 мин 05 с"},
                               {-3725, "-1 ч 2 мин 05 с"}}) {
    EXPECT_EQ(FormatClockDifference(seconds), want) << seconds;
  }
  const TDateTime pc = EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0);
  // The device is five minutes behind: -300 s, shown as "-5 мин 00 с".
  const ClockReading r{pc, EncodeDate(2026, 3, 15) + EncodeTime(12, 20, 0)};
  EXPECT_EQ(ClockCheckLine(r),
            "Время прибора 15.03.2026 12:20:00, время компьютера 15.03.2026 12:25:00, разница "
            "-5 мин 00 с");
  const std::string warning = ClockWarningText(r, 120);
  EXPECT_NE(warning.find("-5 мин 00 с"), std::string::npos) << warning;
  EXPECT_NE(warning.find("допустимо 2 мин 00 с"), std::string::npos) << warning;
  for (auto [setting, want] :
       {std::pair{0, 120}, {-5, 120}, {1, 1}, {86400, 86400}, {86401, 120}}) {
    EXPECT_EQ(SaneClockThreshold(setting), want) << setting;
  }
}

}  // namespace
}  // namespace vorn
