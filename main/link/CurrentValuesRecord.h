#pragma once
// One channel's current values as the device answers them (48 bytes).
// Floats are little-endian single precision at unaligned offsets.
#include <array>
#include <cstdint>
#include <functional>

namespace vorn {

struct CurrentValuesRecord {
  static constexpr int kSize = 48;
  static constexpr uint8_t kValidMark = 0xC9;
  std::array<uint8_t, kSize> Bytes{};

  bool Valid() const { return Bytes[0] == kValidMark; }
  int ChannelIndex() const { return (Bytes[4] >> 4) & 3; }  // channel = index + 1
  float Pressure() const { return At(7); }                  // kgf/cm2
  float Temperature() const { return At(11); }              // K
  float FlowReduced() const { return At(15); }              // gas, air: Qc; steam: mass flow M
  float CondensateFlow() const { return At(19); }           // steam: Vk
  float Offset23() const { return At(23); }     // flowmeter Qp (gas, air); steam: heat flow Q
  float Offset27() const { return At(27); }     // orifice: differential pressure; steam meter: Qp
  float TotalVolume() const { return At(31); }  // flowmeter channels: Vc
  // Any float may carry the no-value pattern (all exponent bits set).
  float At(int offset) const;
};

// How a caller waits for the current values: its stop flag and where the
// seconds waited are shown.
struct CurrentValuesWait {
  std::function<bool()> Stop;
  std::function<void(int seconds)> Waited;
};

}  // namespace vorn
