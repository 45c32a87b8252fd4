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
  return (fs::path(ini.ProgDir()) / kSettingsReportName).string();
}

SettingsReportStatus WriteAcquisitionSettingsReport(TVorn2s& acq, const std::string& path,
                                                    const SettingsReportHooks& hooks,
                                                    std::vector<std::string>* lines) {
  std::vector<std::string> built = BuildSettingsReport(acq.KindObject(), acq.DeviceKind, hooks);
  SettingsReportStatus st = WriteSettingsReportFile(path, built);
  if (lines != nullptr) *lines = std::move(built);
  return st;
}

SettingsReportHooks SettingsHistoryHooks(TVorn2s& acq, const CurrentDevice& current,
                                         const TIniRecord& ini, UserDialogs* dialogs) {
  std::function<void(const std::string&)> message;
  if (dialogs) message = [dialogs](const std::string& m) { dialogs->ShowMessageBox(m); };
  return vorn::SettingsHistoryHooks(
      [&acq, &current, &ini] {
        SettingsHistorySource s;
        s.image = &acq.KindObject();
        s.startText = current.start;
        if (DeviceIdentity::IsValidSerial(current.serial)) {
          s.paramTable =
              ParamTablePath(DeviceTableDir(ini.DataDir(), current.serial), current.serial);
        }
        if (acq.DevObj && acq.DeviceKind == DeviceKind::Gas) {
          for (int n = 1; n <= 4; ++n)
            s.vcTotal[static_cast<size_t>(n - 1)] = acq.DevObj->VcTotalValue(n);
          s.volumeDate = current.LatestDate;
        }
        return s;
      },
      std::move(message));
}

bool HasSettingsObject(TVorn2s& acq) {
  return DeviceIdentity::IsValidSerial(acq.KindObject().SerialNumber());
}

namespace {

// A settings object nobody has filled still holds the cleared image.
bool HoldsNoImage(DevImage& obj) {
  return obj.AllChannelsUnused() && obj.DeviceName() == "Нет данных" &&
         obj.SerialNumber() == "Нет данных";
}

bool IsVariantKind(DeviceKind kind) { return kind != DeviceKind::Gas; }

}  // namespace

SettingsDescription DescribeStoredSettings(TVorn2s& acq, CurrentDevice& current,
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
  if (usable && !IsVariantKind(acq.DeviceKind) && fs::exists(VcPath(ini.DevDir(), serial), ec)) {
    VolumeRecord vc;
    if (ReadVc(VcPath(ini.DevDir(), serial), vc).ok()) {
      for (int n = 1; n <= 4; ++n) {
        uint8_t bytes[4];
        PutF32(bytes, vc.VcTotal[static_cast<size_t>(n - 1)]);
        acq.DevObj->SetVcTotal(n, bytes);
      }
      // A date no calendar holds leaves the limit as it was.
      if (vc.LatestDate > 0 && vc.LatestDate < 2958466) current.LatestDate = vc.LatestDate;
    }
  }
  SettingsImage image{};
  if (!usable || !ReadUsd(UsdPath(ini.DevDir(), serial), image).ok()) {
    dialogs.ShowMessageBox(
        serial.empty() ? "Информация о настройке вычислителя отсутствует"
                       : "Информация о настройке вычислителя отсутствует (номер:" + serial + ")");
    out.outcome = SettingsDescriptionOutcome::NoSettings;
    return out;
  }
  acq.KindImage() = image;
  DevImage& obj = acq.KindObject();
  if (HoldsNoImage(obj)) obj.LoadImage(image);
  acq.StartText = Utf8Prefix(DeviceIdentity::StartText(obj, acq.DeviceKind), 20);
  SettingsReportStatus st = WriteAcquisitionSettingsReport(acq, out.path, hooks, &out.lines);
  if (!st.ok()) {
    dialogs.ShowMessageBox("Не удалось записать описание настройки " + st.text);
    out.outcome = SettingsDescriptionOutcome::WriteFailed;
    out.lines.clear();
    return out;
  }
  out.outcome = SettingsDescriptionOutcome::Written;
  return out;
}

}  // namespace vorn
