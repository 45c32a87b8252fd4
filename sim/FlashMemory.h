#pragma once
// The device's flash: eight sectors of 64 KiB, erased to 0xFF.
#include <cstdint>
#include <vector>

namespace vorn::sim {

class FlashMemory {
 public:
  static constexpr int kSectors = 8;
  static constexpr int kSectorSize = 0x10000;

  FlashMemory();

  void EraseAll();
  void EraseSector(int sector);
  // Addresses wrap inside the sector, as the 16-bit address register does.
  void Read(int sector, int address, int count, uint8_t* out) const;
  void Write(int sector, int address, const uint8_t* data, int count);
  const uint8_t* SectorData(int sector) const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace vorn::sim
