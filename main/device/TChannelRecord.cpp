/*
 * Holds a copy of one channel record and reads single bytes, 32-bit floats and sensor descriptors
 * from it. A read out of range returns 0xFF, NaN or an empty SensorRef instead of failing.
 */
#include "main/device/TChannelRecord.h"

#include <algorithm>
#include <limits>

#include "common/Bytes.h"

namespace vorn {

// A default record is all 0xFF, like erased memory, so its descriptors read as {0xFF, 0xFF}.
TChannelRecord::TChannelRecord() { bytes_.fill(0xFF); }

// Copies exactly bytes_.size() bytes, so the caller must supply at least that many.
TChannelRecord::TChannelRecord(const uint8_t* bytes) {
  std::copy(bytes, bytes + bytes_.size(), bytes_.begin());
}

uint8_t TChannelRecord::Byte(int offset) const {
  if (offset < 0 || offset >= static_cast<int>(bytes_.size())) return 0xFF;
  return bytes_[offset];
}

float TChannelRecord::Float(int offset) const {
  // All four bytes must fit inside the record, so an offset in the last three bytes also gives
  // NaN.
  if (offset < 0 || offset + 4 > static_cast<int>(bytes_.size()))
    return std::numeric_limits<float>::quiet_NaN();
  return GetF32(&bytes_[offset]);
}

SensorRef TChannelRecord::Descriptor(int slot) const {
  if (slot < 0 || slot > 7) return SensorRef{};
  // Slot s has its type at byte 1 + 2s and its record number at byte 2 + 2s; for example, slot 2
  // reads bytes 5 and 6.
  return SensorRef{bytes_[1 + 2 * slot], bytes_[2 + 2 * slot]};
}

// Byte 7 is the type code of slot 3; 'D' or erased 0xFF means there is no second sensor.
bool TChannelRecord::HasSecondDiffSensor() const { return bytes_[7] != 'D' && bytes_[7] != 0xFF; }

}  // namespace vorn
