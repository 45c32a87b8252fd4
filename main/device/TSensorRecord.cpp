/*
 * Reads float32 fields of a 32-byte sensor record copy at fixed offsets: range at 2, contract
 * value at 7, and c0..c4 at 12, 16, 20, 24 and 28.
 */
#include "main/device/TSensorRecord.h"

#include <algorithm>

#include "common/Bytes.h"

namespace vorn {

TSensorRecord::TSensorRecord(size_t offset, const uint8_t* bytes) : offset_(offset) {
  // The caller must supply at least 32 readable bytes.
  std::copy(bytes, bytes + bytes_.size(), bytes_.begin());
}

float TSensorRecord::Range() const { return GetF32(&bytes_[2]); }

float TSensorRecord::ContractValue() const { return GetF32(&bytes_[7]); }

float TSensorRecord::Coefficient(int i) const {
  if (i < 0 || i > 4) return 0;
  return GetF32(&bytes_[12 + 4 * i]);
}

}  // namespace vorn
