#include "main/session/MonitorHooksFactory.h"

#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"
#include "main/shell/ConnectionForm.h"

namespace vorn {

MonitorHooks MonitorHooksFor(DeviceSession& session, std::function<std::string()> sharedFile) {
  MonitorHooks h;
  DeviceSession* s = &session;
  h.OpenLink = [s] { return s->OpenLink(); };
  h.ReadSettings = [s] {
    s->Acquisition().SetOptions(s->OptionsFromSettings());
    s->Acquisition().StartPoll();
    return s->Acquisition().Settings();
  };
  h.RequestCurrentValues = [s](int limitMs, CurrentValuesRecord& rec,
                               const CurrentValuesWait& wait) {
    return s->Link().RequestCurrentValues(limitMs, rec, wait);
  };
  h.Service = &session.Service();
  h.SharedFilePath = std::move(sharedFile);
  h.ConnectionType = [s] { return LinkTypeNumber(s->PortSettings().Type); };
  h.MediumOf = [s](int channel) -> char {
    TVorn2s& acq = s->Acquisition();
    DevImage* image = nullptr;
    switch (TVorn2s::ImageOfKind(acq.DeviceKind)) {
      case ImageKind::Heat:
        image = acq.DevObjHeat.get();
        break;
      case ImageKind::Fluid:
        image = acq.DevObjFluid.get();
        break;
      case ImageKind::Steam:
        image = acq.DevObjSteam.get();
        break;
      case ImageKind::C3H8:
        image = acq.DevObjC3H8.get();
        break;
      case ImageKind::Gas:
        image = acq.DevObj.get();
        break;
    }
    return image ? static_cast<char>(image->MediumOf(channel)) : ' ';
  };
  h.FlowUnit = [s] {
    return s->Acquisition().DevObj ? s->Acquisition().DevObj->FlowUnitText() : std::string();
  };
  h.StdFlowUnit = [s] {
    return s->Acquisition().DevObj ? s->Acquisition().DevObj->StdFlowUnitText() : std::string();
  };
  h.Kind = [s] { return s->Acquisition().DeviceKind; };
  h.DataDir = [s] { return s->Ini().DataDir(); };
  h.Serial = [s] {
    const std::string& serial = s->Acquisition().Serial;
    return serial.empty() ? s->Current().serial : serial;
  };
  return h;
}

DeviceChoice SelectDeviceBySerial(DeviceSession& session, const std::string& serial) {
  if (!IsValidSerial(serial)) return DeviceChoice::NotListed;
  RegistryRow chosen;
  chosen.serial = CanonicalSerial(serial);
  for (const RegistryRow& r : DeviceRegistry(session.GetHost(), session.Ini().DevDir()).List()) {
    if (CanonicalSerial(r.serial) == chosen.serial) chosen = r;
  }
  return session.SelectDevice(chosen);
}

}  // namespace vorn
