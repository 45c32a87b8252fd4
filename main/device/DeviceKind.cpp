/*
 * Works out the device kind from the medium letters of channels 1..4 and builds the settings
 * object for a kind. DeviceKindOf and DeviceKindOfImage share one rule in KindFromMedia, which
 * takes a callback for reading the medium of channel n. DeviceKindOf reads each medium through a
 * loaded DevImage. DeviceKindOfImage reads the first byte of each channel record straight from raw
 * bytes. NewSettingsObject turns the resulting kind into its concrete DevImage subclass.
 */
#include "main/device/DeviceKind.h"

#include "main/device/DevImage.h"
#include "main/device/ImageLayout.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"

namespace vorn {

// The enum values are the kind letters themselves, so a listed letter casts straight to its kind.
// The check is case sensitive, and 'S' is not a kind letter because steam is 'G'.
std::optional<DeviceKind> DeviceKindOfLetter(char letter) {
  switch (letter) {
    case KindLetter(DeviceKind::Gas):
    case KindLetter(DeviceKind::Heat):
    case KindLetter(DeviceKind::Liquid):
    case KindLetter(DeviceKind::Propane):
    case KindLetter(DeviceKind::Steam):
      return static_cast<DeviceKind>(letter);
    default:
      return std::nullopt;
  }
}

// Kind letters and medium letters differ: both 'S' and 'Q' give Steam. Every other medium, such as
// 'D', 'V', 'W' or 'T', returns none so that it leaves the running kind alone.
std::optional<DeviceKind> KindOfMedium(uint8_t medium) {
  switch (medium) {
    case 'H':
      return DeviceKind::Heat;
    case 'L':
      return DeviceKind::Liquid;
    case 'P':
      return DeviceKind::Propane;
    case 'S':
    case 'Q':
      return DeviceKind::Steam;
    default:
      return std::nullopt;
  }
}

namespace {

// The kind starts as Gas, and each channel whose medium sets a kind replaces it, so the last such
// channel wins. For example, "SL.." gives Steam at channel 1, then Liquid at 2, so the result is
// Liquid.
template <typename MediumOf>
DeviceKind KindFromMedia(MediumOf mediumOf) {
  DeviceKind kind = DeviceKind::Gas;
  for (int n = 1; n <= 4; ++n) {
    if (const auto k = KindOfMedium(mediumOf(n))) kind = *k;
  }
  return kind;
}

}  // namespace

DeviceKind DeviceKindOf(const DevImage& obj) {
  return KindFromMedia([&](int n) { return obj.MediumOf(n); });
}

DeviceKind DeviceKindOfImage(std::span<const uint8_t> image) {
  // A short image is treated as gas before any byte is read; the largest index read below is 73 +
  // 64 * 3 = 265.
  if (image.size() < image::kSize) return DeviceKind::Gas;
  return KindFromMedia(
      [&](int n) { return image[image::kChannels + image::kChannelSize * (n - 1)]; });
}

std::unique_ptr<DevImage> NewSettingsObject(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Heat:
      return std::make_unique<TDevObjHeat>();
    case DeviceKind::Liquid:
      return std::make_unique<TDevObjFluid>();
    case DeviceKind::Steam:
      return std::make_unique<TDevObjSteam>();
    case DeviceKind::Propane:
      return std::make_unique<TDevObjC3H8>();
    case DeviceKind::Gas:
      break;
  }
  // Gas breaks out to share this return, which also serves any enum value the switch does not
  // list.
  return std::make_unique<TDevObj>();
}

}  // namespace vorn
