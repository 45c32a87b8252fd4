/*
 * Checks the byte helpers against hand-written byte patterns: integer byte order, float round
 * trips, the no-value test, BCD including bad input, and reading and writing length-prefixed
 * fields.
 */
#include "common/Bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vorn {
namespace {

TEST(Bytes, LittleEndianReadersAndWriters) {
  // The same bytes are read at several offsets: 0xFE, 0xFF is 0xFFFE unsigned and -2 signed.
  const uint8_t raw[8] = {0x34, 0x12, 0xFE, 0xFF, 0x01, 0x02, 0x03, 0x84};
  EXPECT_EQ(GetU16(raw), 0x1234);
  EXPECT_EQ(GetI16(raw + 2), -2);
  EXPECT_EQ(GetU16(raw + 2), 0xFFFE);
  EXPECT_EQ(GetU32(raw), 0xFFFE1234u);
  EXPECT_EQ(GetI32(raw), static_cast<int32_t>(0xFFFE1234u));
  EXPECT_EQ(GetU32(raw + 4), 0x84030201u);

  uint8_t buf[8] = {};
  PutU16(buf, 0xBEEF);
  EXPECT_EQ(buf[0], 0xEF);
  EXPECT_EQ(buf[1], 0xBE);
  PutI32(buf, -2);
  // PutI32 of -2 must give the two's-complement pattern, which reads back as 0xFFFFFFFE.
  EXPECT_EQ(GetU32(buf), 0xFFFFFFFEu);
  PutU32(buf + 4, 0x01020304);
  EXPECT_EQ(buf[4], 0x04);
  EXPECT_EQ(buf[7], 0x01);
}

TEST(Bytes, FloatsRoundTripThroughBytes) {
  // The list covers both zeros, a value near the float limit and a denormal, so patterns of each
  // kind must round-trip unchanged.
  const float floats[] = {0.0f, -0.0f, 1.5f, -273.15f, 3.4e38f, 1e-40f};
  for (float f : floats) {
    uint8_t buf[4];
    PutF32(buf, f);
    EXPECT_EQ(std::memcmp(&f, buf, 4), 0);  // host is little-endian here
    EXPECT_EQ(GetF32(buf), f);
  }
  // 1.0f is 0x3F800000: stored low byte first.
  const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(GetF32(one), 1.0f);
  const double doubles[] = {0.0, 45000.5, -1.25, 1e300};
  for (double d : doubles) {
    uint8_t buf[8];
    PutF64(buf, d);
    EXPECT_EQ(GetF64(buf), d);
  }
  // 1.0 as a double is 0x3FF0000000000000, so only the two highest bytes are nonzero, and they
  // come last in memory.
  const uint8_t oneD[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(GetF64(oneD), 1.0);
}

TEST(Bytes, NoValueIsAnyFloatWithAllExponentBits) {
  struct Case {
    uint32_t bits;
    bool noValue;
  };
  // Only the exponent field decides: with all eight exponent bits set, any mantissa and either
  // sign means no value; 0x7F7FFFFF, one exponent bit short, is a real number.
  const Case cases[] = {
      {0xFFFFFFFF, true},                        // erased flash
      {0x7F800000, true},                        // +inf
      {0xFF800000, true},                        // -inf
      {0x7FC00000, true},                        // quiet NaN
      {0x7F800001, true},  {0x7F7FFFFF, false},  // largest finite
      {0x00000000, false}, {0x80000000, false},
      {0x3F800000, false}, {0x00000001, false},  // denormal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.bits);
    EXPECT_EQ(IsNoValueBits(c.bits), c.noValue);
    uint8_t buf[4];
    PutU32(buf, c.bits);
    // The same patterns also go through GetF32, so IsNoValue is tested on real float values, NaNs
    // included.
    EXPECT_EQ(IsNoValue(GetF32(buf)), c.noValue);
  }
}

TEST(Bytes, Bcd) {
  struct Case {
    int value;
    uint8_t bcd;
  };
  const Case cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {23, 0x23}, {59, 0x59}, {99, 0x99}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToBcd(c.value), c.bcd) << c.value;
    EXPECT_EQ(FromBcd(c.bcd), c.value) << c.value;
    EXPECT_TRUE(IsValidBcd(c.bcd));
  }
  // Beyond two digits only the last two survive.
  EXPECT_EQ(ToBcd(2009), 0x09);
  EXPECT_EQ(ToBcd(123), 0x23);
  // Bad nibbles are computed, not rejected, and flagged by IsValidBcd.
  EXPECT_EQ(FromBcd(0x1A), 20);
  // 0xFF computes as 15 * 10 + 15 = 165, a value that no valid BCD byte gives.
  EXPECT_EQ(FromBcd(0xFF), 165);
  EXPECT_FALSE(IsValidBcd(0x1A));
  EXPECT_FALSE(IsValidBcd(0xA1));
  EXPECT_FALSE(IsValidBcd(0xFF));
}

TEST(Bytes, PStringFields) {
  struct Case {
    std::vector<uint8_t> raw;
    size_t capacity;
    std::string text;
  };
  const Case cases[] = {
      {{3, 'a', 'b', 'c', 'x'}, 4, "abc"},
      {{4, 'a', 'b', 'c', 'd'}, 4, "abcd"},
      {{5, 'a', 'b', 'c', 'd', 'e'}, 4, ""},  // length above capacity: empty
      {{0, 'a'}, 1, ""},
      {{255, 0}, 1, ""},  // erased flash
      {{2, 0x8E, 0xE8}, 2, "\x8E\xE8"},
  };
  // The last table case shows that bytes above 127 come back unchanged, with no character set
  // conversion.
  for (const auto& c : cases) {
    EXPECT_EQ(GetPString(c.raw.data(), c.capacity), c.text);
  }
}

TEST(Bytes, PutPStringCutsAndZeroFills) {
  uint8_t buf[7];
  // Filling with 0xAA first makes visible any byte that the call leaves alone.
  std::memset(buf, 0xAA, sizeof buf);
  // Eleven characters go into a 5-byte field: the length byte says 5 and only "hello" is kept.
  PutPString(buf, 5, "hello world");
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(GetPString(buf, 5), "hello");
  EXPECT_EQ(buf[6], 0xAA);  // nothing written past the field

  // A shorter string written over the old one must zero the three bytes "llo" that were left from
  // it.
  PutPString(buf, 5, "ab");
  const uint8_t expected[6] = {2, 'a', 'b', 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, expected, 6), 0);
  EXPECT_EQ(buf[6], 0xAA);

  std::vector<uint8_t> big(301, 0xAA);
  // With capacity 300, the 255 limit cuts first: bytes 1..255 are 'x' and bytes 256..300 are zero.
  PutPString(big.data(), 300, std::string(400, 'x'));
  EXPECT_EQ(big[0], 255);  // one length byte cannot count further
  EXPECT_EQ(big[255], 'x');
  EXPECT_EQ(big[256], 0);
  EXPECT_EQ(big[300], 0);
}

}  // namespace
}  // namespace vorn
