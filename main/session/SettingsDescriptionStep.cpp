#include "main/session/SettingsDescriptionStep.h"

#include "common/Bytes.h"
#include "main/archive/DeviceFiles.h"
#include "main/session/ReportRun.h"

namespace vorn {

bool SettingsDescriptionStep::HasSettingsObject(TVorn2s& acq) {
  return IsValidSerial(acq.KindObject().SerialNumber());
}

std::string SettingsDescriptionStep::DescriptionPath(const TIniRecord& ini) {
  std::string dir = ini.ProgDir();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + kFileName;
}

SettingsDescription SettingsDescriptionStep::PrepareSettingsDescription(DeviceSession& session) {
  SettingsDescription out;
  Host& host = session.GetHost();
  CurrentDevice& current = session.Current();
  TVorn2s& acq = session.Acquisition();
  const std::string devDir = session.Ini().DevDir();
  if (!current.selected) host.dialogs.ShowMessageBox(kNoDeviceText);

  const std::string& serial = current.serial;
  const bool named = IsValidSerial(serial);
  const DeviceKind kind = acq.DeviceKind;
  VolumeRecord vc;
  if (named && kind == DeviceKind::Gas && ReadVc(VcPath(devDir, serial), vc).ok()) {
    for (int n = 1; n <= 4; ++n) {
      uint8_t bytes[4];
      PutF32(bytes, vc.VcTotal[n - 1]);
      acq.DevObj->SetVcTotal(n, bytes);
    }
    // A date no calendar holds leaves the limit as it was.
    if (vc.LatestDate > 0 && vc.LatestDate < 2958466) current.LatestDate = vc.LatestDate;
  }

  SettingsImage image{};
  if (!named || !ReadUsd(UsdPath(devDir, serial), image).ok()) {
    host.dialogs.ShowMessageBox(serial.empty()
                                    ? std::string(kNoImageText)
                                    : std::string(kNoImageText) + " (номер:" + serial + ")");
    return out;
  }
  out.imageLoaded = true;
  acq.KindImage() = image;
  // An object that already holds a device's image keeps it: choosing the
  // device has put that device's image there.
  if (!HasSettingsObject(acq)) acq.KindObject().LoadImage(image);

  // The settings description writer goes here: it writes the description of
  // acq's settings object to DescriptionPath(ini) before the file is read.

  out.lines = ReportRun::ReadDescriptionFile(DescriptionPath(session.Ini()));
  return out;
}

}  // namespace vorn
