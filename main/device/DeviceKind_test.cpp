#include "main/device/DeviceKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/device/ImageBuilder.h"
#include "main/device/TDevObj.h"

namespace vorn {
namespace {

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
      if (c.media[n - 1] != '.') b.Medium(n, c.media[n - 1]);
    }
    TDevObj obj;
    obj.LoadImage(b.Build());
    EXPECT_EQ(DeviceKindOf(obj), c.kind);
    EXPECT_EQ(DeviceKindOfImage(b.Bytes()), c.kind);
    EXPECT_TRUE(IsDeviceKind(c.kind));
  }
}

TEST(DeviceKindTest, ShortImageIsAGasDevice) {
  const std::vector<uint8_t> bytes(100, 'H');
  EXPECT_EQ(DeviceKindOfImage(bytes), '-');
  EXPECT_FALSE(IsDeviceKind('X'));
  EXPECT_EQ(KindOfMedium('V'), 0);
}

}  // namespace
}  // namespace vorn
