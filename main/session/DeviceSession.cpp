#include "main/session/DeviceSession.h"

#include <cctype>
#include <filesystem>

#include "common/Utf8Text.h"
#include "main/archive/ArchiveSchedule.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/ClockStamp.h"
#include "main/device/ImageLayout.h"
#include "main/link/LinkCheck.h"
#include "main/session/LineWorkflow.h"
#include "main/session/SettingsReportSession.h"
#include "main/shell/ConnectionForm.h"
#include "main/shell/ExtraSettings.h"
#include "main/store/StorePending.h"

namespace vorn {

namespace fs = std::filesystem;

DeviceSession::DeviceSession(Host& host, std::string programDir)
    : DeviceSession(host, std::make_unique<SessionState>(), nullptr, nullptr, nullptr,
                    std::move(programDir)) {}

DeviceSession::DeviceSession(Host& host, TIniRecord& ini, LinkFields& fields,
                             CurrentDevice& current, std::string programDir)
    : DeviceSession(host, std::make_unique<SessionState>(), &ini, &fields, &current,
                    std::move(programDir)) {}

DeviceSession::DeviceSession(Host& host, std::unique_ptr<SessionState> state, TIniRecord* ini,
                             LinkFields* fields, CurrentDevice* current, std::string programDir)
    : state_(std::move(state)),
      host_(host),
      ini_(ini ? *ini : state_->ini),
      fields_(fields ? *fields : state_->fields),
      current_(current ? *current : state_->current),
      programDir_(std::move(programDir)),
      link_(host, fields_),
      readTrace_(link_.Trace()),
      monitor_(host, fields_),
      route_(host, fields_, link_, &monitor_),
      acq_(host, route_, fields_, current_, snapshot_),
      modem_(host, fields_),
      evidence_(host) {
  evidence_.SetSettings(EvidenceSettings::Load(programDir_));
  link_.SetModemControl(&modem_);
  link_.SetReadObserver(&readTrace_);
  // A polling entry's address while the run polls it; else the connection
  // window's entered address when its box is ticked, else the one stored for
  // the chosen device.
  monitor_.SetAddressSource([this] {
    if (fields_.BatchPolling && fields_.PollingAddress > 0) {
      return std::to_string(fields_.PollingAddress);
    }
    return request_ && request_->useAddress ? request_->address : current_.phoneOrAddress;
  });
  acq_.ClockRead = [this](TDateTime device) { evidence_.ClockRead(device); };
  acq_.HandshakeSerial = [this] { return link_.CurrentDeviceNumber; };
  acq_.RequestCurrentValues = [this](int limitMs, CurrentValuesRecord& rec,
                                     const CurrentValuesWait& wait) {
    return link_.RequestCurrentValues(limitMs, rec, wait);
  };
  reportHooks_ = SettingsHistoryHooks(snapshot_, current_, ini_, &host_.dialogs);
  // Every completed settings read leaves "DEVPROG.REP" of the device behind.
  // A description that cannot be written is told but does not stop the
  // download: the archives matter more than their description.
  acq_.WriteSettingsReport = [this](TVorn2s& acq) {
    evidence_.SettingsRead(snapshot_, acq.Options());
    std::unique_lock<std::mutex> shared;
    if (sharedWrites_) shared = std::unique_lock<std::mutex>(*sharedWrites_);
    const SettingsReportStatus st = WriteAcquisitionSettingsReport(
        snapshot_, SettingsReportPath(ini_), reportHooks_, &lastDescription_);
    if (shared) shared.unlock();
    if (st.ok()) return;
    const std::string text =
        "Ошибка 23:Исключение в процедуре Tvorn2s.Settings(Report: TMemo) " + st.text;
    acq.AddNotSaved(text);
    host_.view.AddLine(TransferList::EventLog, text);
    host_.dialogs.ShowMessageBox(text, 10);
  };
}

void DeviceSession::SetPortOverride(std::string portName, std::optional<int> timeoutTicks) {
  portName_ = std::move(portName);
  timeout_ = timeoutTicks;
}

void DeviceSession::SetLinkOverride(const LinkOverride& o) {
  linkOverride_ = o;
  if (o.type) fields_.LinkKind = OpenedAs(*o.type);
}

DirectPortSettings DeviceSession::PortSettings() const {
  DirectPortSettings s = link_.PortSettings();
  // The modem flag chooses the modem, as the connection window shows it.
  s.Type = linkOverride_.type.value_or(ini_.ModemLink() ? LinkKind::RS232M
                                                        : PendingKindOf(ini_.LinkType()));
  s.ComPortNo = ini_.ComPortNo() < 1 ? 1 : ini_.ComPortNo();
  s.PortName = portName_;
  s.ProgramDir = programDir_;
  const int timeout = timeout_ ? *timeout_ : ini_.ResponseTimeout();
  s.ResponseTimeout = (timeout >= 1 && timeout <= 1000) ? timeout : 20;
  return s;
}

void DeviceSession::ApplyLinkSettings() {
  link_.SetPortSettings(PortSettings());
  DialSettings d;
  const DialRules shown =
      dialRules_ ? dialRules_() : DialRules{ini_.PulseDial(), int(ini_.ModemWaitTime())};
  d.pulse = linkOverride_.pulse.value_or(shown.pulse);
  const int wait = linkOverride_.connectWaitSeconds.value_or(shown.connectWaitSeconds);
  d.connectWaitSeconds = (wait >= 40 && wait <= 150) ? wait : 60;
  d.phone = [this] { return DialNumber(); };
  modem_.SetDialSettings(std::move(d));
}

std::string DeviceSession::DialNumber() const {
  if (request_ && request_->usePhone) return std::string(TrimSpaces(request_->phone));
  return std::string(TrimSpaces(storedPhone_ ? storedPhone_() : current_.phoneOrAddress));
}

void DeviceSession::StoredTelefonChanged(const std::string& serial, const std::string& telefon) {
  if (current_.selected && !current_.serial.empty() && CanonicalSerial(serial) == current_.serial) {
    current_.phoneOrAddress = telefon;
  }
}

void DeviceSession::ApplyDeviceAddress() {
  // A link sent to "RS232L" by address 0 goes back to "RS485" when a new
  // address is a number other than 0; the rule acts on "RS485" alone.
  const bool wasLocal = fields_.LinkKind == LinkKind::RS232L;
  if (wasLocal) fields_.LinkKind = LinkKind::RS485;
  if (!monitor_.ApplyDeviceAddress() && wasLocal) fields_.LinkKind = LinkKind::RS232L;
}

DownloadOptions DeviceSession::OptionsFromSettings() const {
  DownloadOptions o;
  o.dataDir = ini_.DataDir();
  o.devDir = ini_.DevDir();
  o.progDir = ini_.ProgDir();
  o.depth = ArchiveSchedule::DownloadDepth(ini_.DownloadDays());
  for (int n = 1; n <= 4; ++n) {
    for (ArchivePeriod p : {ArchivePeriod::Monthly, ArchivePeriod::Daily, ArchivePeriod::Hourly}) {
      o.kinds[DownloadOptions::KindIndex(n, p)] = ini_.DownloadKindChecked(n, p);
    }
  }
  o.readParamArchive = ini_.ReadParamArchive();
  // A record read again always replaces the stored one, in the windows (whose
  // connection window sets the flag each time) and the console tool alike; a
  // record saying otherwise is not obeyed.
  o.updateExisting = true;
  o.modem = PortSettings().Modem();
  // Kept beside the settings record, whose fixed layout has no room for it.
  ExtraSettings extra;
  extra.Load(ExtraSettings::PathIn(programDir_));
  o.missingOnly = extra.GetBool(kMissingOnlyKey, false);
  return o;
}

void DeviceSession::BeginTransfer() {
  evidence_.BeginTransfer();
  ApplyLinkSettings();
  link_.BeginTransfer();
}

bool DeviceSession::OpenLink() {
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) return false;
  BeginTransfer();
  return route_.OpenLink();
}

void DeviceSession::CloseLink() { route_.CloseLink(); }

void DeviceSession::EndMonitor() {
  const LinkKind kind = fields_.LinkKind;
  fields_.LinkKind = LinkKind::RS485;
  monitor_.CloseLink();
  fields_.LinkKind = kind;
}

bool DeviceSession::Connect(RegisterRequest& request, const std::function<void()>& settingsRead) {
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) return false;
  request_ = &request;
  BeginTransfer();
  lastDescription_.clear();
  acq_.SetOptions(OptionsFromSettings());
  acq_.StartPoll();
  route_.OpenLink();
  const bool read = fields_.Connected && acq_.Settings();
  if (read && settingsRead) settingsRead();
  RegisterDevice(request);
  KeepChosenDevice();
  return read;
}

bool DeviceSession::ReadSettings() {
  acq_.SetOptions(OptionsFromSettings());
  acq_.StartPoll();
  return acq_.Settings();
}

DownloadOutcome DeviceSession::Download(const DownloadOptions& options, RegisterRequest& request,
                                        const DownloadSteps& steps) {
  DownloadOutcome out;
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) {
    out.refused = true;
    return out;
  }
  request_ = &request;
  BeginTransfer();
  link_.RepeatConnectDevice = 0;
  acq_.SetOptions(options);
  out.linkOpened = route_.OpenLink();
  // A monitor link that could not be made has said so once; reading through
  // it would only repeat the failure in other words.
  if (!out.linkOpened && IsMonitorKind(fields_.LinkKind)) {
    if (host_.AbortCode == AbortCode::None) host_.AbortCode = AbortCode::LinkFailed;
    out.abort = host_.AbortCode;
    return out;
  }
  if (steps.linkOpened && !steps.linkOpened(out.linkOpened)) {
    out.abort = host_.AbortCode;
    return out;
  }
  out.started = true;
  acq_.StartPoll();
  acq_.DowArch();
  if (steps.archivesRead) steps.archivesRead();
  out.abort = host_.AbortCode;
  out.registration = RegisterDevice(request);
  out.serial = snapshot_.Serial;
  out.notSaved = acq_.NotSaved();
  KeepChosenDevice();
  if (steps.registered) steps.registered();
  if (fields_.BatchPolling || options.modem) modem_.HangUpModem(link_);
  // After the call is ended: the mirror never holds a telephone line.
  out.store =
      SessionStore(host_, programDir_)
          .AfterDownload(snapshot_.Serial, acq_.FirstKeyWritten(), options, evidence_.Settings());
  return out;
}

RegistryStatus DeviceSession::RegisterDevice(RegisterRequest& request) {
  std::unique_lock<std::mutex> shared;
  if (sharedWrites_) shared = std::unique_lock<std::mutex>(*sharedWrites_);
  DeviceRegistry registry(host_, ini_.DevDir());
  const RegistryStatus status = registry.RegisterDevice(snapshot_, fields_, request, current_);
  if (shared) shared.unlock();
  // The device just read bounds the selectable dates: from its start of
  // operation (otherwise the year list would begin in 1899 for a device
  // never selected before) to its clock date, which the read has set.
  if (!snapshot_.Serial.empty() && snapshot_.Serial == current_.serial) {
    auto start = ClockStamp(snapshot_.Image().data() + image::kStartOfOperation).ToDateTime();
    if (start) current_.EarliestDate = *start;
  }
  if (current_.selected && !current_.serial.empty()) ini_.SetLastSerial(current_.serial);
  return status;
}

void DeviceSession::KeepChosenDevice() {
  // A read that did not complete has emptied the settings objects; the
  // chosen device's stored image and dates come back, so its archives stay
  // on screen.
  if (!snapshot_.Serial.empty() || !current_.selected) return;
  if (!IsValidSerial(current_.serial)) return;
  std::error_code ec;
  if (!std::filesystem::exists(UsdPath(ini_.DevDir(), current_.serial), ec)) return;
  const auto row = DeviceRegistry(host_, ini_.DevDir()).FindBySerial(current_.serial);
  if (row) SelectDevice(*row);
}

RegistryStatus DeviceSession::EditDevice(const RegistryRow& row, const RegistryEdit& edit) {
  DeviceRegistry registry(host_, ini_.DevDir());
  RegistryRow stored;
  const RegistryStatus st = registry.Edit(row, edit, &stored);
  if (st != RegistryStatus::Ok) {
    host_.dialogs.ShowMessageBox("Ошибка записи в список приборов");
    return st;
  }
  if (current_.selected && DeviceRegistry::IndexOfSerial({stored}, current_.serial) == 0) {
    current_.owner = Utf8Sub(stored.owner, 0, 10);
    current_.object = Utf8Sub(stored.us, 0, 18);
    current_.phoneOrAddress = Utf8Sub(stored.telefon, 0, 30);
  }
  return st;
}

bool DeviceSession::WriteClock() {
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) return false;
  BeginTransfer();
  return link_.WriteDeviceClock(route_);
}

void DeviceSession::HangUp() {
  LineWorkflow work(busy_, workflowView_);
  if (work.Acquired()) modem_.HangUpModem(link_);
}

bool DeviceSession::ProgramModem(int rings) {
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) return false;
  BeginTransfer();
  const bool ok = modem_.ProgramModemAutoAnswer(link_, rings);
  modem_.HangUpModem(link_);
  return ok;
}

void DeviceSession::LinkTest1() {
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) return;
  BeginTransfer();
  LinkCheck(route_, link_).Test1();
}

void DeviceSession::LinkTest2(const std::function<void(const std::string&)>& showCaption) {
  LineWorkflow work(busy_, workflowView_);
  if (!work.Acquired()) return;
  BeginTransfer();
  LinkCheck(link_).Test2(showCaption);
}

DeviceChoice DeviceSession::SelectDevice(const RegistryRow& row) {
  DeviceRegistry registry(host_, ini_.DevDir());
  const DeviceChoice found = registry.SelectDevice(row, snapshot_, current_);
  ini_.SetLastSerial(current_.serial);
  return found;
}

ArchiveDeletion DeviceSession::DeleteArchives() {
  if (host_.dialogs.AskYesNo("Вы действительно хотите удалить архивы?", "Подтверждение") !=
      Answer::Yes) {
    return ArchiveDeletion::Declined;
  }
  const std::string serial = ini_.LastSerial();
  auto fail = [this] {
    host_.dialogs.ShowMessageBox("Данные не удалось удалить");
    return ArchiveDeletion::Failed;
  };
  // A serial that cannot name a directory deletes nothing.
  if (!IsValidSerial(serial)) return fail();
  std::error_code ec;
  const fs::path dir = DeviceTableDir(ini_.DataDir(), serial);
  if (fs::is_directory(dir, ec)) {
    for (;;) {
      // The first "*.dbf" left, again and again, until none is.
      fs::path first;
      for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dbf") {
          first = it->path();
          break;
        }
      }
      if (ec) return fail();
      if (first.empty()) break;
      if (!fs::remove(first, ec) || ec) {
        host_.dialogs.ShowMessageBox("Файл " + (dir / "").string() + first.filename().string() +
                                     " не удалось удалить. Попробуйте перезагрузить программу и "
                                     "после этого удалить архивы");
        return ArchiveDeletion::FileInUse;
      }
    }
    ClearStorePending(ini_.DataDir(), serial);  // nothing left to send
    fs::remove(dir, ec);                        // only when nothing else is left in it
  }
  fs::remove(UsdPath(ini_.DevDir(), serial), ec);
  fs::remove(VcPath(ini_.DevDir(), serial), ec);
  host_.dialogs.ShowMessageBox("Данные успешно удалены");
  return ArchiveDeletion::Deleted;
}

}  // namespace vorn
