#pragma once
// Fixed-layout little-endian records: readers, writers, BCD, string fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

uint16_t GetU16(const uint8_t* p);
int16_t GetI16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
int32_t GetI32(const uint8_t* p);
float GetF32(const uint8_t* p);
double GetF64(const uint8_t* p);
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
void PutI32(uint8_t* p, int32_t v);
void PutF32(uint8_t* p, float v);
void PutF64(uint8_t* p, double v);

// A device float whose exponent bits are all ones means "no value".
bool IsNoValueBits(uint32_t bits);
bool IsNoValue(float v);

// Binary-coded decimal: 0x59 <-> 59. FromBcd does not validate nibbles.
uint8_t ToBcd(int v);
int FromBcd(uint8_t b);
bool IsValidBcd(uint8_t b);

// Length-prefixed string field: one length byte, then `capacity` bytes.
// A length above the capacity reads as empty. Bytes are returned raw.
std::string GetPString(const uint8_t* p, size_t capacity);
// Writes length + bytes (cut to the capacity); the rest of the area is zeroed.
void PutPString(uint8_t* p, size_t capacity, std::string_view raw);

}  // namespace vorn
