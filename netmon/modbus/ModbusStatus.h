#pragma once
// Result codes of the Modbus layer (`ModbusStatus`): 0 success, negative
// frame-layer failures, 1..255 exception codes of the slave, and two codes
// of the operations above the frames.
#include <cstdint>

namespace vorn::modbus {

constexpr int16_t kOk = 0;
constexpr int16_t kTooLong = -1;     // frame body above 250 bytes, nothing sent; or no record
constexpr int16_t kBadCrc = -2;      // reply checksum wrong (or a reply to someone else)
constexpr int16_t kShortReply = -3;  // reply shorter than expected: timeout
constexpr int16_t kTimeoutOutOfRange = 200;
constexpr int16_t kHandshakeNotLetter = 256;

// The status as the automation interface returns it: 16 bits without sign.
inline uint16_t Widen(int16_t status) { return static_cast<uint16_t>(status); }

}  // namespace vorn::modbus
