#pragma once
// What a download takes from the program's settings record, as plain values
// (the settings record itself belongs to the shell).
#include <array>
#include <cstddef>
#include <filesystem>

#include "main/archive/ArchivePeriod.h"

namespace vorn {

struct DownloadOptions {
  std::filesystem::path dataDir;  // archive tables: dataDir / "V2_<serial>"
  std::filesystem::path devDir;   // registry, ".usd", ".vc"
  std::filesystem::path progDir;  // "sourse/" templates
  int depth = 59;                 // days, 1..60
  // Boxes "М1" "С1" "Ч1" ... "М4" "С4" "Ч4": monthly, daily, hourly per channel.
  std::array<bool, 12> kinds{true, true, false, true, true, false,
                             true, true, false, true, true, false};
  bool readParamArchive = false;  // "Архив параметров прибора"
  bool updateExisting = true;
  bool modem = false;  // the connection window's "Модем" option
  // Read only the records not stored yet, and the last stored accounting day
  // of each table again, so that changed device data still stop the run.
  bool missingOnly = false;

  // Box of a channel's archive in `kinds`.
  static size_t KindIndex(int channel, ArchivePeriod period) {
    return static_cast<size_t>(3 * (channel - 1) + static_cast<int>(period));
  }
  bool Wants(int channel, ArchivePeriod period) const { return kinds[KindIndex(channel, period)]; }
  bool Monthly(int channel) const { return Wants(channel, ArchivePeriod::Monthly); }
  bool Daily(int channel) const { return Wants(channel, ArchivePeriod::Daily); }
  bool Hourly(int channel) const { return Wants(channel, ArchivePeriod::Hourly); }
};

}  // namespace vorn
