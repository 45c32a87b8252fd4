/*
 * Makes a registered device the session's current one for report and export commands. It checks
 * the serial's form, finds the device in the registry of the session's device folder, then loads
 * it with SelectDevice. It returns an empty string on success, otherwise the reason.
 */
#include "cli/CmdReportDevice.h"

#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"

namespace vorn::cli {

std::string SelectReportDevice(CliLink& link, const std::string& serial) {
  if (!IsValidSerial(serial)) return "the serial is 1 to 10 digits: " + serial;
  DeviceSession& s = link.Session();
  DeviceRegistry registry(link.GetHost(), s.Ini().DevDir());
  const std::optional<RegistryRow> row = registry.FindBySerial(serial);
  if (!row) return "device " + serial + " is not in the registry";
  if (s.SelectDevice(*row) != DeviceChoice::Loaded) {
    return "Информация о настройке вычислителя отсутствует (номер:" + CanonicalSerial(serial) + ")";
  }
  return "";
}

}  // namespace vorn::cli
