#pragma once
// The device kind, derived from the channel media of a settings image. It
// picks the settings object, the settings report and the grids. (Archive
// table families of a medium live with the archive tables.)
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace vorn {

class DevImage;

// The values are the kind letters the program prints and stores.
enum class DeviceKind : char {
  Gas = '-',  // gas or air
  Heat = 'H',
  Liquid = 'L',
  Propane = 'P',
  Steam = 'G',
};

constexpr char KindLetter(DeviceKind kind) { return static_cast<char>(kind); }
// The kind of a letter; none for any other character.
std::optional<DeviceKind> DeviceKindOfLetter(char letter);

// Channels 1..4 in order: 'H' -> Heat, 'L' -> Liquid, 'P' -> Propane,
// 'S'/'Q' -> Steam; other media leave the kind; a later channel overrides an
// earlier one.
DeviceKind DeviceKindOf(const DevImage& obj);
// Same rule on raw image bytes (fewer than 4096 bytes: Gas).
DeviceKind DeviceKindOfImage(std::span<const uint8_t> image);
// The kind a medium sets; none when it leaves the kind unchanged.
std::optional<DeviceKind> KindOfMedium(uint8_t medium);

// A new, cleared settings object of the kind: TDevObj for gas, TDevObjHeat,
// TDevObjFluid, TDevObjSteam or TDevObjC3H8.
std::unique_ptr<DevImage> NewSettingsObject(DeviceKind kind);

}  // namespace vorn
