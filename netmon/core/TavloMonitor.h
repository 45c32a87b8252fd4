#pragma once
// The network monitor without its windows: folder, options, device list, the
// polling timer's step and cycle with the shared data file and the history
// files, and the flags that keep polling, dialogs and automation clients
// apart. The tray program calls Timer1Timer from its timer and shows the
// text it returns; dialogs wrap themselves in BeginDialog/EndDialog.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/serial/TComPort.h"
#include "netmon/core/DeviceList.h"
#include "netmon/core/ZeltoOptions.h"
#include "netmon/modbus/ModbusMaster.h"

namespace vorn::netmon {

constexpr const char* kDataFile = "TavloData.list";
constexpr long long kHistoryCloseSize = 10001;

// "dd.mm.yy hh-mm-ss"
std::string HistoryStamp(TDateTime t);
// The open history file of `folder` (the first "TVL <stamp>.list" without
// "__"), created empty with stamp t when there is none. Full path; empty
// when it cannot be created.
std::string FindOpenHistoryFile(const std::string& folder, TDateTime t);
// Name of a closed history file: without ".list", "__", the stamp of t.
std::string ClosedHistoryName(const std::string& path, TDateTime t);

// The monitor's folder: `home` when given, else the executable's folder when
// it holds "Zelto.top", else $XDG_DATA_HOME/Tavlo (~/.local/share/Tavlo).
std::string ResolveMonitorHome(const std::string& home, const std::string& executablePath);

class TavloMonitor {
 public:
  TavloMonitor(std::string folder, Clock& clock);

  // Loads options and list, opens the port of the options' COM number and
  // empties "TavloData.list". False with the reason when the folder or the
  // data file cannot be written; a port that cannot be opened is reported in
  // PortError() and opening is retried by the timer. A damaged device list
  // or options file is set aside ("NAME.damaged-<stamp>") and said in
  // Alert(): polling starts with an empty list or the default options.
  bool Start(std::string* error = nullptr);

  // A port made elsewhere (tests, a line given on the command line).
  void UsePort(std::unique_ptr<TComPort> port);
  // How the port is opened again after it failed; the default opens the
  // options' COM number through ports.ini.
  using PortOpener = std::function<std::unique_ptr<TComPort>(std::string* error)>;
  void SetPortOpener(PortOpener opener) { opener_ = std::move(opener); }
  // True when the port is open and its line has not gone away. A port whose
  // line went away is closed and opened anew; while that fails the port is
  // down, PortNotice() says why and every tick tries again.
  bool EnsurePort();
  // The port ready for a transaction: EnsurePort and the line settings
  // (ConfigurePort). False with the reason in LineProblem(), in Alert() and,
  // once per new reason, told to OnNotice.
  bool PrepareLine();
  std::string LineProblem() const { return PortDown() ? portNotice_ : configureNotice_; }
  bool PortDown() const { return !portNotice_.empty(); }
  // "Порт COM1 недоступен: <reason>" while the port is down.
  const std::string& PortNotice() const { return portNotice_; }
  // What the user must know besides the status: a port that is down, a
  // file set aside, a rate the port refuses; empty when all is well.
  std::string Alert() const;
  // Port menu: another COM number (1..4), written to the options.
  void SelectPort(int comNumber);
  // Period menu: 3, 5, 10, 15 or 20 seconds, written to the options.
  void SelectPeriod(int seconds);
  // Port settings window's "Применить".
  void ApplyPortSettings(int32_t baud, int32_t stopBits, uint8_t parity);

  // One tick of the polling timer; returns the status text.
  std::string Timer1Timer();
  // One cycle; returns the number of records written.
  int RunCycle();

  // Dialogs: false (do nothing) while a cycle runs; polling stops while open.
  bool BeginDialog();
  void EndDialog();
  void ReloadDevices();

  const std::string& Folder() const { return folder_; }
  std::string DataFilePath() const { return folder_ + "/" + kDataFile; }
  const MonitorSettings& Settings() const { return settings_; }
  const std::string& PortError() const { return portError_; }
  ModbusMaster& Master() { return master_; }
  std::vector<DeviceEntry>& Devices() { return devices_; }

  bool PollingEnabled = false;
  bool AutomationActive = false;
  bool CycleBusy = false;
  // Whether automation clients still hold objects; unset means they do
  // until they finish or go away.
  std::function<bool()> HasLiveClients;
  // Told every event worth a line in the log: the port lost and back, a
  // damaged file set aside, a rate refused.
  std::function<void(const std::string& text)> OnNotice;
  std::string StatusText;

 private:
  void OpenPort();
  void ClosePort(const std::string& why);
  void PortFailed(const std::string& why);
  void Notice(const std::string& text);
  void SetAsideDamagedFiles();
  // The cycle tick: the cycle and its status text.
  void RunTick();

  PortOpener opener_;
  std::string portNotice_;
  std::string configureNotice_;
  std::vector<std::string> fileNotices_;
  std::string folder_;
  Clock& clock_;
  MonitorSettings settings_;
  std::unique_ptr<TComPort> port_;
  ModbusMaster master_;
  std::vector<DeviceEntry> devices_;
  std::string portError_;
  long long ticks_ = 0;
};

}  // namespace vorn::netmon
