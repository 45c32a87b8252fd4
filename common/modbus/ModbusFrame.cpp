/*
 * Checks whether the bytes received so far form a whole Modbus RTU frame. The reply and request
 * checkers each work out the frame's total length from its header. Complete then waits for that
 * many bytes and compares the trailing checksum, low byte first. WithCrc builds outgoing frames in
 * the same byte order, so a frame it makes passes Complete.
 */
#include "common/modbus/ModbusFrame.h"

#include "common/modbus/ModbusCrc.h"

namespace vorn::modbus {

namespace {

// The length is reported as soon as it is known, even with NeedMore. Only the first `total` bytes
// are checked, so bytes past them are ignored.
FrameCheck Complete(const uint8_t* data, size_t size, size_t total) {
  if (size < total) return {FrameState::NeedMore, total};
  const uint16_t crc = ModbusCrc(data, total - 2);
  const bool good = data[total - 2] == (crc & 0xFF) && data[total - 1] == (crc >> 8);
  return {good ? FrameState::Valid : FrameState::Invalid, total};
}

}  // namespace

FrameCheck CheckReply(const uint8_t* data, size_t size, size_t expectedAfterHeader) {
  if (size < 2) return {FrameState::NeedMore, 0};
  // An exception reply carries one code byte plus the checksum. Example: an expected 5 gives a
  // 7-byte frame. Fewer than 2 bytes after the header cannot hold a checksum.
  const size_t after = (data[1] & 0x80) ? 3 : expectedAfterHeader;
  if (after < 2) return {FrameState::Invalid, 0};
  return Complete(data, size, 2 + after);
}

FrameCheck CheckRequest(const uint8_t* data, size_t size) {
  if (size < 2) return {FrameState::NeedMore, 0};
  switch (data[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
      return Complete(data, size, 8);
    case 15:
    case 16:
      if (size < 7) return {FrameState::NeedMore, 0};
      // Byte 6 is the data byte count: 7 header bytes, the data, then 2 checksum bytes. A count of
      // 4 therefore needs 13 bytes.
      return Complete(data, size, 9 + data[6]);
    default:
      return {FrameState::Invalid, 0};
  }
}

std::vector<uint8_t> WithCrc(const uint8_t* body, size_t size) {
  std::vector<uint8_t> frame(body, body + size);
  const uint16_t crc = ModbusCrc(body, size);
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

}  // namespace vorn::modbus
