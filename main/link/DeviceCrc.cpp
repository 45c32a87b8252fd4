/*
 * Computes the device checksum bit by bit with a shift register.
 */
#include "main/link/DeviceCrc.h"

namespace vorn {

void DeviceCrc(uint16_t& reg, uint8_t data) {
  for (int i = 0; i < 8; ++i) {
    // Each data bit, lowest first, is XORed with the parity of register bits 15, 11, 8 and 6 and
    // shifted in at bit 0.
    const unsigned d = (data >> i) & 1u;
    const unsigned fb = ((reg >> 15) ^ (reg >> 11) ^ (reg >> 8) ^ (reg >> 6)) & 1u;
    reg = static_cast<uint16_t>((reg << 1) | (fb ^ d));
  }
}

uint16_t DeviceCrcOf(const uint8_t* data, size_t size) {
  // Starts at zero, so an empty buffer gives 0.
  uint16_t reg = 0;
  for (size_t i = 0; i < size; ++i) DeviceCrc(reg, data[i]);
  return reg;
}

}  // namespace vorn
