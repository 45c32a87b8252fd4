/*
 * Tests the checksum against frames with known checksums and against fixed table entries. It then
 * drives CheckReply and CheckRequest with frames built by WithCrc, growing them one byte at a
 * time. Finally it feeds random bytes and checks that no verdict claims more bytes than it was
 * given.
 */
#include "common/modbus/ModbusFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/modbus/ModbusCrc.h"

namespace vorn::modbus {
namespace {

// Frames whose checksums are published with the Modbus RTU framing and from
// captured traffic: body, CRC low byte, CRC high byte.
struct CrcCase {
  std::vector<uint8_t> body;
  uint8_t lo, hi;
};

TEST(ModbusCrc, KnownFrames) {
  const CrcCase cases[] = {
      {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x84, 0x0A},
      {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xC5, 0xCD},
      {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x76, 0x87},
      {{0x01, 0x83, 0x02}, 0xC0, 0xF1},
      {{0x01, 0x08, 0x00, 0x00, 0x21, 0x43}, 0xB9, 0xAA},
      {{0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}, 0x92, 0x30},
  };
  for (const auto& c : cases) {
    const uint16_t crc = ModbusCrc(c.body.data(), c.body.size());
    EXPECT_EQ(crc & 0xFF, c.lo) << testing::PrintToString(c.body);
    EXPECT_EQ(crc >> 8, c.hi) << testing::PrintToString(c.body);
  }
  // An empty input leaves the checksum at its starting value.
  EXPECT_EQ(ModbusCrc(nullptr, 0), 0xFFFF);
}

// Spot-checks the first eight and a few final entries of both tables against fixed values.
TEST(ModbusCrc, TablesAreTheStandardModbusOnes) {
  // First and last entries of the published auchCRCHi / auchCRCLo tables.
  const uint8_t hi[] = {0x00, 0xC1, 0x81, 0x40, 0x01, 0xC0, 0x80, 0x41};
  const uint8_t lo[] = {0x00, 0xC0, 0xC1, 0x01, 0xC3, 0x03, 0x02, 0xC2};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(kModbusCrcHi[i], hi[i]) << i;
    EXPECT_EQ(kModbusCrcLo[i], lo[i]) << i;
  }
  EXPECT_EQ(kModbusCrcHi[255], 0x40);
  EXPECT_EQ(kModbusCrcLo[255], 0x40);
  EXPECT_EQ(kModbusCrcLo[253], 0x81);
  EXPECT_EQ(kModbusCrcLo[254], 0x80);
}

TEST(ModbusFrame, ReplyGrowsFromNeedMoreToValid) {
  // Byte count 2, two data bytes and the checksum make 5 bytes after address and function, so
  // every prefix shorter than 7 is NeedMore.
  const auto frame = WithCrc({0x01, 0x03, 0x02, 0x12, 0x34});
  for (size_t n = 0; n < frame.size(); ++n)
    EXPECT_EQ(CheckReply(frame.data(), n, 5).state, FrameState::NeedMore) << n;
  const auto full = CheckReply(frame.data(), frame.size(), 5);
  EXPECT_EQ(full.state, FrameState::Valid);
  EXPECT_EQ(full.length, 7u);
}

TEST(ModbusFrame, ExceptionReplyIsShortAndSwappedChecksumIsInvalid) {
  // The expected length of 130 is ignored because the function byte has its high bit set. Swapping
  // the two checksum bytes below keeps the length but breaks the comparison.
  auto ex = WithCrc({0x01, 0x83, 0x02});
  // An exception needs 3 bytes after the header whatever was expected.
  EXPECT_EQ(CheckReply(ex.data(), ex.size(), 130).state, FrameState::Valid);
  std::swap(ex[3], ex[4]);
  EXPECT_EQ(CheckReply(ex.data(), ex.size(), 130).state, FrameState::Invalid);
}

TEST(ModbusFrame, RequestsOfEachShape) {
  const auto read = WithCrc({0x07, 0x03, 0x02, 0x00, 0x00, 0x40});
  EXPECT_EQ(CheckRequest(read.data(), 7).state, FrameState::NeedMore);
  EXPECT_EQ(CheckRequest(read.data(), 8).length, 8u);
  EXPECT_EQ(CheckRequest(read.data(), 8).state, FrameState::Valid);

  // Function 16 with byte count 4: the length is unknown until byte 6 arrives. So 6 bytes are
  // NeedMore, and 7 bytes already report a length of 13.
  const auto write = WithCrc({0x07, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 'S', 'Y', 'S', 0});
  EXPECT_EQ(CheckRequest(write.data(), 6).state, FrameState::NeedMore);
  EXPECT_EQ(CheckRequest(write.data(), 7).length, 13u);
  EXPECT_EQ(CheckRequest(write.data(), 12).state, FrameState::NeedMore);
  EXPECT_EQ(CheckRequest(write.data(), 13).state, FrameState::Valid);

  // An unknown function makes the length unknowable, so three bytes are already Invalid.
  const uint8_t unknown[] = {0x07, 0x41, 0x00};
  EXPECT_EQ(CheckRequest(unknown, 3).state, FrameState::Invalid);
}

TEST(ModbusFrame, GarbageNeverReadsPastItsEnd) {
  std::vector<uint8_t> junk(300);
  // A fixed seed makes every run see the same bytes.
  uint32_t x = 12345;
  for (int round = 0; round < 200; ++round) {
    for (auto& b : junk) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    // A NeedMore length may exceed the bytes given; any other verdict must fit inside them.
    for (size_t n = 0; n <= junk.size(); n += 7) {
      const auto r = CheckRequest(junk.data(), n);
      if (r.state != FrameState::NeedMore) {
        EXPECT_LE(r.length, n);
      }
      const auto a = CheckReply(junk.data(), n, 250);
      if (a.state != FrameState::NeedMore) {
        EXPECT_LE(a.length, n);
      }
    }
  }
}

}  // namespace
}  // namespace vorn::modbus
