/*
 * Keeps the simulated flash as one byte vector of eight 64 KiB sectors, all 0xFF after
 * construction. Every method reduces the sector with & 7, so sector 9 reaches sector 1. Read and
 * Write also wrap the address with & 0xFFFF, so four bytes from 0xFFFE touch 0xFFFE, 0xFFFF, 0 and
 * 1 of the same sector.
 */
#include "sim/FlashMemory.h"

#include <algorithm>

namespace vorn::sim {

FlashMemory::FlashMemory() : bytes_(static_cast<size_t>(kSectors) * kSectorSize, 0xFF) {}

void FlashMemory::EraseAll() { std::fill(bytes_.begin(), bytes_.end(), 0xFF); }

void FlashMemory::EraseSector(int sector) {
  auto begin = bytes_.begin() + static_cast<long>(sector & 7) * kSectorSize;
  std::fill(begin, begin + kSectorSize, 0xFF);
}

// out must have room for count bytes; a count of zero or less copies nothing.
void FlashMemory::Read(int sector, int address, int count, uint8_t* out) const {
  const size_t base = static_cast<size_t>(sector & 7) * kSectorSize;
  for (int i = 0; i < count; ++i) out[i] = bytes_[base + ((address + i) & 0xFFFF)];
}

void FlashMemory::Write(int sector, int address, const uint8_t* data, int count) {
  const size_t base = static_cast<size_t>(sector & 7) * kSectorSize;
  for (int i = 0; i < count; ++i) bytes_[base + ((address + i) & 0xFFFF)] = data[i];
}

// The pointer covers kSectorSize bytes of that sector.
const uint8_t* FlashMemory::SectorData(int sector) const {
  return bytes_.data() + static_cast<size_t>(sector & 7) * kSectorSize;
}

}  // namespace vorn::sim
