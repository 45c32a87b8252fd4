#pragma once
// The device's real-time clock and its 240-byte RAM. Registers 0, 2, 4, 7, 8
// and 9 hold seconds, minutes, hours, day, month and two-digit year in BCD, as
// in the MC146818; the time runs on from the last setting in real time.
#include <array>
#include <cstdint>

#include "sim/SimCalendar.h"

namespace vorn::sim {

class DeviceClock {
 public:
  static constexpr int kRamSize = 240;

  DeviceClock(const SimDateTime& start, int64_t monoMs);

  SimDateTime Now(int64_t monoMs) const;
  void Set(const SimDateTime& t, int64_t monoMs);

  // Bytes of the RAM from `address` on; addresses past the RAM read as 0xFF.
  void Read(int address, int count, int64_t monoMs, uint8_t* out) const;
  // Stores bytes into the RAM. When the write touches the clock registers and
  // they then hold a valid time, the clock runs from that time; otherwise the
  // clock is left alone and false is returned.
  bool Write(int address, const uint8_t* data, int count, int64_t monoMs);

 private:
  std::array<uint8_t, kRamSize> ram_{};
  int64_t baseSeconds_ = 0;  // device time at baseMono_
  int64_t baseMono_ = 0;
};

}  // namespace vorn::sim
