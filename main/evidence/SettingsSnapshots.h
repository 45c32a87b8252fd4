#pragma once
// Dated copies of a device's settings image beside its ".usd": every
// settings read whose image differs from the newest copy keeps one, named
// "V2_" + serial + "_YYYYMMDD-HHMMSS.usd" after the computer's time of the
// read. Copies are never rewritten; the ".usd" itself stays the latest image.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/DateTime.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {

inline constexpr const char* kSettingsHistoryKey = "settings.history";

struct SettingsSnapshot {
  std::filesystem::path path;
  TDateTime taken = 0;
};

struct SnapshotStatus {
  bool ok = true;
  bool kept = false;  // a new copy was written
  std::string text;   // user text when not ok
};

std::string SnapshotName(std::string_view serial, TDateTime taken);
// Copies of the serial in `devDir`, oldest first.
std::vector<SettingsSnapshot> ListSnapshots(const std::filesystem::path& devDir,
                                            std::string_view serial);
// Keeps `image` as a copy taken at `now` unless the newest copy holds the
// same bytes. Before the very first copy, a ".usd" stored earlier with
// other bytes is kept too, dated by its modification time, so the change
// from it is not lost.
SnapshotStatus KeepSnapshotIfChanged(const std::filesystem::path& devDir, std::string_view serial,
                                     const SettingsImage& image, TDateTime now);

}  // namespace vorn
