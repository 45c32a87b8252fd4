// Current values that move: the drift between answers, the temperature
// without a value now and then, and the options that set them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/Bytes.h"
#include "sim/SimDevice.h"
#include "sim/SimOptions.h"

namespace vorn::sim {
namespace {

Scenario Gas() { return Scenario::Fixed("gas", "0012345", "15.03.2026 12:20:00"); }

TEST(CurrentValuesMotion, ValuesDriftButTotalsStay) {
  SimDevice still(Gas(), 0), moving(Gas(), 0);
  still.SetMotion({false, 0});
  moving.SetMotion({true, 0});
  std::vector<float> temps;
  for (int i = 0; i < 12; ++i) {
    const int64_t at = i * 60000;  // a minute apart, channels in turn
    const auto a = still.NextCurrentValues(at);
    const auto b = moving.NextCurrentValues(at);
    EXPECT_EQ(GetF32(&a[31]), GetF32(&b[31]));
    EXPECT_EQ(GetF32(&a[27]), GetF32(&b[27]));
    EXPECT_NEAR(GetF32(&b[7]), GetF32(&a[7]), std::fabs(GetF32(&a[7])) * 0.031 + 1e-6);
    if (i % 4 == 0) temps.push_back(GetF32(&b[11]));  // channel 1 every fourth answer
  }
  // Channel 1's temperature is not the same every time.
  EXPECT_NE(*std::min_element(temps.begin(), temps.end()),
            *std::max_element(temps.begin(), temps.end()));
}

TEST(CurrentValuesMotion, EveryKthAnswerHasNoTemperature) {
  SimDevice d(Gas(), 0);
  d.SetMotion({true, 3});
  for (int i = 1; i <= 9; ++i) {
    const auto r = d.NextCurrentValues(i * 1000);
    EXPECT_EQ(IsNoValue(GetF32(&r[11])), i % 3 == 0) << i;
    EXPECT_EQ(r[0], 0xC9);
  }
}

TEST(CurrentValuesMotion, Options) {
  std::string error;
  auto o = SimOptions::Parse({"--pty", "/tmp/x"}, &error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->motion.drift);
  EXPECT_EQ(o->motion.invalidTemperatureEvery, 25);
  o = SimOptions::Parse({"--pty", "/tmp/x", "--no-drift", "--invalid-temperature-every", "0"},
                        &error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->motion.drift);
  EXPECT_EQ(o->motion.invalidTemperatureEvery, 0);
  EXPECT_FALSE(SimOptions::Parse({"--pty", "/tmp/x", "--invalid-temperature-every", "x"}, &error));
}

}  // namespace
}  // namespace vorn::sim
