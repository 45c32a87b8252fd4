#pragma once
// The live monitor without its window: the 20-second acquisition step
// (connect first, take one record by link kind, test it, write it to the
// trend file, decode it), the one-second display tick and the chart state
// of the four channels. The window and vorn2ctl drive the same object.
//
//   MonitorCore core(host, fields, hooks);
//   core.Start();
//   MonitorStepResult r = core.Step();   // on the 20 s timer
//   core.Tick();                         // on the 1 s timer
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "common/Host.h"
#include "common/StampedRecordFile.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/device/DeviceKind.h"
#include "main/link/CurrentValuesRecord.h"
#include "main/link/DeviceService.h"
#include "main/link/LinkFields.h"
#include "main/link/LinkKind.h"
#include "main/monitor/ChartModel.h"
#include "main/monitor/MonitorChannelState.h"
#include "main/monitor/MonitorGrid.h"

namespace vorn {

// What the step needs from the session and the program around it.
struct MonitorHooks {
  // Opens the link of the configured kind; true when Connected.
  std::function<bool()> OpenLink;
  // The settings read of a freshly opened link (also writes its report).
  std::function<bool()> ReadSettings;
  // The direct current-values exchange.
  std::function<bool(int limitMs, CurrentValuesRecord&, const CurrentValuesWait&)>
      RequestCurrentValues;
  // The link as a service: ends service mode and is restarted on RS-485.
  DeviceService* Service = nullptr;
  // Where the network monitor keeps its shared data file.
  std::function<std::string()> SharedFilePath;
  // The connection window's choice of link (the cable when absent).
  std::function<LinkKind()> ConnectionType;
  std::function<void()> CloseTransferWindow;
  // The monitored device as last read or chosen: media, units, kind and
  // serial (none: unknown media, no trend file). A device chosen but not
  // read is named by the current device's serial.
  const DeviceSnapshot* Device = nullptr;
  const CurrentDevice* Current = nullptr;
  // Folder of the trend files (the settings record's data directory).
  std::function<std::string()> DataDir;
  // Status line texts (already prefixed with date and time).
  std::function<void(const std::string&)> Status;
};

enum class MonitorStepEnd {
  TimerStopped,  // not connected, no shared file, or stopped while waiting
  TimerRestart,  // nothing new; the next step in 20 s
  BothTimers,    // a record came (accepted or refused): both timers run
};

struct MonitorStepResult {
  MonitorStepEnd End = MonitorStepEnd::TimerRestart;
  bool Accepted = false;  // passed the temperature test (written and shown)
  int Channel = 0;        // 1..4 of the record taken
};

class MonitorCore {
 public:
  static constexpr int kStepMs = 20000;
  static constexpr int kTickMs = 1000;
  static constexpr int kDirectLimitMs = 60000;
  static constexpr int kTickLimit = 30000;
  static constexpr const char* kDefaultSharedFile = "../Tavlo/TavloData.list";

  MonitorCore(Host& host, LinkFields& fields, MonitorHooks hooks);

  // Showing the window: channel states, counter and charts reset.
  void Reset();
  // Activation: stopped, connect first.
  void Activate();
  void Start();  // "Старт"
  void Stop();   // "Стоп", "Выход"
  bool Stopped() const { return stopped_; }
  bool ConnectFirst() const { return connectFirst_; }

  MonitorStepResult Step();
  // Display tick: applies time windows, advances the counter; true when the
  // counter wrapped and the charts were emptied.
  bool Tick();

  // Decodes an accepted record into the channel state, grid and chart.
  void Process(const CurrentValuesRecord& record, TDateTime now);

  int Counter() const { return counter_; }
  void SetCounter(int c) { counter_ = c; }
  MonitorChannelState& Channel(int n) { return channels_[static_cast<size_t>(n - 1)]; }
  ChartModel& Chart(int n) { return charts_[static_cast<size_t>(n - 1)]; }
  const MonitorGridColumn& Grid(int n) const { return grid_[static_cast<size_t>(n - 1)]; }
  const CurrentValuesRecord& LastRecord() const { return last_; }
  // Time window selector of channel n closed on entry `index`.
  void SetWindowIndex(int n, int index);
  // Without charts (console runs of days) memory stays constant.
  void SetCharts(bool on) { charts_on_ = on; }

 private:
  // The serial the trend file is named by.
  std::string Serial() const;
  void Show(const std::string& text);
  bool Connect(MonitorStepResult& r);
  std::optional<CurrentValuesRecord> FromSharedFile(MonitorStepResult& r);
  std::optional<CurrentValuesRecord> FromDevice(MonitorStepResult& r);
  void PauseMs(int64_t ms);

  Host& host_;
  LinkFields& fields_;
  MonitorHooks hooks_;
  bool charts_on_ = true;
  bool stopped_ = true;
  bool connectFirst_ = true;
  int counter_ = 0;
  std::optional<TDateTime> lastSharedStamp_;
  CurrentValuesRecord last_;
  std::array<MonitorChannelState, 4> channels_{};
  std::array<ChartModel, 4> charts_{};
  std::array<MonitorGridColumn, 4> grid_{};
};

}  // namespace vorn
