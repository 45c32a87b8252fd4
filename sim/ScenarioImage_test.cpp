/*
 * Loads images from BuildScenarioImage into the host's settings objects and checks that they read
 * back what the Scenario states. The local Make builds each preset with a fixed clock, a start of
 * 15.02.2025 and contract hour 7, and each case builds its image from a fresh Scenario.
 */
#include "sim/ScenarioImage.h"

#include <gtest/gtest.h>

#include <memory>

#include "main/device/DeviceKind.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"

namespace vorn::sim {
namespace {

Scenario Make(const char* name) {
  ScenarioConfig c;
  c.name = name;
  c.clock = SimDateTime{{2026, 3, 15}, 12, 20, 0};
  c.start = SimDate{2025, 2, 15};
  c.contractHour = 7;
  // The given values are valid for every preset, so the dereference never meets nullopt.
  return *Scenario::Make(c);
}

// A settings object reads back what the scenario says about the device.
TEST(ScenarioImage, IdentityMediaAndGeneralSettingsReadBack) {
  for (const char* name : {"gas", "heat", "propane"}) {
    SCOPED_TRACE(name);
    const Scenario s = Make(name);
    const auto image = BuildScenarioImage(s);
    // The kind letter recovered from the image bytes must equal the scenario's own.
    EXPECT_EQ(KindLetter(DeviceKindOfImage(image)), s.DeviceKind());
    TDevObj obj;
    ASSERT_TRUE(obj.LoadImage(image));
    EXPECT_EQ(obj.SerialNumber(), s.Serial());
    EXPECT_EQ(obj.DeviceName(), "Ворн-2");
    EXPECT_EQ(obj.ProgramVersion(), s.ProgramVersion());
    EXPECT_EQ(obj.ContractHour(), 7);
    const ClockStamp start = obj.StartOfOperation();
    EXPECT_EQ(start.Day(), 15);
    EXPECT_EQ(start.Month(), 2);
    EXPECT_EQ(start.Year(), 2025);
    EXPECT_EQ(start.Hour(), 0);
    // Channels 3 and 4 of heat and propane compare kUnused on both sides.
    for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(obj.MediumOf(ch), s.Medium(ch)) << ch;
  }
}

// Every sensor the image names is found through the index table that the
// program uses for that channel, so reports and the parameter-change names
// resolve.
TEST(ScenarioImage, SensorDescriptorsResolveThroughTheIndexTables) {
  struct Case {
    const char* scenario;
    int channel;
    std::vector<int> slots;
    // The letter picks the settings object; a letter with no kind falls back to Gas through
    // value_or.
    char objectKind;  // which settings object resolves the channel
  };
  const Case cases[] = {
      {"gas", 1, {0, 1, 2}, '-'},        {"gas", 2, {0, 1, 2, 3}, '-'},
      {"gas", 3, {0, 1, 2, 4}, '-'},     {"gas", 4, {0, 1, 2}, 'L'},
      {"heat", 1, {0, 1, 2, 4, 5}, 'H'}, {"heat", 2, {0}, 'H'},
      {"propane", 1, {0, 1, 2}, 'P'},    {"propane", 2, {0, 1, 2}, 'P'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " channel " + std::to_string(c.channel));
    const auto image = BuildScenarioImage(Make(c.scenario));
    std::unique_ptr<DevImage> obj =
        NewSettingsObject(DeviceKindOfLetter(c.objectKind).value_or(DeviceKind::Gas));
    ASSERT_TRUE(obj->LoadImage(image));
    ASSERT_TRUE(obj->SelectChannel(c.channel).Ok());
    // The slots are exactly those ScenarioImage fills with sensors, so empty slots are never
    // looked up.
    for (int slot : c.slots) {
      const auto rec = obj->SensorRecord(slot);
      ASSERT_TRUE(rec.has_value()) << "slot " << slot;
      EXPECT_EQ(rec->Type(), obj->SensorDescriptor(slot).type) << "slot " << slot;
    }
  }
}

}  // namespace
}  // namespace vorn::sim
