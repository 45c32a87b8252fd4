/*
 * Builds the live monitor's hooks over one device session and makes a registered device current by
 * its serial.
 */
#include "main/session/MonitorHooksFactory.h"

#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"

namespace vorn {

MonitorHooks MonitorHooksFor(DeviceSession& session, std::function<std::string()> sharedFile) {
  MonitorHooks h;
  DeviceSession* s = &session;
  // Every hook captures the session by pointer, so the session must outlive the returned hooks.
  h.OpenLink = [s] { return s->OpenLink(); };
  h.ReadSettings = [s] { return s->ReadSettings(); };
  // The link is fetched from the session at each call, so the request goes to whatever link the
  // session holds at that moment.
  h.RequestCurrentValues = [s](int limitMs, CurrentValuesRecord& rec,
                               const CurrentValuesWait& wait) {
    return s->Link().RequestCurrentValues(limitMs, rec, wait);
  };
  h.Service = &session.Service();
  h.SharedFilePath = std::move(sharedFile);
  h.ConnectionType = [s] { return s->PortSettings().Type; };
  h.Device = &session.Snapshot();
  h.Current = &session.Current();
  h.DataDir = [s] { return s->Ini().DataDir(); };
  return h;
}

DeviceChoice SelectDeviceBySerial(DeviceSession& session, const std::string& serial) {
  // An invalid serial is refused before the registry is read.
  if (!IsValidSerial(serial)) return DeviceChoice::NotListed;
  RegistryRow chosen;
  chosen.serial = CanonicalSerial(serial);
  for (const RegistryRow& r : DeviceRegistry(session.GetHost(), session.Ini().DevDir()).List()) {
    // Later matches overwrite earlier ones, so the last row with that canonical serial wins; with
    // no match only the serial is set.
    if (CanonicalSerial(r.serial) == chosen.serial) chosen = r;
  }
  return session.SelectDevice(chosen);
}

}  // namespace vorn
