#pragma once
// Where the device keeps its archives and settings in flash, and the filling
// of a flash memory with a scenario's contents as of a device time.
//   sector 0, 0xF000: settings image (4096 bytes)
//   sectors 1..4: hourly and daily archives, by channel and month parity
//   sector 5: parameter-change records (16 bytes each, erased after the last)
//   sector 7: monthly archive, 104 bytes per month from the start of operation
#include <cstdint>
#include <span>

#include "sim/ArchiveGenerator.h"
#include "sim/FlashMemory.h"

namespace vorn::sim {

struct FlashSpot {
  int sector = 0;
  int address = 0;
  bool operator==(const FlashSpot&) const = default;
};

class ArchiveLayout {
 public:
  static constexpr int kRecordSize = 26;
  static constexpr int kSettingsSector = 0;
  static constexpr int kSettingsAddress = 0xF000;
  static constexpr int kParameterSector = 5;
  static constexpr int kParameterRecordSize = 16;
  static constexpr int kMonthlySector = 7;

  // Channels 1-2 keep even months in sector 1 and odd ones in 3; channels
  // 3-4 use 2 and 4.
  static int Sector(int channel, int month);
  static int HourlyBase(int channel);  // 0 or 0x8000
  static FlashSpot Hourly(int channel, const SimDate& accountingDay, int hour, int contractHour);
  static FlashSpot Daily(int channel, const SimDate& accountingDay);
  // The month counted from January of the start-of-operation year.
  static FlashSpot Monthly(int channel, const SimDate& start, int year, int month);

  // Writes the archives as the device holds them at `now`: the hourly and
  // daily records of the current and the previous calendar month, the
  // monthly records since the start of operation and the parameter-change
  // records. Sectors 1..5 and 7 are erased first; sector 0 is left alone.
  static void WriteArchives(FlashMemory& flash, const ArchiveGenerator& generator,
                            const SimDateTime& now);
  static void WriteSettings(FlashMemory& flash, std::span<const uint8_t> image);
};

}  // namespace vorn::sim
