/*
 * Checks a serial and selects its device in the link's session. Success is an empty result;
 * otherwise the result carries an error kind with a message.
 */
#include "cli/OpenDevice.h"

#include <filesystem>

#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"

namespace vorn::cli {

std::string SerialProblem(const std::string& serial) {
  return IsValidSerial(serial) ? "" : "the serial is 1 to 10 digits: " + serial;
}

OpenedDevice OpenDevice(CliLink& link, const std::string& serial) {
  if (std::string bad = SerialProblem(serial); !bad.empty()) {
    return {DeviceOpenError::BadSerial, std::move(bad)};
  }
  DeviceSession& s = link.Session();
  const std::optional<RegistryRow> row =
      DeviceRegistry(link.GetHost(), s.Ini().DevDir()).FindBySerial(serial);
  RegistryRow chosen;
  chosen.serial = CanonicalSerial(serial);
  // A device known nowhere is said once, without the session's own note
  // about its missing settings.
  std::error_code ec;
  // With the error_code overload a failing check does not throw; it counts as no saved image.
  const bool imageSaved = std::filesystem::exists(UsdPath(s.Ini().DevDir(), chosen.serial), ec);
  // A registry row is preferred. With only a saved image, a row holding just the canonical serial
  // is selected.
  if ((row || imageSaved) && s.SelectDevice(row.value_or(chosen)) == DeviceChoice::Loaded)
    return {};
  if (!row) {
    return {DeviceOpenError::NotRegistered,
            "device " + chosen.serial + " is not in the registry (download it once)"};
  }
  // Reached when the device is registered but did not load.
  return {DeviceOpenError::NoSettings,
          "Информация о настройке вычислителя отсутствует (номер:" + chosen.serial + ")"};
}

}  // namespace vorn::cli
