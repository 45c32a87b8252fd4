#pragma once
// A copy of one 32-byte sensor record of the settings image, with the image
// offset it was taken from.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

class TSensorRecord {
 public:
  TSensorRecord(size_t offset, const uint8_t* bytes);

  size_t Offset() const { return offset_; }
  const std::array<uint8_t, 32>& Bytes() const { return bytes_; }

  // '1'..'4', 'I', 'J', 'A', 'B', 'F', 'P', 'C' or 'D' (no sensor).
  uint8_t Type() const { return bytes_[0]; }
  // 'F': upper frequency, Hz; 'P': shortest pulse period, s.
  float Range() const;
  // 'F': integration time, s; pressure sensor: 'I' = gauge pressure.
  uint8_t Byte6() const { return bytes_[6]; }
  float ContractValue() const;
  // 'A' table, 'L' linear, 'Z' linear through zero, 'P' polynomial.
  uint8_t ConversionKind() const { return bytes_[11]; }
  float Coefficient(int i) const;  // c0..c4; i outside 0..4 gives 0
  // Point count of the table kind (it shares its byte with c0).
  uint8_t PointCount() const { return bytes_[14]; }

 private:
  size_t offset_;
  std::array<uint8_t, 32> bytes_{};
};

}  // namespace vorn
