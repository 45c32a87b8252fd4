/*
 * Runs one live-monitor cycle per Step. It connects once, then fetches a current-values record
 * either from the shared file or straight from the device. If the record's temperature is
 * plausible, it appends the record to the trend file and passes it through Process into the
 * channel state, grid texts and chart. Tick is called separately: it re-applies each chart's time
 * window and advances counter_, the X of the next point, clearing all charts once counter_ passes
 * kTickLimit. stopped_ and connectFirst_ tie these together: Start and Activate force a fresh
 * Connect on the next Step, and Stop lets a waiting device request give up.
 */
#include "main/monitor/MonitorCore.h"

#include <cmath>
#include <exception>

#include "common/Numbers.h"
#include "main/monitor/TrendFiles.h"

namespace vorn {

MonitorCore::MonitorCore(Host& host, LinkFields& fields, MonitorHooks hooks)
    : host_(host), fields_(fields), hooks_(std::move(hooks)) {}

// Forgetting lastSharedStamp_ lets the next shared-file record through even if its stamp equals
// the last one seen before the reset.
void MonitorCore::Reset() {
  for (auto& c : channels_) c.Reset();
  for (auto& c : charts_) c.Clear();
  for (auto& g : grid_) g = {};
  counter_ = 0;
  connectFirst_ = true;
  lastSharedStamp_.reset();
}

// Channel states and charts are kept; only the grid texts are cleared, and the monitor stays
// stopped.
void MonitorCore::Activate() {
  stopped_ = true;
  connectFirst_ = true;
  for (auto& g : grid_) g = {};
}

void MonitorCore::Start() {
  stopped_ = false;
  connectFirst_ = true;
  Show(" Старт");
}

void MonitorCore::Stop() {
  stopped_ = true;
  Show(" Стоп");
}

void MonitorCore::Show(const std::string& text) {
  if (hooks_.Status) hooks_.Status(FormatDateTime(host_.clock.Now()) + text);
}

// Sleeps in 100 ms slices and pumps messages between them so the window keeps responding. The
// total rounds up to a multiple of 100, so 150 ms waits 200.
void MonitorCore::PauseMs(int64_t ms) {
  for (int64_t done = 0; done < ms; done += 100) {
    host_.clock.SleepMs(100);
    host_.pump.ProcessMessages();
  }
}

void MonitorCore::SetWindowIndex(int n, int index) {
  Channel(n).Window = MonitorChannelState::WindowOfIndex(index);
}

bool MonitorCore::Connect(MonitorStepResult& r) {
  Show(" Установка связи с прибором");
  // Success needs the hook to be present, its call to return true and the link fields to report a
  // connection.
  const bool connected = hooks_.OpenLink && hooks_.OpenLink() && fields_.Connected;
  if (!connected) {
    const LinkKind chosen = hooks_.ConnectionType ? hooks_.ConnectionType() : LinkKind::RS232;
    // RS232M shows the message only while the modem is connected; link kinds not named here fail
    // without a message.
    if (chosen == LinkKind::RS232M && fields_.ModemConnected) {
      host_.dialogs.ShowMessageBox(
          "Ошибка43: Отсутствует связь с прибором. Пожалуйста проверте подключение");
    } else if (chosen == LinkKind::RS232 || chosen == LinkKind::RS232L) {
      host_.dialogs.ShowMessageBox(
          "Ошибка34: Отсутствует связь с прибором. Пожалуйста проверте подключение");
    }
    if (hooks_.CloseTransferWindow) hooks_.CloseTransferWindow();
    r.End = MonitorStepEnd::TimerStopped;
    return false;
  }
  if (hooks_.ReadSettings) hooks_.ReadSettings();
  connectFirst_ = false;
  Show(" Связь с прибором установлена");
  // Every successful connect is followed by ten seconds of pumped waiting before the first
  // request.
  PauseMs(10000);
  return true;
}

std::optional<CurrentValuesRecord> MonitorCore::FromSharedFile(MonitorStepResult& r) {
  if (hooks_.Service) hooks_.Service->FinishServiceMode();
  std::string path = hooks_.SharedFilePath ? hooks_.SharedFilePath() : "";
  if (path.empty()) path = kDefaultSharedFile;
  // The network monitor replaces the file whole, so it is read in place.
  const StampedReadResult file = ReadStampedRecords(path);
  // A missing file stops the timer. Other read failures only show a message, so the next step
  // tries again.
  if (file.Status == StampedFileStatus::Missing) {
    host_.dialogs.ShowMessageBox("Ошибка87: Не могу найти файл:" + path);
    r.End = MonitorStepEnd::TimerStopped;
    return std::nullopt;
  }
  if (file.Status != StampedFileStatus::Ok) {
    host_.dialogs.ShowMessageBox("Ошибка77: При приеме мгновенных значений");
    return std::nullopt;
  }
  // Every entry read is shown with its temperature, the device's or not.
  auto tail = [](long long bytes, const StampedRecord* e) {
    std::string t = std::to_string(bytes);
    if (e) {
      CurrentValuesRecord rec;
      rec.Bytes = e->Record;
      t += "T=" + FormatFixed(static_cast<double>(rec.Temperature()) - 273.15, 2);
    }
    return t;
  };
  const StampedRecord* found = nullptr;
  const StampedRecord* last = nullptr;
  long long bytes = 0;
  // bytes counts whole records read up to and including the match. The scan stops at the first
  // entry with this device's address.
  for (const StampedRecord& e : file.Records) {
    bytes += StampedRecord::kSize;
    last = &e;
    Show(" Принимаем данные. Прочитано байт:" + tail(bytes, last));
    if (e.Address == fields_.DeviceAddress) {
      found = &e;
      break;
    }
  }
  Show(" Принимаем данные.1 Прочитано байт:" + tail(bytes, last));
  if (!found) return std::nullopt;
  Show(" Принимаем данные.2.5 Прочитано байт:" + tail(bytes, found));
  Show(" Принимаем данные.4 Прочитано байт:" + tail(bytes, found));
  // An entry with the same stamp as the last accepted one is not new data, so it yields no record.
  if (lastSharedStamp_ && *lastSharedStamp_ == found->Stamp) return std::nullopt;
  Show(" Принимаем данные.5 Прочитано байт:" + tail(bytes, found));
  lastSharedStamp_ = found->Stamp;
  CurrentValuesRecord rec;
  rec.Bytes = found->Record;
  // The service link is closed and reopened with a one-second pause between.
  if (hooks_.Service) {
    hooks_.Service->CloseLink();
    PauseMs(1000);
    hooks_.Service->OpenLink();
  }
  return rec;
}

std::optional<CurrentValuesRecord> MonitorCore::FromDevice(MonitorStepResult& r) {
  if (!hooks_.RequestCurrentValues) return std::nullopt;
  CurrentValuesWait wait;
  // Lets the request give up once Stop has been called; the check after the call turns that into a
  // stopped timer.
  wait.Stop = [this] { return stopped_; };
  wait.Waited = [this](int s) { Show("Ожидание ответа " + std::to_string(s) + " сек"); };
  CurrentValuesRecord rec;
  const bool ok = hooks_.RequestCurrentValues(kDirectLimitMs, rec, wait);
  if (stopped_) {
    r.End = MonitorStepEnd::TimerStopped;
    return std::nullopt;
  }
  if (!ok) {
    // An all-zero record means nothing arrived and stays silent; any non-zero byte reports
    // malformed data.
    bool anything = false;
    for (uint8_t b : rec.Bytes) anything = anything || b != 0;
    if (anything) Show(" Принял некоректные данные");
    return std::nullopt;
  }
  Show(" Данные приняты успешно");
  return rec;
}

std::string MonitorCore::Serial() const {
  if (hooks_.Device && !hooks_.Device->Serial.empty()) return hooks_.Device->Serial;
  return hooks_.Current ? hooks_.Current->serial : std::string();
}

MonitorStepResult MonitorCore::Step() {
  MonitorStepResult r;
  // Heat devices are not monitored here; the default result is returned untouched.
  if (hooks_.Device && hooks_.Device->Kind() == DeviceKind::Heat) return r;
  try {
    if (connectFirst_ && !Connect(r)) return r;
    std::optional<CurrentValuesRecord> rec;
    switch (fields_.LinkKind) {
      case LinkKind::RS485:
        rec = FromSharedFile(r);
        break;
      case LinkKind::RS232L:
        return r;  // this monitor's values are not fetched here
      default:
        rec = FromDevice(r);
        break;
    }
    if (!rec) return r;
    // The channel is reported even for an implausible record. Such a record is neither written nor
    // processed, but it still restarts both timers.
    r.Channel = rec->ChannelIndex() + 1;
    const TDateTime now = host_.clock.Now();
    if (PlausibleRecord(*rec)) {
      const std::string dataDir = hooks_.DataDir ? hooks_.DataDir() : "";
      const std::string serial = Serial();
      AppendTrendRecord(dataDir, serial, now, *rec, &host_.dialogs);
      Process(*rec, now);
      r.Accepted = true;
    }
    connectFirst_ = false;
    r.End = MonitorStepEnd::BothTimers;
    Show(" Данные приняты успешно");
  } catch (const std::exception&) {
    host_.dialogs.ShowMessageBox("Ошибка5: При приеме мгновенных значений");
  }
  return r;
}

void MonitorCore::Process(const CurrentValuesRecord& record, TDateTime now) {
  // last_ is set before any check, so it holds the newest record even when its medium is unknown.
  last_ = record;
  const int n = record.ChannelIndex() + 1;
  const DeviceSnapshot* device = hooks_.Device;
  char medium = device ? static_cast<char>(device->MediumOf(n)) : ' ';
  if (!MonitorChannelState::KnownMedium(medium)) medium = ' ';
  const std::string flow = device ? device->Settings().FlowUnitText() : "";
  const std::string stdFlow = device ? device->Settings().StdFlowUnitText() : "";
  MonitorChannelState& st = Channel(n);
  // An unknown medium is replaced by a space, which Fill rejects, so the grid and chart stay
  // unchanged for that channel.
  if (!st.Fill(record, medium, flow, stdFlow, now)) return;
  MonitorGridTexts(record, n, medium, flow, stdFlow, now, grid_[static_cast<size_t>(n - 1)]);
  if (!charts_on_) return;
  ChartModel& chart = Chart(n);
  // Build adds series only to an empty chart, so it acts only on the first record after a clear.
  chart.Build(st);
  chart.AddPoints(st, n, counter_, FormatTime(now) + "\n" + FormatDate(now));
  // Window is in days and w = round(Window × 86400), so the default 10 minutes gives 600 X units.
  chart.ApplyTimeWindow(std::round(st.Window * 86400), st);
}

bool MonitorCore::Tick() {
  // Only channels 1 to 4 are re-windowed, and empty charts are skipped.
  for (int n = 1; n <= 4; ++n) {
    if (!Chart(n).Empty())
      Chart(n).ApplyTimeWindow(std::round(Channel(n).Window * 86400), Channel(n));
  }
  ++counter_;
  // Past kTickLimit the counter restarts at 0 and every chart is cleared, so X keeps increasing
  // within a chart; true tells the caller this happened.
  if (counter_ > kTickLimit) {
    counter_ = 0;
    for (auto& c : charts_) c.Clear();
    return true;
  }
  return false;
}

}  // namespace vorn
