#pragma once
// Checksum the Ворн-2 appends to clock and flash replies: a 16-bit shift
// register fed LSB first with taps 15, 11, 8, 6.
#include <cstddef>
#include <cstdint>

namespace vorn {

void DeviceCrc(uint16_t& reg, uint8_t data);
uint16_t DeviceCrcOf(const uint8_t* data, size_t size);

}  // namespace vorn
