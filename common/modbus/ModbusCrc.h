#pragma once
// Modbus RTU checksum: CRC-16, reflected polynomial 0xA001, start 0xFFFF,
// computed with the two 256-byte tables (high and low byte of the reflected
// table) and sent low-order byte first.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

extern const std::array<uint8_t, 256> kModbusCrcHi;
extern const std::array<uint8_t, 256> kModbusCrcLo;

// The CRC value; its low byte goes on the wire first.
uint16_t ModbusCrc(const uint8_t* data, size_t size);

}  // namespace vorn
