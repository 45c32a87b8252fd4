/*
 * Builds the two Modbus CRC lookup tables from a bitwise one-byte CRC step, then runs the
 * table-driven CRC over a byte buffer.
 */
#include "common/modbus/ModbusCrc.h"

namespace vorn {

namespace {

constexpr uint16_t ReflectedEntry(unsigned index) {
  uint16_t crc = static_cast<uint16_t>(index);
  // Shifts one byte through the register eight times, XOR-ing 0xA001 whenever a set bit falls out.
  for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  return crc;
}

constexpr std::array<uint8_t, 256> MakeTable(bool high) {
  std::array<uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    const uint16_t e = ReflectedEntry(i);
    // The "high" table is the one folded into the byte that is sent first.
    t[i] = static_cast<uint8_t>(high ? (e & 0xFF) : (e >> 8));
  }
  return t;
}

}  // namespace

const std::array<uint8_t, 256> kModbusCrcHi = MakeTable(true);
const std::array<uint8_t, 256> kModbusCrcLo = MakeTable(false);

uint16_t ModbusCrc(const uint8_t* data, size_t size) {
  uint8_t hi = 0xFF;
  uint8_t lo = 0xFF;
  for (size_t i = 0; i < size; ++i) {
    // Equivalent to crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF] with the register split into hi
    // and lo; an empty buffer returns 0xFFFF.
    const uint8_t index = lo ^ data[i];
    lo = hi ^ kModbusCrcHi[index];
    hi = kModbusCrcLo[index];
  }
  return static_cast<uint16_t>(hi << 8 | lo);
}

}  // namespace vorn
