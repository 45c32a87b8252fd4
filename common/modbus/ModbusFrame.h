#pragma once
// Modbus RTU framing of partial input: tells whether the bytes received so
// far are a complete frame with a good checksum, need more bytes, or can
// never become a valid frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::modbus {

enum class FrameState { NeedMore, Valid, Invalid };

struct FrameCheck {
  FrameState state = FrameState::NeedMore;
  size_t length = 0;  // whole frame with checksum, once known (0 before)
};

// A reply whose normal form has `expectedAfterHeader` bytes after address and
// function (checksum included); an exception reply (function | 0x80) has 3.
FrameCheck CheckReply(const uint8_t* data, size_t size, size_t expectedAfterHeader);

// A request as a slave sees it. Functions 1-6 and 8 are 8 bytes, 15 and 16
// carry a byte count; any other function is Invalid (its length is unknown).
FrameCheck CheckRequest(const uint8_t* data, size_t size);

// body followed by its checksum, low byte first.
std::vector<uint8_t> WithCrc(const uint8_t* body, size_t size);
inline std::vector<uint8_t> WithCrc(const std::vector<uint8_t>& body) {
  return WithCrc(body.data(), body.size());
}

}  // namespace vorn::modbus
