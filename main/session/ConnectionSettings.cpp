/*
 * Carries out the connection window's actions for a DeviceSession. It keeps the ports.ini bindings
 * as last read or stored, so an unchanged set is not written again. It reads and writes the
 * missing-only flag in the extra options file on every call, applies the form to the settings
 * record and the link, and applies the RS-485 address rule. Each failure is shown through the
 * host's dialogs before false or a failing outcome is returned.
 */
#include "main/session/ConnectionSettings.h"

#include <climits>

#include "common/serial/PortNames.h"
#include "main/shell/ExtraSettings.h"

namespace vorn {

ConnectionSettings::ConnectionSettings(DeviceSession& session) : session_(session) {
  // The file is read at once, so StoredBindings is correct before the first store.
  ReloadBindings();
}

void ConnectionSettings::ReloadBindings() { stored_ = ReadPortBindings(session_.ProgramDir()); }

bool ConnectionSettings::StoreBindings(const std::map<int, std::string>& bindings) {
  UserDialogs& dialogs = session_.GetHost().dialogs;
  // Every binding is checked before anything is written; the map's key order decides which invalid
  // one is reported.
  for (const auto& [n, text] : bindings) {
    if (!IsPortBinding(text)) {
      dialogs.ShowMessageBox("Неверное устройство порта COM" + std::to_string(n) + ": " + text);
      return false;
    }
  }
  // The comparison is with the copy in memory, not the file, so an unchanged set returns true
  // without writing even when the file has since gone.
  if (bindings == stored_) return true;
  std::string error;
  if (!WritePortBindings(session_.ProgramDir(), bindings, &error)) {
    dialogs.ShowMessageBox("Ошибка записи файла ports.ini: " + error);
    return false;
  }
  stored_ = bindings;
  return true;
}

bool ConnectionSettings::MissingOnly() const {
  ExtraSettings extra;
  // The file is read again on each call; a missing file or key reads as false.
  extra.Load(ExtraSettings::PathIn(session_.ProgramDir()));
  return extra.GetBool(DeviceSession::kMissingOnlyKey, false);
}

bool ConnectionSettings::StoreMissingOnly(bool on) {
  const std::string path = ExtraSettings::PathIn(session_.ProgramDir());
  ExtraSettings extra;
  extra.Load(path);
  // An unchanged value skips the write and counts as success.
  if (extra.GetBool(DeviceSession::kMissingOnlyKey, false) == on) return true;
  extra.SetBool(DeviceSession::kMissingOnlyKey, on);
  std::string error;
  if (!extra.Save(path, &error)) {
    session_.GetHost().dialogs.ShowMessageBox("Ошибка записи файла " +
                                              std::string(ExtraSettings::kFileName) + ": " + error);
    return false;
  }
  return true;
}

LinkKind ConnectionSettings::Apply(const ConnectionForm& form, LinkKind pendingKind) {
  // `kind` refers to the session's link field, so ApplyTo can change it and the loop below can
  // switch it temporarily.
  LinkKind& kind = session_.Fields().LinkKind;
  const ConnectionApply a = form.ApplyTo(session_.Ini(), kind, pendingKind);
  if (a.linkStepsDone && (!a.close.empty() || a.open)) {
    EventPump& pump = session_.GetHost().pump;
    // Pending window events run before the old links close and again before the link is
    // reconfigured.
    pump.ProcessMessages();
    for (const LinkKind k : a.close) {
      // The old link goes down under its own kind and port settings.
      const LinkKind applied = kind;
      kind = k;
      session_.Service().CloseLink();
      kind = applied;
    }
    pump.ProcessMessages();
    // The new port settings go on before OpenLink, so the new link opens with them.
    session_.ApplyLinkSettings();
    if (a.open) session_.Service().OpenLink();
  }
  // This runs on every path, so the link takes the record's settings even when no link was closed
  // or opened.
  session_.ApplyLinkSettings();
  return kind;
}

AddressOutcome ConnectionSettings::SetAddress(
    const std::string& text, const std::function<bool(LinkKind, int)>& monitorAddress) {
  LinkFields& fields = session_.Fields();
  AddressOutcome outcome = AddressOutcome::Set;
  if (!text.empty() && fields.LinkKind == LinkKind::RS485) {
    const auto a = WholeNumber(text);
    // The parsed value is range-checked before it is narrowed; "99999999999" exceeds INT_MAX and
    // gives NotANumber with the address unchanged.
    if (!a || *a < INT_MIN || *a > INT_MAX) {
      session_.GetHost().dialogs.ShowMessageBox("Ошибка24: Неправильный адрес прибора");
      return AddressOutcome::NotANumber;
    }
    fields.DeviceAddress = static_cast<int>(*a);
    session_.Ini().SetRS485Address(fields.DeviceAddress);
    fields.LinkKind = fields.DeviceAddress == 0 ? LinkKind::RS232L : LinkKind::RS485;
  }
  // On a monitor kind, a missing callback counts as a refusal. A refused address on RS-485 has
  // already been stored in the field and the record.
  if (IsMonitorKind(fields.LinkKind) &&
      !(monitorAddress && monitorAddress(fields.LinkKind, fields.DeviceAddress))) {
    session_.GetHost().dialogs.ShowMessageBox("Неверный адрес");
    outcome = AddressOutcome::Refused;
  }
  return outcome;
}

}  // namespace vorn
