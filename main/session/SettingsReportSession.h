#pragma once
// The settings description of the device the program works with: written
// after every settings read, and from the stored ".usd" for the main
// window's "Настройка прибора" and "Печать" commands and the console tool.
//
//   SettingsDescription d = DescribeStoredSettings(acq, current, ini, host.dialogs, true);
//   if (d.outcome == SettingsDescriptionOutcome::Written) viewer.Show(d.lines);
#include <string>
#include <vector>

#include "common/UserDialogs.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/TVorn2s.h"
#include "main/reports/SettingsReport.h"
#include "main/shell/TIniRecord.h"

namespace vorn {

// `ProgDir` + "DEVPROG.REP".
std::string SettingsReportPath(const TIniRecord& ini);

// Describes the settings object of the acquisition's device kind into
// `path`; the lines written come back in `lines` when given.
SettingsReportStatus WriteAcquisitionSettingsReport(TVorn2s& acq, const std::string& path,
                                                    const SettingsReportHooks& hooks = {},
                                                    std::vector<std::string>* lines = nullptr);

// The intervention history's two blocks of the description (contract
// values, and a channel's total volume with its contract values), read from
// the device's parameter-change table when the hooks are called.
// Its messages go to `dialogs` when given.
SettingsReportHooks SettingsHistoryHooks(TVorn2s& acq, const CurrentDevice& current,
                                         const TIniRecord& ini, UserDialogs* dialogs = nullptr);

// The settings object of the device kind holds a device's image (the
// objects always exist; an unfilled one has no valid serial).
bool HasSettingsObject(TVorn2s& acq);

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
// `LatestDate`; the ".usd" goes into the raw image of the device kind (and
// into its settings object while that holds no image yet); the
// description is written. Tells the user what went wrong. "Печать" passes
// false: a missing device does not stop it.
SettingsDescription DescribeStoredSettings(TVorn2s& acq, CurrentDevice& current,
                                           const TIniRecord& ini, UserDialogs& dialogs,
                                           bool requireDevice,
                                           const SettingsReportHooks& hooks = {});

}  // namespace vorn
