#pragma once
// The device kind letter, derived from the channel media of a settings
// image. It picks the settings object, the settings report and the grids.
// (Archive table families of a medium live with the archive tables.)
#include <cstdint>
#include <span>

namespace vorn {

class DevImage;

// '-' gas/air, 'H' heat, 'L' liquid, 'P' propane, 'G' steam.
inline constexpr char kKindGas = '-';
inline constexpr char kKindHeat = 'H';
inline constexpr char kKindLiquid = 'L';
inline constexpr char kKindPropane = 'P';
inline constexpr char kKindSteam = 'G';

// Channels 1..4 in order: 'H' -> 'H', 'L' -> 'L', 'P' -> 'P', 'S'/'Q' -> 'G';
// other media leave the letter; a later channel overrides an earlier one.
char DeviceKindOf(const DevImage& obj);
// Same rule on raw image bytes (fewer than 4096 bytes: '-').
char DeviceKindOfImage(std::span<const uint8_t> image);
// The kind letter a medium sets, or 0 when it leaves the letter unchanged.
char KindOfMedium(uint8_t medium);
bool IsDeviceKind(char kind);

}  // namespace vorn
