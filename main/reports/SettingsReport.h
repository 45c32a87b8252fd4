#pragma once
// The device settings description "DEVPROG.REP": identification, general
// options and, channel by channel, the medium, every sensor and the orifice
// or flowmeter data, for the gas object and each medium variant. The lines
// are UTF-8 so that the text, .docx and .xlsx writers can share them; the
// file itself is code page 1251 with CR LF.
//
//   auto lines = BuildSettingsReport(device.Settings(), device.Kind());
//   SettingsReportStatus st = WriteSettingsReportFile(ini.ProgDir() + "DEVPROG.REP", lines);
#include <functional>
#include <string>
#include <vector>

#include "main/device/DevImage.h"
#include "main/device/DeviceKind.h"

namespace vorn {

inline constexpr const char* kSettingsReportName = "DEVPROG.REP";

// Lines the intervention history builder contributes; unset hooks add none.
struct SettingsReportHooks {
  // Its contract-values mode (the "Контрактные значения:" table).
  std::function<std::vector<std::string>()> contractValues;
  // Its channel mode for channel n (total volume and contract values).
  std::function<std::vector<std::string>(int channel)> channelMode;
};

// The description of `obj` by the generator of `kind`: Gas uses TDevObj,
// Heat TDevObjHeat, Liquid TDevObjFluid, Steam TDevObjSteam, Propane
// TDevObjC3H8. An object of another class than the kind names is described
// by the generator of its own class. Selects channels 1..4 in turn, so
// channel 4 is current afterwards; the conversion table store of the gas
// object takes the point counts it reads.
std::vector<std::string> BuildSettingsReport(DevImage& obj, DeviceKind kind,
                                             const SettingsReportHooks& hooks = {});

// The lines as file bytes: code page 1251, each line ended by CR LF.
std::string SettingsReportBytes(const std::vector<std::string>& lines);

enum class SettingsReportError {
  None,
  WriteFailed,  // the file could not be written; the old one stays
};

struct SettingsReportStatus {
  SettingsReportError code = SettingsReportError::None;
  std::string text;  // the system's reason, for the caller's own message
  bool ok() const { return code == SettingsReportError::None; }
};

// Replaces `path` whole with the lines (temporary file and rename).
SettingsReportStatus WriteSettingsReportFile(const std::string& path,
                                             const std::vector<std::string>& lines);

// Reads a description file back into UTF-8 lines (CR LF or LF); false when
// it cannot be read.
bool ReadSettingsReportFile(const std::string& path, std::vector<std::string>& lines);

}  // namespace vorn
