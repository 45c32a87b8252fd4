/*
 * Decodes the little-endian floats of a current-values record.
 */
#include "main/link/CurrentValuesRecord.h"

#include <cstring>

namespace vorn {

// Four bytes are assembled into a 32-bit pattern and copied into the float, independent of
// alignment and host byte order; an offset leaving fewer than 4 bytes returns 0.
float CurrentValuesRecord::At(int offset) const {
  float v = 0;
  if (offset < 0 || offset + 4 > kSize) return v;
  uint32_t bits = static_cast<uint32_t>(Bytes[offset]) | (uint32_t{Bytes[offset + 1]} << 8) |
                  (uint32_t{Bytes[offset + 2]} << 16) | (uint32_t{Bytes[offset + 3]} << 24);
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace vorn
