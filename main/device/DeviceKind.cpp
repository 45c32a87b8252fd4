#include "main/device/DeviceKind.h"

#include "main/device/DevImage.h"
#include "main/device/ImageLayout.h"

namespace vorn {

char KindOfMedium(uint8_t medium) {
  switch (medium) {
    case 'H':
      return kKindHeat;
    case 'L':
      return kKindLiquid;
    case 'P':
      return kKindPropane;
    case 'S':
    case 'Q':
      return kKindSteam;
    default:
      return 0;
  }
}

namespace {

template <typename MediumOf>
char KindFromMedia(MediumOf mediumOf) {
  char kind = kKindGas;
  for (int n = 1; n <= 4; ++n) {
    if (const char k = KindOfMedium(mediumOf(n)); k != 0) kind = k;
  }
  return kind;
}

}  // namespace

char DeviceKindOf(const DevImage& obj) {
  return KindFromMedia([&](int n) { return obj.MediumOf(n); });
}

char DeviceKindOfImage(std::span<const uint8_t> image) {
  if (image.size() < image::kSize) return kKindGas;
  return KindFromMedia(
      [&](int n) { return image[image::kChannels + image::kChannelSize * (n - 1)]; });
}

bool IsDeviceKind(char kind) {
  return kind == kKindGas || kind == kKindHeat || kind == kKindLiquid || kind == kKindPropane ||
         kind == kKindSteam;
}

}  // namespace vorn
