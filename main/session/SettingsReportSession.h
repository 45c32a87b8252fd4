#pragma once
// The settings description of the device the program works with: written
// after every settings read, and from the stored ".usd" for the main
// window's "Настройка прибора" and "Печать" commands and the console tool.
//
//   SettingsDescription d = DescribeStoredSettings(device, current, ini, host.dialogs, true);
//   if (d.outcome == SettingsDescriptionOutcome::Written) viewer.Show(d.lines);
#include <string>
#include <vector>

#include "common/UserDialogs.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/reports/SettingsReport.h"
#include "main/shell/TIniRecord.h"

namespace vorn {

// `ProgDir` + "DEVPROG.REP".
std::string SettingsReportPath(const TIniRecord& ini);

// Describes the device's settings object into `path`; the lines written
// come back in `lines` when given.
SettingsReportStatus WriteAcquisitionSettingsReport(DeviceSnapshot& device, const std::string& path,
                                                    const SettingsReportHooks& hooks = {},
                                                    std::vector<std::string>* lines = nullptr);

// The intervention history's two blocks of the description (contract
// values, and a channel's total volume with its contract values), read from
// the device's parameter-change table when the hooks are called.
// Its messages go to `dialogs` when given.
SettingsReportHooks SettingsHistoryHooks(DeviceSnapshot& device, const CurrentDevice& current,
                                         const TIniRecord& ini, UserDialogs* dialogs = nullptr);

// The settings object holds a device's image (an unfilled one has no valid
// serial).
bool HasSettingsObject(const DeviceSnapshot& device);

enum class SettingsDescriptionOutcome {
  NoDevice,     // "Прибор не выбран"
  NoSettings,   // no ".usd" for the serial
  WriteFailed,  // the description could not be written
  Written,
};

struct SettingsDescription {
  SettingsDescriptionOutcome outcome = SettingsDescriptionOutcome::NoDevice;
  std::string path;                // of the description file
  std::vector<std::string> lines;  // what was written
};

// The steps of "Настройка прибора" up to the viewer: with `requireDevice`
// a device must be chosen; the ".vc" of a gas device gives the totals and
// `LatestDate`; the ".usd" goes into the device's settings object while
// that holds no image yet; the
// description is written. Tells the user what went wrong. "Печать" passes
// false: a missing device does not stop it.
SettingsDescription DescribeStoredSettings(DeviceSnapshot& device, CurrentDevice& current,
                                           const TIniRecord& ini, UserDialogs& dialogs,
                                           bool requireDevice,
                                           const SettingsReportHooks& hooks = {});

}  // namespace vorn
