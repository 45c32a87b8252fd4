#pragma once
// The settings history of one device over a period: the image in force at
// its start and every dated copy inside it, each compared with the one
// before, with the intervention history of the days in between.
#include <filesystem>
#include <string>
#include <vector>

#include "main/evidence/SettingsDiff.h"
#include "main/evidence/SettingsSnapshots.h"

namespace vorn {

struct SettingsHistoryRequest {
  std::filesystem::path devDir;
  std::filesystem::path dataDir;
  std::string serial;
  TDateTime from = 0;  // 0: from the first copy
  TDateTime to = 0;    // 0: to the last copy; a date counts whole
};

struct SettingsHistoryStep {
  SettingsSnapshot before, after;
  std::vector<SettingsChange> changes;
  int bytesChanged = 0;                    // of the raw images, described or not
  std::vector<std::string> interventions;  // intervention history of the days
};

enum class SettingsHistoryError { None, BadSerial, NoCopies, Unreadable };

struct SettingsHistory {
  SettingsHistoryError code = SettingsHistoryError::None;
  std::string text;                      // user text when not None
  std::vector<SettingsSnapshot> copies;  // the copies compared, oldest first
  std::vector<SettingsHistoryStep> steps;
};

// Copies of the period, plus the last one before it.
std::vector<SettingsSnapshot> SnapshotsOfPeriod(const std::filesystem::path& devDir,
                                                const std::string& serial, TDateTime from,
                                                TDateTime to);
SettingsHistory BuildSettingsHistory(const SettingsHistoryRequest& request);
// The history as text lines for the console and the window.
std::vector<std::string> SettingsHistoryLines(const SettingsHistory& history);

}  // namespace vorn
