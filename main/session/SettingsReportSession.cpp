/*
 * Builds and writes the settings description file under ProgDir. DescribeStoredSettings runs the
 * stored-settings steps in order: it checks the device choice, takes the ".vc" totals and
 * LatestDate for a gas device, reads the ".usd", loads it only into a settings object that still
 * holds the cleared image, sets StartText and then writes through WriteAcquisitionSettingsReport.
 * That function builds the lines with BuildSettingsReport, whose history blocks come from the
 * hooks SettingsHistoryHooks makes. Each failing step shows one message and returns its outcome at
 * once; `path` is filled before any check.
 */
#include "main/session/SettingsReportSession.h"

#include <filesystem>
#include <system_error>

#include "common/Bytes.h"
#include "common/Utf8Text.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/DeviceIdentity.h"
#include "main/reports/SettingsHistory.h"

namespace vorn {

namespace fs = std::filesystem;

std::string SettingsReportPath(const TIniRecord& ini) {
  // Joining with fs::path puts exactly one separator between ProgDir and the name, whether or not
  // ProgDir ends in one.
  return (fs::path(ini.ProgDir()) / kSettingsReportName).string();
}

SettingsReportStatus WriteAcquisitionSettingsReport(DeviceSnapshot& device, const std::string& path,
                                                    const SettingsReportHooks& hooks,
                                                    std::vector<std::string>* lines) {
  std::vector<std::string> built = BuildSettingsReport(device.Settings(), device.Kind(), hooks);
  SettingsReportStatus st = WriteSettingsReportFile(path, built);
  // The lines come back even when the write failed; DescribeStoredSettings clears them itself in
  // that case.
  if (lines != nullptr) *lines = std::move(built);
  return st;
}

SettingsReportHooks SettingsHistoryHooks(DeviceSnapshot& device, const CurrentDevice& current,
                                         const TIniRecord& ini, UserDialogs* dialogs) {
  std::function<void(const std::string&)> message;
  if (dialogs) message = [dialogs](const std::string& m) { dialogs->ShowMessageBox(m); };
  // The source lambda holds device, current and ini by reference, so the hooks must not outlive
  // them. It rebuilds the source on each call, so a report sees the totals and date as they are at
  // that moment.
  return vorn::SettingsHistoryHooks(
      [&device, &current, &ini] {
        SettingsHistorySource s;
        s.image = &device.Settings();
        s.startText = current.start;
        // A serial that is not valid leaves paramTable at its default, so no table path is built
        // from it.
        if (DeviceIdentity::IsValidSerial(current.serial)) {
          s.paramTable =
              ParamTablePath(DeviceTableDir(ini.DataDir(), current.serial), current.serial);
        }
        if (device.Kind() == DeviceKind::Gas) {
          // Channels 1..4 go into vcTotal[0..3].
          for (int n = 1; n <= 4; ++n)
            s.vcTotal[static_cast<size_t>(n - 1)] = device.VcTotalValue(n);
          s.volumeDate = current.LatestDate;
        }
        return s;
      },
      std::move(message));
}

bool HasSettingsObject(const DeviceSnapshot& device) {
  return DeviceIdentity::IsValidSerial(device.Settings().SerialNumber());
}

namespace {

// A settings object nobody has filled still holds the cleared image.
bool HoldsNoImage(DevImage& obj) {
  // All three must hold; an object with any used channel or a real name or serial counts as
  // filled.
  return obj.AllChannelsUnused() && obj.DeviceName() == "Нет данных" &&
         obj.SerialNumber() == "Нет данных";
}

// Every kind but Gas, so the ".vc" step below runs only for gas devices.
bool IsVariantKind(DeviceKind kind) { return kind != DeviceKind::Gas; }

}  // namespace

SettingsDescription DescribeStoredSettings(DeviceSnapshot& device, CurrentDevice& current,
                                           const TIniRecord& ini, UserDialogs& dialogs,
                                           bool requireDevice, const SettingsReportHooks& hooks) {
  SettingsDescription out;
  out.path = SettingsReportPath(ini);
  // "Печать" goes on without a chosen device, but a device it cannot even
  // name has nothing to describe.
  if (!current.selected && (requireDevice || current.serial.empty())) {
    dialogs.ShowMessageBox("Прибор не выбран");
    out.outcome = SettingsDescriptionOutcome::NoDevice;
    return out;
  }
  const std::string serial = current.serial;
  const bool usable = DeviceIdentity::IsValidSerial(serial);
  std::error_code ec;
  // The error_code form makes an unreadable directory count as no file instead of throwing.
  if (usable && !IsVariantKind(device.Kind()) && fs::exists(VcPath(ini.DevDir(), serial), ec)) {
    VolumeRecord vc;
    if (ReadVc(VcPath(ini.DevDir(), serial), vc).ok()) {
      device.SetVcTotals(vc);
      // A date no calendar holds leaves the limit as it was.
      if (vc.LatestDate > 0 && vc.LatestDate < 2958466) current.LatestDate = vc.LatestDate;
    }
  }
  SettingsImage image{};
  // A serial that is not valid skips the read; a non-empty one is still named in the message, so
  // the user sees which number had nothing.
  if (!usable || !ReadUsd(UsdPath(ini.DevDir(), serial), image).ok()) {
    dialogs.ShowMessageBox(
        serial.empty() ? "Информация о настройке вычислителя отсутствует"
                       : "Информация о настройке вычислителя отсутствует (номер:" + serial + ")");
    out.outcome = SettingsDescriptionOutcome::NoSettings;
    return out;
  }
  DevImage& obj = device.Settings();
  // A filled object, for example one from a settings read, keeps its own image and the file's
  // image is dropped. StartText below is taken from whichever image the object holds.
  if (HoldsNoImage(obj)) obj.LoadImage(image);
  device.StartText = Utf8Prefix(DeviceIdentity::StartText(obj, device.Kind()), 20);
  SettingsReportStatus st = WriteAcquisitionSettingsReport(device, out.path, hooks, &out.lines);
  if (!st.ok()) {
    dialogs.ShowMessageBox("Не удалось записать описание настройки " + st.text);
    out.outcome = SettingsDescriptionOutcome::WriteFailed;
    // Lines are cleared so a caller never shows a description that is not on disk.
    out.lines.clear();
    return out;
  }
  out.outcome = SettingsDescriptionOutcome::Written;
  return out;
}

}  // namespace vorn
