/*
 * Runs the network monitor's polling. Start sets damaged files aside, loads options and the device
 * list, empties the shared data file and opens the port. Each Timer1Timer tick reports the
 * automation or stopped state, retries a port that is down, or alternates an interval message with
 * a cycle. RunCycle reads every polled device's current values, rewrites the data file and appends
 * to the open history file, closing that file by renaming once it grows large. A non-empty
 * portNotice_ means the port is down. portNotice_ and configureNotice_ drive StatusText, Alert and
 * OnNotice, while PollingEnabled, AutomationActive and CycleBusy keep the timer, dialogs and
 * automation clients apart.
 */
#include "netmon/core/TavloMonitor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/StampedRecordFile.h"
#include "netmon/core/CurrentValues.h"

namespace vorn::netmon {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "netmon";
constexpr const char* kPrefix = "TVL ";
constexpr const char* kSuffix = ".list";

std::string Two(int v) {
  char b[8];
  // Only the last two digits are kept: year 2024 gives "24", day 5 gives "05".
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}

bool IsStamp(const std::string& s) {
  // dd.mm.yy hh-mm-ss
  if (s.size() != 17) return false;
  const char* pattern = "99.99.99 99-99-99";
  for (size_t i = 0; i < s.size(); ++i) {
    if (pattern[i] == '9' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != pattern[i]) return false;
  }
  // For example, "05.03.24 14-07-09" is day 5, month 3, year 2024; "31.02.24 ..." passes the
  // pattern but fails IsValidDate.
  const int day = std::atoi(s.substr(0, 2).c_str()), month = std::atoi(s.substr(3, 2).c_str());
  const int year = 2000 + std::atoi(s.substr(6, 2).c_str());
  const int h = std::atoi(s.substr(9, 2).c_str()), m = std::atoi(s.substr(12, 2).c_str()),
            sec = std::atoi(s.substr(15, 2).c_str());
  return IsValidDate(year, month, day) && h < 24 && m < 60 && sec < 60;
}

}  // namespace

std::string HistoryStamp(TDateTime t) {
  const CivilDateTime c = DecodeDateTime(t);
  return Two(c.day) + "." + Two(c.month) + "." + Two(c.year) + " " + Two(c.hour) + "-" +
         Two(c.minute) + "-" + Two(c.second);
}

std::string FindOpenHistoryFile(const std::string& folder, TDateTime t) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // At least 9 characters, the 4 of "TVL " plus the 5 of ".list", so the compare and substr
    // below cannot underflow. Names with "__" are closed files.
    if (name.rfind(kPrefix, 0) != 0 || name.size() < 9 || name.find("__") != std::string::npos)
      continue;
    if (name.compare(name.size() - 5, 5, kSuffix) != 0) continue;
    if (IsStamp(name.substr(4, name.size() - 9))) names.push_back(name);
  }
  if (!names.empty()) {
    // The names are ordered as plain strings, so day digits lead the order.
    std::sort(names.begin(), names.end());
    return folder + "/" + names.front();
  }
  const std::string path = folder + "/" + kPrefix + HistoryStamp(t) + kSuffix;
  // Append mode creates the empty file without truncating one that appeared meanwhile.
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fclose(f);
    return path;
  }
  return "";
}

std::string ClosedHistoryName(const std::string& path, TDateTime t) {
  // For example, ".../TVL 05.03.24 14-07-09.list" becomes ".../TVL 05.03.24 14-07-09__06.03.24
  // 08-00-00.list"; the "__" keeps it out of FindOpenHistoryFile.
  return path.substr(0, path.size() - 5) + "__" + HistoryStamp(t) + kSuffix;
}

std::string ResolveMonitorHome(const std::string& home, const std::string& executablePath) {
  if (!home.empty()) return home;
  std::error_code ec;
  if (!executablePath.empty()) {
    const fs::path dir = fs::path(executablePath).parent_path();
    // The executable's folder is used only when it already holds "Zelto.top".
    if (fs::exists(dir / "Zelto.top", ec)) return dir.string();
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/Tavlo";
  const char* h = std::getenv("HOME");
  return std::string(h ? h : ".") + "/.local/share/Tavlo";
}

TavloMonitor::TavloMonitor(std::string folder, Clock& clock)
    : folder_(std::move(folder)), clock_(clock), master_(nullptr, clock) {}

void TavloMonitor::Notice(const std::string& text) {
  VORN_LOG(kLog, text);
  if (OnNotice) OnNotice(text);
}

// Joins the non-empty notices, one per line: the port first, then the line-setting notice, then
// the damaged-file notices.
std::string TavloMonitor::Alert() const {
  std::string text;
  auto add = [&text](const std::string& line) {
    if (line.empty()) return;
    if (!text.empty()) text += "\n";
    text += line;
  };
  add(portNotice_);
  // A line-setting problem is hidden while the port is down, since the port notice already
  // explains it.
  if (!PortDown()) add(configureNotice_);
  for (const std::string& n : fileNotices_) add(n);
  return text;
}

void TavloMonitor::PortFailed(const std::string& why) {
  const std::string text = "Порт COM" + std::to_string(settings_.ComPort) + " недоступен: " +
                           (why.empty() ? std::string("порт не открывается") : why);
  // StatusText is set on every failure, but the notice is logged and told only when its text
  // changes, so a port failing each tick logs once.
  StatusText = text;
  if (text == portNotice_) return;
  const bool wasUp = portNotice_.empty();
  portNotice_ = text;
  Notice(text);
  // Values of a line that is gone are not current: readers see none.
  if (wasUp) {
    int err = 0;
    if (ReplaceStampedRecords(DataFilePath(), {}, &err) != StampedFileStatus::Ok)
      VORN_LOG(kLog, DataFilePath() + ": " + std::strerror(err));
  }
}

void TavloMonitor::ClosePort(const std::string& why) {
  // The master is detached before the port it points at is destroyed, so it never holds a freed
  // port.
  master_.SetPort(nullptr);
  port_.reset();
  PortFailed(why);
}

void TavloMonitor::OpenPort() {
  master_.SetPort(nullptr);
  port_.reset();
  portError_.clear();
  // A test or command-line opener set by SetPortOpener replaces opening the options' COM number.
  port_ = opener_ ? opener_(&portError_)
                  : TComPort::OpenNumber(settings_.ComPort, folder_, clock_, nullptr, nullptr,
                                         &portError_);
  master_.SetPort(port_.get());
  // The line settings are copied to the master even when opening failed, so a later reopen and
  // ConfigurePort use the current options.
  master_.BaudRate = settings_.BaudRate;
  master_.StopBits = settings_.StopBits;
  master_.ParityMode = settings_.ParityMode;
  if (!port_ || !port_->IsOpen()) {
    PortFailed(portError_);
  } else if (PortDown()) {
    portNotice_.clear();
    Notice("Порт COM" + std::to_string(settings_.ComPort) + " снова доступен");
  }
}

bool TavloMonitor::EnsurePort() {
  if (port_ && port_->IsOpen()) {
    const std::string fault = port_->Transport()->Fault();
    if (fault.empty()) return true;
    // The old handle goes first: a device that comes back under the same
    // name is then opened afresh.
    ClosePort(fault);
  }
  OpenPort();
  return port_ && port_->IsOpen();
}

bool TavloMonitor::PrepareLine() {
  if (!EnsurePort()) return false;
  std::string why;
  // The master's baud, stop bits and parity are applied here, so ApplyPortSettings takes effect at
  // the next PrepareLine.
  if (master_.ConfigurePort(&why)) {
    configureNotice_.clear();
    return true;
  }
  // A line that went away while it was set up is a port that is down, not
  // a setting the port refuses.
  if (const std::string fault = port_->Transport()->Fault(); !fault.empty()) {
    ClosePort(fault);
    return false;
  }
  // A repeated refusal with the same reason is not told again.
  if (why != configureNotice_) {
    configureNotice_ = why;
    Notice(why);
  }
  return false;
}

void TavloMonitor::UsePort(std::unique_ptr<TComPort> port) {
  master_.SetPort(nullptr);
  port_ = std::move(port);
  portError_.clear();
  // Clearing portNotice_ marks the given port as up even before any transaction.
  portNotice_.clear();
  master_.SetPort(port_.get());
}

void TavloMonitor::SetAsideDamagedFiles() {
  fileNotices_.clear();
  // Each damaged file is renamed aside, so the later loads see no file and fall back to defaults
  // or an empty list.
  const std::string optionsDamage = OptionsDamage(folder_);
  if (!optionsDamage.empty()) {
    const std::string aside = RenameAside(folder_ + "/" + kOptionsFile);
    fileNotices_.push_back(
        std::string("Файл настроек ") + kOptionsFile + " повреждён (" + optionsDamage + "): " +
        (aside.empty() ? "не удалось отложить его (" + std::string(std::strerror(errno)) + ")"
                       : "отложен как " + fs::path(aside).filename().string()) +
        ", приняты настройки по умолчанию");
    Notice(fileNotices_.back());
  }
  std::string listDamage;
  devices_ = LoadDeviceList(folder_, &listDamage);
  if (!listDamage.empty()) {
    const std::string aside = RenameAside(folder_ + "/" + kDeviceListFile);
    fileNotices_.push_back(
        std::string("Список приборов ") + kDeviceListFile + " повреждён (" + listDamage + "): " +
        (aside.empty() ? "не удалось отложить его (" + std::string(std::strerror(errno)) + ")"
                       : "отложен как " + fs::path(aside).filename().string()) +
        ", опрос начат с пустым списком");
    Notice(fileNotices_.back());
  }
}

bool TavloMonitor::Start(std::string* error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // Must run before LoadMonitorSettings: once a damaged options file is set aside, the settings
  // load as defaults instead of from its bad slots.
  SetAsideDamagedFiles();
  settings_ = LoadMonitorSettings(folder_);
  // Choosing the period writes its slot, at start as from the menu.
  WriteOption(folder_, kSlotPeriod, static_cast<float>(settings_.PeriodSeconds));
  int err = 0;
  // Readers must not see values from an earlier run; if this file cannot be written, Start fails
  // before the port is opened.
  if (ReplaceStampedRecords(DataFilePath(), {}, &err) != StampedFileStatus::Ok) {
    if (error) *error = DataFilePath() + ": " + std::strerror(err);
    return false;
  }
  OpenPort();
  // A port that did not open is in Alert() and the next tick's status.
  StatusText = "Старт...";
  PollingEnabled = true;
  return true;
}

void TavloMonitor::SelectPort(int comNumber) {
  // Numbers outside 1..4 are ignored without a notice.
  if (comNumber < 1 || comNumber > 4) return;
  settings_.ComPort = comNumber;
  WriteOption(folder_, kSlotPort, static_cast<float>(comNumber));
  // Both notices are cleared so the new port's open reports afresh.
  portNotice_.clear();
  configureNotice_.clear();
  OpenPort();
}

void TavloMonitor::SelectPeriod(int seconds) {
  if (seconds != 3 && seconds != 5 && seconds != 10 && seconds != 15 && seconds != 20) return;
  settings_.PeriodSeconds = seconds;
  WriteOption(folder_, kSlotPeriod, static_cast<float>(seconds));
}

void TavloMonitor::ApplyPortSettings(int32_t baud, int32_t stopBits, uint8_t parity) {
  // For example, baud 12345 is not listed and becomes the default. Stop bits 2 with parity 1 gives
  // parity 0, as does any parity above 2.
  settings_.BaudRate = modbus::IsListedBaud(baud) ? baud : modbus::kDefaultBaud;
  settings_.StopBits = stopBits == 2 ? 2 : 1;
  settings_.ParityMode = settings_.StopBits == 2 || parity > 2 ? 0 : parity;
  WriteOption(folder_, kSlotBaud, static_cast<float>(settings_.BaudRate));
  WriteOption(folder_, kSlotStopBits, static_cast<float>(settings_.StopBits));
  WriteOption(folder_, kSlotParity, static_cast<float>(settings_.ParityMode));
  master_.BaudRate = settings_.BaudRate;
  master_.StopBits = settings_.StopBits;
  master_.ParityMode = settings_.ParityMode;
}

bool TavloMonitor::BeginDialog() {
  // Refused while a cycle runs, so a dialog never edits the list or settings mid-cycle.
  if (CycleBusy) return false;
  PollingEnabled = false;
  return true;
}

void TavloMonitor::EndDialog() { PollingEnabled = true; }

void TavloMonitor::ReloadDevices() {
  // Unlike Start, this load takes no damage report, so nothing is set aside here.
  devices_ = LoadDeviceList(folder_);
  // A list saved from the windows replaces the one that was set aside.
  fileNotices_.erase(
      std::remove_if(fileNotices_.begin(), fileNotices_.end(),
                     [](const std::string& n) { return n.rfind("Список приборов", 0) == 0; }),
      fileNotices_.end());
}

std::string TavloMonitor::Timer1Timer() {
  // The counter advances on every tick, including stopped and automation ticks, which shifts the
  // odd/even alternation below.
  ++ticks_;
  if (!PollingEnabled) {
    if (AutomationActive) {
      StatusText = "OLE управление";
      // With no HasLiveClients callback, automation holds until FinishSysMode or a failed call;
      // once clients are gone, polling resumes at this tick.
      AutomationActive = HasLiveClients ? HasLiveClients() : true;
      PollingEnabled = !AutomationActive;
    } else {
      StatusText = "Остановлено";
    }
  } else if (PortDown()) {
    // Tried again at every tick; a port that is back is polled at once.
    if (EnsurePort()) RunTick();
  } else if (ticks_ % 2 == 1) {
    StatusText = "Новый интервал";
  } else {
    RunTick();
  }
  return StatusText;
}

void TavloMonitor::RunTick() {
  if (devices_.empty()) {
    StatusText = "Список приборов пуст.";
    return;
  }
  const int n = RunCycle();
  // The cycle may have closed the port or hit a setting refusal, and those texts outrank the
  // count.
  if (PortDown()) {
    StatusText = portNotice_;
  } else if (!configureNotice_.empty()) {
    StatusText = configureNotice_;
  } else {
    StatusText = "Данные обновлены, приборов: " + std::to_string(n) + ".";
  }
}

int TavloMonitor::RunCycle() {
  CycleBusy = true;
  // One time stamp serves every record and any history rename in this cycle.
  const TDateTime t = clock_.Now();
  const bool configured = PrepareLine();
  std::vector<StampedRecord> records;
  for (const DeviceEntry& e : devices_) {
    // If the line could not be prepared, no device is read and the data file below is rewritten
    // empty.
    if (!configured) break;
    if (!e.Polled) continue;
    master_.ModbusSlave = e.Address;
    ControlBlock control{};
    ValuesRecord values{};
    if (PrepareExport(master_, e.Timeout, control) != modbus::kOk ||
        ReadCurrentValues(master_, values, control) != modbus::kOk) {
      // A line that went away fails every device after it: stop here.
      const std::string fault = port_->Transport()->Fault();
      // A device that fails while the line stays up is skipped, and later devices are still read.
      if (!fault.empty()) {
        ClosePort(fault);
        break;
      }
      continue;
    }
    StampedRecord r;
    r.Stamp = t;
    r.Address = e.Address;
    std::copy(values.begin(), values.end(), r.Record.begin());
    records.push_back(r);
  }
  int err = 0;
  // The data file always holds just this cycle's records, possibly none.
  if (ReplaceStampedRecords(DataFilePath(), records, &err) != StampedFileStatus::Ok)
    VORN_LOG(kLog, DataFilePath() + ": " + std::strerror(err));
  const std::string history = FindOpenHistoryFile(folder_, t);
  if (!history.empty() && AppendStampedRecords(history, records, &err) == StampedFileStatus::Ok) {
    std::error_code ec;
    const auto size = fs::file_size(history, ec);
    // Once the file reaches 10001 bytes it is renamed with this cycle's stamp, and the next cycle
    // creates a new open file.
    if (!ec && static_cast<long long>(size) >= kHistoryCloseSize) {
      fs::rename(history, ClosedHistoryName(history, t), ec);
      if (ec) VORN_LOG(kLog, history + ": " + ec.message());
    }
  }
  // Every path through the loop reaches here, so CycleBusy never stays set after a cycle.
  CycleBusy = false;
  return static_cast<int>(records.size());
}

}  // namespace vorn::netmon
