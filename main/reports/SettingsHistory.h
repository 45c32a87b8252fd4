#pragma once
// The intervention history's two blocks of the settings description: the
// contract values, and a channel's total volume with its contract values.
#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "common/DateTime.h"
#include "main/reports/SettingsReport.h"

namespace vorn {

class DevImage;

// What the blocks are read from, asked for when a block is built (the
// device of a session changes between settings reads).
struct SettingsHistorySource {
  DevImage* image = nullptr;
  std::filesystem::path paramTable;  // may be missing
  std::string startText;
  std::array<double, 4> vcTotal{};  // gas devices; 0 leaves the volume line out
  TDateTime volumeDate = 0;
};

// Messages of the history (a channel whose sensors cannot be listed) go to
// `message` when given.
SettingsReportHooks SettingsHistoryHooks(std::function<SettingsHistorySource()> source,
                                         std::function<void(const std::string&)> message = nullptr);

}  // namespace vorn
