#pragma once
// Preparing the settings description of the current device before a report:
// the ".vc" totals and latest date, the saved ".usd" image into the
// acquisition object, and the description lines of ProgDir + "DEVPROG.REP".
// A device that is not chosen is said, but does not stop the step.
#include <string>
#include <vector>

#include "main/session/DeviceSession.h"

namespace vorn {

struct SettingsDescription {
  bool imageLoaded = false;        // the ".usd" file was read
  std::vector<std::string> lines;  // of "DEVPROG.REP"; none when absent
};

class SettingsDescriptionStep {
 public:
  static constexpr const char* kFileName = "DEVPROG.REP";
  static constexpr const char* kNoDeviceText = "Прибор не выбран";
  static constexpr const char* kNoImageText = "Информация о настройке вычислителя отсутствует";
  static constexpr const char* kNoSettingsObjectText = "Для печати надо выбрать вычислитель";

  static SettingsDescription PrepareSettingsDescription(DeviceSession& session);
  // The settings object of the device kind holds a device's image.
  static bool HasSettingsObject(TVorn2s& acq);
  // ProgDir + "DEVPROG.REP".
  static std::string DescriptionPath(const TIniRecord& ini);
};

}  // namespace vorn
