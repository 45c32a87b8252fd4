#pragma once
// The device workflows of Vorn2a, written once for the windows and the
// console tool: the settings record's port and link options, opening and
// closing the link, connecting (settings read), the download, registering
// the device read, the clock write, the link tests, choosing a registered
// device and deleting its archives. It owns the device snapshot of the last
// settings read or choice. Windows show what it leaves in the shared state
// (link fields, current device, snapshot); messages and questions go
// through the host's dialogs.
//
//   DeviceSession session(host, ini, fields, current, programDir);
//   DownloadOutcome out = session.Download(session.OptionsFromSettings(), request);
//   if (out.abort == AbortCode::None) ...
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/Host.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceRegistry.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/archive/DownloadOptions.h"
#include "main/archive/TVorn2s.h"
#include "main/link/DirectLink.h"
#include "main/link/HayesModemControl.h"
#include "main/link/LinkFields.h"
#include "main/link/LinkRoute.h"
#include "main/link/TransferReadTrace.h"
#include "main/reports/SettingsReport.h"
#include "main/session/SessionEvidence.h"
#include "main/session/SessionState.h"
#include "main/session/SessionStore.h"
#include "main/shell/TIniRecord.h"
#include "main/tavlo/TavloLink.h"

namespace vorn {

// A link type and dialling rules given on a command line instead of the
// settings record's.
struct LinkOverride {
  std::optional<LinkKind> type;  // RS232 cable, RS232M modem, RS485
  std::optional<bool> pulse;
  std::optional<int> connectWaitSeconds;
};

// What the caller does around a download; each step is optional.
struct DownloadSteps {
  // After the link was opened (or failed to). Returning false ends the
  // download before anything is read (the console tool ends when its port
  // cannot be used; the program goes on, the read reports the failure).
  std::function<bool(bool opened)> linkOpened;
  // After the archives were read, before the device is registered.
  std::function<void()> archivesRead;
  // After the device was registered, before a modem call is hung up.
  std::function<void()> registered;
};

struct DownloadOutcome {
  bool linkOpened = false;
  bool started = false;  // the archives were read (linkOpened let it go on)
  AbortCode abort = AbortCode::None;
  // Another workflow held the line: nothing was done.
  bool refused = false;
  // Canonical serial of the settings read; empty when it did not complete.
  std::string serial;
  // How registering the device went (NotRegistered when nothing was read).
  RegistryStatus registration = RegistryStatus::NotRegistered;
  // The central database's copy of the rows written ("store.url").
  StoreMirrorOutcome store;
  // What this download could not save (empty when every write reached the disk).
  std::vector<std::string> notSaved;
};

enum class ArchiveDeletion {
  Declined,   // "Нет" to the question
  Deleted,    // "Данные успешно удалены"
  Failed,     // "Данные не удалось удалить"
  FileInUse,  // a table could not be removed; the user is told to restart
};

class DeviceSession {
 public:
  // `programDir` (no trailing "/") holds ports.ini. The session keeps its
  // own state (the program's windows share it through the session).
  DeviceSession(Host& host, std::string programDir);
  // The settings record, link fields and current device are the caller's.
  DeviceSession(Host& host, TIniRecord& ini, LinkFields& fields, CurrentDevice& current,
                std::string programDir);

  Host& GetHost() { return host_; }
  // The cable link (its port, settings and modem) ...
  DirectLink& Link() { return link_; }
  // ... and the link every transfer goes through: the cable or the network
  // monitor, as the link kind says when it opens.
  LinkRoute& Service() { return route_; }
  HayesModemControl& Modem() { return modem_; }
  // The archive download: what the last one wrote and could not save.
  TVorn2s& Acquisition() { return acq_; }
  const TVorn2s& Acquisition() const { return acq_; }
  // The device as the last settings read found it, or as chosen from the
  // registry with its stored image.
  DeviceSnapshot& Snapshot() { return snapshot_; }
  const DeviceSnapshot& Snapshot() const { return snapshot_; }
  // The link of "RS485" / "RS232L" through a network monitor.
  TavloLink& Monitor() { return monitor_; }
  TIniRecord& Ini() { return ini_; }
  const TIniRecord& Ini() const { return ini_; }
  CurrentDevice& Current() { return current_; }
  const CurrentDevice& Current() const { return current_; }
  LinkFields& Fields() { return fields_; }
  // The date range the windows show and the reports start from.
  TNewDate& Dates() { return state_->dates; }
  // A user's range action not applied by a view yet.
  bool RangeChosen() const { return state_->rangeChosen; }
  void SetRangeChosen(bool chosen) { state_->rangeChosen = chosen; }
  const std::string& ProgramDir() const { return programDir_; }
  // Clock checks and settings copies of the transfers.
  SessionEvidence& Evidence() { return evidence_; }

  // A port and response timeout given on a command line instead of the
  // settings record's COM number and timeout.
  void SetPortOverride(std::string portName, std::optional<int> timeoutTicks = std::nullopt);
  // A link type given there also sets the link kind, as the program derives
  // it from the record's type at start.
  void SetLinkOverride(const LinkOverride& o);
  // The settings record as port options: link type, COM number (at least
  // 1), the response timeout (20 ticks when out of 1..1000).
  DirectPortSettings PortSettings() const;
  // Those options on the link, for its next opening; a transport the
  // caller installed stays. The modem dials as the record says (pulse or
  // tone, connect wait 40..150 s, else 60).
  void ApplyLinkSettings();
  // The connection window's number fields: the modem dials the number given
  // there when its box is ticked. Download and Connect use their request.
  void SetConnectionRequest(RegisterRequest* request) { request_ = request; }
  // The number stored for the chosen device (default: the current device's).
  void SetStoredPhone(std::function<std::string()> phone) { storedPhone_ = std::move(phone); }
  // Pulse or tone and the connect wait as the connection window shows them
  // (default: the settings record's). A command line's choice still wins.
  struct DialRules {
    bool pulse = false;
    int connectWaitSeconds = 60;
  };
  void SetDialRules(std::function<DialRules()> rules) { dialRules_ = std::move(rules); }
  std::string DialNumber() const;
  // The connection window's "Изменить" stored `telefon` for `serial`: the
  // current device follows when it is that one, so that the next dial or
  // link opening uses the new number or address.
  void StoredTelefonChanged(const std::string& serial, const std::string& telefon);
  // The RS-485 address rule (ApplyDeviceAddress) after an address changed:
  // address 0 selects "RS232L", another number "RS485" again.
  void ApplyDeviceAddress();
  // The settings record's download boxes, depth (59 when out of 1..60),
  // directories and modem choice; the missing-only box from "Vorn2a.options".
  DownloadOptions OptionsFromSettings() const;
  static constexpr const char* kMissingOnlyKey = "download.missingOnly";

  // What the intervention history builder adds to the settings description
  // written after every settings read.
  void SetSettingsReportHooks(SettingsReportHooks hooks) { reportHooks_ = std::move(hooks); }
  const SettingsReportHooks& ReportHooks() const { return reportHooks_; }

  // Sessions that download side by side (one per line of a polling run)
  // share one program directory: its registry and settings description are
  // written under this lock. None for a session of its own.
  void SetSharedWrites(std::mutex* lock) { sharedWrites_ = lock; }
  // One workflow on the line at a time: while one runs, the workflows below
  // return at once having done nothing (false, or a refused outcome).
  bool Busy() const { return busy_; }
  // The windows' side of every workflow: called with true before its first
  // byte (main window disabled, transfer window with its stop up) and with
  // false once it is over.
  void SetWorkflowView(std::function<void(bool running)> view) { workflowView_ = std::move(view); }

  // A new transfer on the settings of the record; true when connected.
  bool OpenLink();
  void CloseLink();
  // At the program's end: releases the monitors and ends our own Tavlo.
  void EndMonitor();

  // "Подключиться": the settings read, then the device is registered;
  // `settingsRead` runs between the two when the read completed.
  bool Connect(RegisterRequest& request, const std::function<void()>& settingsRead = {});
  // The settings read alone on the open link (the monitor's connect step),
  // with the settings record's options; true when it completed.
  bool ReadSettings();
  // The settings description written by the last completed settings read.
  const std::vector<std::string>& LastDescription() const { return lastDescription_; }
  // "Скачать": settings, parameter changes and every chosen archive of every
  // channel, then the device is registered. Over the modem, and in a
  // polling-list run, the call is hung up at the end.
  DownloadOutcome Download(const DownloadOptions& options, RegisterRequest& request,
                           const DownloadSteps& steps = {});
  // The device of the last settings read into the registry and made the
  // current one; the remembered serial follows it.
  RegistryStatus RegisterDevice(RegisterRequest& request);

  // Writes the computer's time into the device; true when acknowledged.
  bool WriteClock();
  // "Отключиться": ends the modem call.
  void HangUp();
  // "Запрограммировать": the modem cabled to the port answers after `rings`
  // rings; then hung up. True when the modem read the setting back.
  bool ProgramModem(int rings);
  // The connection window's link tests.
  void LinkTest1();
  void LinkTest2(const std::function<void(const std::string& caption)>& showCaption);

  // A user's correction of a registry row; the current device follows it
  // when it is that device. "Ошибка записи в список приборов" when the
  // registry could not be written (the row keeps its old values).
  RegistryStatus EditDevice(const RegistryRow& row, const RegistryEdit& edit);
  // A registry row as the current device with its saved settings image
  // (NoSettings when its ".usd" file was not found). The serial is
  // remembered.
  DeviceChoice SelectDevice(const RegistryRow& row);
  // Asks, then deletes the tables of the remembered device, its directory
  // when empty, its ".usd" and ".vc"; tells the user the outcome.
  ArchiveDeletion DeleteArchives();

 private:
  void BeginTransfer();
  void KeepChosenDevice();

  DeviceSession(Host& host, std::unique_ptr<SessionState> state, TIniRecord* ini,
                LinkFields* fields, CurrentDevice* current, std::string programDir);

  // First: the references below may point into it.
  std::unique_ptr<SessionState> state_;
  Host& host_;
  TIniRecord& ini_;
  LinkFields& fields_;
  CurrentDevice& current_;
  std::string programDir_;
  DirectLink link_;
  TransferReadTrace readTrace_;
  TavloLink monitor_;
  LinkRoute route_;
  DeviceSnapshot snapshot_;
  TVorn2s acq_;
  HayesModemControl modem_;
  RegisterRequest* request_ = nullptr;
  std::function<std::string()> storedPhone_;
  std::function<DialRules()> dialRules_;
  std::string portName_;
  std::optional<int> timeout_;
  LinkOverride linkOverride_;
  SettingsReportHooks reportHooks_;
  SessionEvidence evidence_;
  std::vector<std::string> lastDescription_;
  std::mutex* sharedWrites_ = nullptr;
  bool busy_ = false;
  std::function<void(bool)> workflowView_;
};

}  // namespace vorn
