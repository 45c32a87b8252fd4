/*
 * Reads and writes little-endian integers and float bit patterns one byte at a time, so the result
 * does not depend on host byte order or alignment. Also handles BCD bytes and length-prefixed
 * string fields.
 */
#include "common/Bytes.h"

#include <algorithm>
#include <cstring>

namespace vorn {

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Negative values come from casting the unsigned value: 0xFFFE becomes -2.
int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }

uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }

float GetF32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  // memcpy moves the bit pattern as it is, with no value conversion and no type-punned pointer.
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

double GetF64(const uint8_t* p) {
  // The low four bytes come first: bytes 0..3 form the low half of the 64-bit pattern.
  const uint64_t bits =
      static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(p, bits);
}

void PutF64(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(p, static_cast<uint32_t>(bits));
  PutU32(p + 4, static_cast<uint32_t>(bits >> 32));
}

bool IsNoValueBits(uint32_t bits) { return (bits & 0x7F800000u) == 0x7F800000u; }

bool IsNoValue(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return IsNoValueBits(bits);
}

uint8_t ToBcd(int v) {
  // Only 0..99 has a two-digit form; keep the last two decimal digits.
  if (v < 0) v = -v;
  v %= 100;
  return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

bool IsValidBcd(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

std::string GetPString(const uint8_t* p, size_t capacity) {
  const size_t len = p[0];
  // A length byte above the field's capacity cannot be real, so it reads as empty instead of
  // running past the field.
  if (len > capacity) return {};
  return std::string(reinterpret_cast<const char*>(p + 1), len);
}

void PutPString(uint8_t* p, size_t capacity, std::string_view raw) {
  // The length is capped by the capacity and by 255, the most one length byte can count. The area
  // written is capacity + 1 bytes.
  const size_t len = std::min({raw.size(), capacity, size_t{255}});
  p[0] = static_cast<uint8_t>(len);
  std::memcpy(p + 1, raw.data(), len);
  // Zeroing the tail makes the field's bytes the same whatever was there before.
  std::memset(p + 1 + len, 0, capacity - len);
}

}  // namespace vorn
