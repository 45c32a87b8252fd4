#pragma once
// What the connection window's buttons do, apart from the window: the COM
// bindings (ports.ini) and the missing-only box ("Vorn2a.options") that
// "Применить" stores, the link changes it makes, and the RS-485 address
// rule of "Установить адрес". Failures are told through the host's dialogs.
//
//   ConnectionSettings settings(session);
//   if (settings.StoreBindings(edited) && settings.StoreMissingOnly(box)) settings.Apply(form,
//   pending);
#include <functional>
#include <map>
#include <string>

#include "main/link/LinkFields.h"
#include "main/link/LinkKind.h"
#include "main/session/DeviceSession.h"
#include "main/shell/ConnectionForm.h"

namespace vorn {

enum class AddressOutcome {
  Set,         // the address (or the link kind's own) went to the link
  NotANumber,  // "Ошибка24: Неправильный адрес прибора"
  Refused,     // the network monitor refused it: "Неверный адрес"
};

class ConnectionSettings {
 public:
  explicit ConnectionSettings(DeviceSession& session);

  // The bindings of ports.ini as last read or stored.
  const std::map<int, std::string>& StoredBindings() const { return stored_; }
  // Reads ports.ini again (an unreadable file binds nothing).
  void ReloadBindings();
  // Every binding must name a port; ports.ini is written only when they
  // changed. False, with the user told why, when nothing was stored.
  bool StoreBindings(const std::map<int, std::string>& bindings);

  // "Докачивать только недостающие" as stored beside the settings record.
  bool MissingOnly() const;
  // False, with the user told why, when the file could not be written.
  bool StoreMissingOnly(bool on);

  // The window's fields into the settings record and the link: the links
  // the change leaves close under their own kind, the new one opens; the
  // link takes the record's port settings. Returns the link kind now in use.
  LinkKind Apply(const ConnectionForm& form, LinkKind pendingKind);

  // "Установить адрес" with `text` (empty: the link keeps its address). On
  // RS-485 a number becomes the device address, stored in the record; 0
  // sends the link to the local monitor ("RS232L"). A monitor link then
  // hands the address to the monitor through `monitorAddress`.
  AddressOutcome SetAddress(const std::string& text,
                            const std::function<bool(LinkKind, int)>& monitorAddress);

 private:
  DeviceSession& session_;
  std::map<int, std::string> stored_;
};

}  // namespace vorn
