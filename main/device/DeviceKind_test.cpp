/*
 * Checks that the last-channel-wins kind rule gives the same answer through a loaded TDevObj and
 * through raw image bytes. It also checks that short images and unknown letters fall back, and
 * that each kind builds its own settings class, confirmed with dynamic_cast.
 */
#include "main/device/DeviceKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

// Each case gives the media of channels 1..4 and the expected kind letter. For example, "LS.."
// expects 'G' because steam on channel 2 replaces liquid on channel 1, while media such as 'D',
// 'V', 'W', 'T' or '2' leave the gas letter '-'.
TEST(DeviceKindTest, LaterChannelsOverrideEarlierOnes) {
  struct Case {
    std::string media;  // channels 1..4, '.' = not configured
    char kind;
  };
  const std::vector<Case> cases = {
      {"....", '-'}, {"D...", '-'}, {"VBAD", '-'}, {"W...", '-'}, {"H...", 'H'},
      {"HT..", 'H'}, {"L...", 'L'}, {"LL..", 'L'}, {"P...", 'P'}, {"S...", 'G'},
      {"Q...", 'G'}, {"SL..", 'L'}, {"LS..", 'G'}, {"HD..", 'H'}, {"...P", 'P'},
      {"PV..", 'P'}, {"HLPQ", 'G'}, {"T...", '-'}, {"2...", '-'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.media);
    ImageBuilder b('-');
    for (int n = 1; n <= 4; ++n) {
      // Channels marked '.' get no Medium call, so they keep whatever ImageBuilder('-') starts
      // them with.
      if (c.media[n - 1] != '.') b.Medium(n, c.media[n - 1]);
    }
    TDevObj obj;
    obj.LoadImage(b.Build());
    EXPECT_EQ(KindLetter(DeviceKindOf(obj)), c.kind);
    EXPECT_EQ(KindLetter(DeviceKindOfImage(b.Bytes())), c.kind);
    // The printed letter must convert back to the same kind, so DeviceKindOfLetter has to accept
    // every letter the rule can produce.
    EXPECT_EQ(DeviceKindOfLetter(c.kind), DeviceKindOf(obj));
  }
}

TEST(DeviceKindTest, ShortImageIsAGasDevice) {
  // These 100 bytes of 'H' would give Heat if they were read, so a Gas result shows that the size
  // check comes before any read.
  const std::vector<uint8_t> bytes(100, 'H');
  EXPECT_EQ(DeviceKindOfImage(bytes), DeviceKind::Gas);
  EXPECT_FALSE(DeviceKindOfLetter('X'));
  // A lowercase letter is rejected: kind letters are case sensitive.
  EXPECT_FALSE(DeviceKindOfLetter('h'));
  EXPECT_FALSE(KindOfMedium('V'));
}

TEST(DeviceKindTest, EachKindGetsItsOwnSettingsObject) {
  struct Case {
    DeviceKind kind;
    // Captureless lambdas convert to this plain function pointer, so one Case type can hold a
    // different class check for each kind.
    bool (*is)(const DevImage*);
  };
  const Case cases[] = {
      {DeviceKind::Gas,
       [](const DevImage* o) { return dynamic_cast<const TDevObj*>(o) != nullptr; }},
      {DeviceKind::Heat,
       [](const DevImage* o) { return dynamic_cast<const TDevObjHeat*>(o) != nullptr; }},
      {DeviceKind::Liquid,
       [](const DevImage* o) { return dynamic_cast<const TDevObjFluid*>(o) != nullptr; }},
      {DeviceKind::Steam,
       [](const DevImage* o) { return dynamic_cast<const TDevObjSteam*>(o) != nullptr; }},
      {DeviceKind::Propane,
       [](const DevImage* o) { return dynamic_cast<const TDevObjC3H8*>(o) != nullptr; }},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<DevImage> obj = NewSettingsObject(c.kind);
    // The assert stops the loop here, so a null object is never passed to the class check.
    ASSERT_TRUE(obj) << KindLetter(c.kind);
    EXPECT_TRUE(c.is(obj.get())) << KindLetter(c.kind);
  }
}

}  // namespace
}  // namespace vorn
