// The monitoring step by link kind, the refused records, the display tick
// and the chart state it leaves.
#include "main/monitor/MonitorCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/Bytes.h"
#include "main/monitor/TrendFiles.h"
#include "testing/FakeClock.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

// Builds a record the core accepts. Bits 4 and 5 of byte 4 hold the channel minus one, so channel
// 2 gives 0x10. Pressure goes at offset 7 and temperature at 11, with fixed values at 15, 23 and
// 31 so every grid cell and chart series gets a number.
CurrentValuesRecord Rec(int channel, float t, float p = 2.0f) {
  CurrentValuesRecord r;
  r.Bytes[0] = 0xC9;
  r.Bytes[4] = static_cast<uint8_t>((channel - 1) << 4);
  PutF32(&r.Bytes[7], p);
  PutF32(&r.Bytes[11], t);
  PutF32(&r.Bytes[15], 10.0f);
  PutF32(&r.Bytes[23], 12.0f);
  PutF32(&r.Bytes[31], 5000.0f);
  return r;
}

// Counts opens, closes and service-mode finishes, so the shared-file test can check that one taken
// entry ends service mode and closes the link exactly once.
struct FakeService final : DeviceService {
  bool OpenLink() override {
    ++opens;
    return true;
  }
  void CloseLink() override { ++closes; }
  ServiceEntry EnterServiceMode(uint8_t) override { return ServiceEntry::Entered; }
  bool ReadRTC(uint8_t*, int, int) override { return false; }
  bool ReadFLASH(uint8_t*, int, int, int) override { return false; }
  void FinishServiceMode() override { ++finishes; }
  int opens = 0, closes = 0, finishes = 0;
};

struct MonitorFixture : ::testing::Test {
  MonitorFixture() {
    // The link comes up only while `connects` is set. The result is mirrored into
    // fields.Connected, which is how a later step knows the link is already up.
    hooks.OpenLink = [this] {
      fields.Connected = connects;
      return connects;
    };
    hooks.ReadSettings = [this] {
      ++settingsReads;
      return true;
    };
    // Records each time limit asked for and reports a three-second wait through the callback,
    // which puts the waiting text on the status line. It then hands out the queued answers in
    // order; with none left, or an invalid one, the exchange fails.
    hooks.RequestCurrentValues = [this](int limit, CurrentValuesRecord& r,
                                        const CurrentValuesWait& w) {
      limits.push_back(limit);
      if (w.Waited) w.Waited(3);
      if (answers.empty()) return false;
      r = answers.front();
      answers.erase(answers.begin());
      return r.Valid();
    };
    hooks.Service = &service;
    hooks.SharedFilePath = [this] { return shared; };
    hooks.ConnectionType = [this] { return connectionType; };
    // The core keeps this pointer, so a test that assigns a new `device` changes what the same
    // core sees on its next step.
    hooks.Device = &device;
    hooks.DataDir = [this] { return dir.path.string(); };
    hooks.Status = [this](const std::string& s) { status.push_back(s); };
  }
  // Counts the whole records in the month's trend file of serial 4321 by dividing its size by the
  // record size. A file that does not exist counts as zero.
  int TrendRecords(int month) {
    const auto path = TrendFilePath(dir.path, "4321", month);
    return std::filesystem::exists(path)
               ? static_cast<int>(std::filesystem::file_size(path) / StampedRecord::kSize)
               : 0;
  }
  void WriteShared(std::vector<StampedRecord> entries) {
    ASSERT_EQ(ReplaceStampedRecords(shared, entries), StampedFileStatus::Ok);
  }

  TempDir dir;
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 0, 0)};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  FakeService service;
  MonitorHooks hooks;
  bool connects = true;
  LinkKind connectionType = LinkKind::RS232;
  int settingsReads = 0;
  // Device "4321": 'V' on channels 1..3 and 'S' on 4, or a heat device.
  static DeviceSnapshot DeviceOf(bool heat) {
    ImageBuilder b('-');
    b.Serial("4321");
    for (int n = 1; n <= 4; ++n) b.Medium(n, n == 4 ? 'S' : 'V');
    // The heat variant overrides channels 1 and 4 with 'H', leaving channels 2 and 3 as 'V'.
    if (heat) b.Medium(1, 'H').Medium(4, 'H');
    DeviceSnapshot d = DeviceSnapshot::FromImage(b.Build());
    d.Serial = "4321";
    return d;
  }
  DeviceSnapshot device = DeviceOf(false);
  std::vector<CurrentValuesRecord> answers;
  std::vector<int> limits;
  std::vector<std::string> status;
  std::string shared = dir.File("TavloData.list");
};

// The first step connects, reads settings once and asks with the 60000 ms direct limit. The second
// finds fields.Connected set and skips the connect. 303.15 on channel 2 shows as "30.000", and
// channel 3, never reported, keeps its blank medium.
TEST_F(MonitorFixture, DirectLinkConnectsOnceThenTakesRecords) {
  MonitorCore core(host, fields, hooks);
  core.Reset();
  core.Start();
  answers = {Rec(1, 293.15f), Rec(2, 303.15f)};
  MonitorStepResult r = core.Step();
  EXPECT_EQ(r.End, MonitorStepEnd::BothTimers);
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(settingsReads, 1);
  EXPECT_EQ(limits, std::vector<int>{60000});
  r = core.Step();
  EXPECT_EQ(settingsReads, 1);  // connected already
  EXPECT_EQ(r.Channel, 2);
  EXPECT_EQ(TrendRecords(3), 2);
  EXPECT_EQ(core.Channel(1).Medium, 'V');
  EXPECT_EQ(core.Channel(2).Title, "(ГАЗ (С РАСХОДОМЕРОМ))");
  EXPECT_EQ(core.Grid(2).Names[0], "Канал 2 Газ Рас.");
  EXPECT_EQ(core.Grid(2).Values[1], "30.000");
  EXPECT_EQ(core.Channel(3).Medium, ' ');
  bool sawWait = false, sawDone = false;
  for (const auto& s : status) {
    sawWait = sawWait || s.find("Ожидание ответа 3 сек") != std::string::npos;
    sawDone = sawDone || s == "15.03.2026 12:00:10 Данные приняты успешно";
  }
  EXPECT_TRUE(sawWait);
  EXPECT_TRUE(sawDone);  // after the ten-second pause that follows the connect
}

TEST_F(MonitorFixture, ImplausibleTemperatureIsNeitherWrittenNorShown) {
  MonitorCore core(host, fields, hooks);
  core.Reset();
  core.Start();
  // 100 and 1300 sit on the refused edges of the temperature test. Refused records still end with
  // both timers running, but they leave no trend record, channel state or chart point. 250 passes.
  answers = {Rec(1, 100.0f), Rec(1, 1300.0f), Rec(1, 250.0f)};
  for (int i = 0; i < 2; ++i) {
    const MonitorStepResult r = core.Step();
    EXPECT_FALSE(r.Accepted);
    EXPECT_EQ(r.End, MonitorStepEnd::BothTimers);
  }
  EXPECT_EQ(TrendRecords(3), 0);
  EXPECT_EQ(core.Channel(1).Medium, ' ');
  EXPECT_TRUE(core.Chart(1).Empty());
  EXPECT_TRUE(core.Step().Accepted);
  EXPECT_EQ(TrendRecords(3), 1);
}

TEST_F(MonitorFixture, NoLinkStopsTheTimerWithTheMessageOfTheChoice) {
  connects = false;
  struct Case {
    LinkKind type;
    bool modem;
    std::vector<std::string> texts;
  };
  // RS232 and RS232L give the same message. RS232M gives a different one only when the modem flag
  // is set. RS232M without the flag, and RS485, show nothing. In every case the timer stops and
  // connect-first stays set.
  const Case cases[] = {
      {LinkKind::RS232,
       false,
       {"Ошибка34: Отсутствует связь с прибором. Пожалуйста проверте подключение"}},
      {LinkKind::RS232L,
       false,
       {"Ошибка34: Отсутствует связь с прибором. Пожалуйста проверте подключение"}},
      {LinkKind::RS232M,
       true,
       {"Ошибка43: Отсутствует связь с прибором. Пожалуйста проверте подключение"}},
      {LinkKind::RS232M, false, {}},
      {LinkKind::RS485, false, {}},
  };
  for (const Case& c : cases) {
    dialogs.calls.clear();
    connectionType = c.type;
    fields.ModemConnected = c.modem;
    // A fresh core for each case, so every case starts stopped and in connect-first.
    MonitorCore core(host, fields, hooks);
    core.Start();
    EXPECT_EQ(core.Step().End, MonitorStepEnd::TimerStopped);
    EXPECT_EQ(dialogs.Texts(), c.texts);
    EXPECT_TRUE(core.ConnectFirst());
  }
}

TEST_F(MonitorFixture, StopDuringTheDirectWaitStopsTheTimer) {
  // The exchange fails as soon as the core's stop callback reports a stop, so a stop during the
  // wait ends the step.
  hooks.RequestCurrentValues = [](int, CurrentValuesRecord&, const CurrentValuesWait& w) {
    return w.Stop && w.Stop() ? false : true;
  };
  MonitorCore* self = nullptr;
  // `self` is captured by reference, so assigning it after the core is built is what this hook
  // sees when the step calls it during the connect.
  hooks.ReadSettings = [&] {
    self->Stop();  // the user presses "Стоп" while the link comes up
    return true;
  };
  MonitorCore core(host, fields, hooks);
  self = &core;
  core.Start();
  EXPECT_EQ(core.Step().End, MonitorStepEnd::TimerStopped);
  EXPECT_EQ(TrendRecords(3), 0);
}

TEST_F(MonitorFixture, HeatDevicesAndRs232lFetchNothing) {
  // A heat device ends the step before any connect: no settings read and nothing accepted.
  device = DeviceOf(true);
  answers = {Rec(1, 300)};
  MonitorCore core(host, fields, hooks);
  core.Start();
  EXPECT_FALSE(core.Step().Accepted);
  EXPECT_EQ(settingsReads, 0);
  device = DeviceOf(false);
  // On RS232L the step ends with a plain restart and makes no exchange at all, so no limit is ever
  // recorded.
  fields.LinkKind = LinkKind::RS232L;
  const MonitorStepResult r = core.Step();
  EXPECT_FALSE(r.Accepted);
  EXPECT_EQ(r.End, MonitorStepEnd::TimerRestart);
  EXPECT_TRUE(limits.empty());
  EXPECT_EQ(TrendRecords(3), 0);
}

TEST_F(MonitorFixture, SharedFileEntryIsTakenOncePerTimeStamp) {
  fields.LinkKind = LinkKind::RS485;
  fields.DeviceAddress = 7;
  auto entry = [](TDateTime t, uint8_t address, const CurrentValuesRecord& r) {
    StampedRecord e;
    e.Stamp = t;
    e.Address = address;
    e.Record = r.Bytes;
    return e;
  };
  // Both entries carry one stamp. Only the entry whose address matches fields.DeviceAddress, 7, is
  // taken, even though address 3 comes first.
  WriteShared({entry(46000.1, 3, Rec(1, 500)), entry(46000.1, 7, Rec(2, 300))});
  MonitorCore core(host, fields, hooks);
  core.Start();
  MonitorStepResult r = core.Step();
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(r.Channel, 2);  // the entry of address 7, not the first one
  EXPECT_EQ(service.finishes, 1);
  EXPECT_EQ(service.closes, 1);
  // Each entry read is shown with its temperature, then the steps of the
  // device's own entry.
  std::vector<std::string> received;
  for (const std::string& s : status) {
    const size_t at = s.find(" Принимаем данные");
    if (at != std::string::npos) received.push_back(s.substr(at));
  }
  // Temperatures of 500 and 300 show as 226.85 and 26.85. The byte count grows with each entry
  // read, 57 then 114. The matching entry's line then repeats with the markers of its later steps.
  const std::vector<std::string> expected = {
      " Принимаем данные. Прочитано байт:57T=226.85",
      " Принимаем данные. Прочитано байт:114T=26.85",
      " Принимаем данные.1 Прочитано байт:114T=26.85",
      " Принимаем данные.2.5 Прочитано байт:114T=26.85",
      " Принимаем данные.4 Прочитано байт:114T=26.85",
      " Принимаем данные.5 Прочитано байт:114T=26.85",
  };
  EXPECT_EQ(received, expected);
  r = core.Step();  // same stamp: nothing new
  EXPECT_FALSE(r.Accepted);
  EXPECT_EQ(r.End, MonitorStepEnd::TimerRestart);
  EXPECT_EQ(TrendRecords(3), 1);
  // The repeated stamp does not close the link again.
  EXPECT_EQ(service.closes, 1);
  // A later stamp for the same address counts as new and is taken.
  WriteShared({entry(46000.2, 7, Rec(2, 301))});
  EXPECT_TRUE(core.Step().Accepted);
  EXPECT_EQ(TrendRecords(3), 2);
  // A device the file does not list: the step just ends.
  fields.DeviceAddress = 9;
  EXPECT_FALSE(core.Step().Accepted);
  // Once the file is gone, the step stops the timer and the dialog names the missing path.
  std::filesystem::remove(shared);
  EXPECT_EQ(core.Step().End, MonitorStepEnd::TimerStopped);
  EXPECT_EQ(dialogs.Texts().back(), "Ошибка87: Не могу найти файл:" + shared);
}

TEST_F(MonitorFixture, GarbageSharedFileIsNoCrash) {
  fields.LinkKind = LinkKind::RS485;
  fields.DeviceAddress = 7;
  // A file of 100 bytes of 0xFF yields no record and writes no trend file.
  std::ofstream(shared, std::ios::binary) << std::string(100, '\xFF');
  MonitorCore core(host, fields, hooks);
  core.Start();
  EXPECT_FALSE(core.Step().Accepted);
  EXPECT_EQ(TrendRecords(3), 0);
}

TEST_F(MonitorFixture, FirstPointSitsAtZeroOnAnAxisUpToOnePointOneTimesTheValue) {
  MonitorCore core(host, fields, hooks);
  core.Reset();
  core.Start();
  // First record at 20 degrees: the point is drawn at Y 0, the axis spans 0 to 22 (1.1 × 20), and
  // the series title carries the real value.
  answers = {Rec(1, 293.15f, 2.0f), Rec(1, 303.15f, 3.0f)};
  core.Step();
  const ChartModel& c = core.Chart(1);
  ASSERT_EQ(c.Series.size(), 5u);
  const ChartSeries& t = c.Series[0];
  ASSERT_EQ(t.Points.size(), 1u);
  EXPECT_EQ(t.Points[0].Y, 0);
  EXPECT_NEAR(t.AxisMin, 0, 1e-9);
  EXPECT_NEAR(t.AxisMax, 22.0, 1e-4);
  EXPECT_EQ(t.Title, "T:20.00 град.C");
  EXPECT_EQ(c.Series[4].Title, "Vc: м3");
  EXPECT_EQ(c.Title, "Канал №1 (ГАЗ (С РАСХОДОМЕРОМ))");
  // Twenty ticks move the counter to 20, so the second point lands at X 20 with Y 30. The axis
  // pads the 0..30 range by 2 % of 30, giving -0.6..30.6.
  for (int i = 0; i < 20; ++i) core.Tick();
  core.Step();
  ASSERT_EQ(t.Points.size(), 2u);
  EXPECT_EQ(t.Points[1].X, 20);
  EXPECT_NEAR(t.Points[1].Y, 30.0, 1e-4);
  EXPECT_NEAR(t.AxisMin, -0.6, 1e-4);  // data range 0..30 +- 2 %
  EXPECT_NEAR(t.AxisMax, 30.6, 1e-4);
  // Ten minutes window on the sample counter.
  EXPECT_NEAR(c.XMax - c.XMin, 600, 1e-6);
  // The 600-wide window ends 30 beyond the newest point's X of 20.
  EXPECT_NEAR(c.XMax, 20 + 30, 1e-6);
}

TEST_F(MonitorFixture, ChartsAreRebuiltAfterThirtyThousandTicks) {
  MonitorCore core(host, fields, hooks);
  core.Reset();
  core.Start();
  answers = {Rec(1, 293.15f), Rec(1, 303.15f), Rec(1, 313.15f)};
  core.Step();
  core.Step();
  ASSERT_EQ(core.Chart(1).Series[0].Points.size(), 2u);
  // Starting one below the limit, the next tick does not wrap. The one after wraps the counter to
  // 0 and empties the charts, while the channel states are kept.
  core.SetCounter(MonitorCore::kTickLimit - 1);
  EXPECT_FALSE(core.Tick());
  EXPECT_TRUE(core.Tick());
  EXPECT_EQ(core.Counter(), 0);
  EXPECT_TRUE(core.Chart(1).Empty());
  EXPECT_EQ(core.Channel(1).Medium, 'V');  // states survive
  // After the wrap the next point starts a fresh chart: Y 0 again, and an axis maximum of 44,
  // which is 1.1 × 40 from 313.15.
  core.Step();
  const ChartSeries& t = core.Chart(1).Series[0];
  ASSERT_EQ(t.Points.size(), 1u);
  EXPECT_EQ(t.Points[0].Y, 0);  // a fresh chart again
  EXPECT_NEAR(t.AxisMax, 44.0, 1e-4);
}

TEST_F(MonitorFixture, HiddenParameterHidesItsSeriesOnTheNextPoint) {
  MonitorCore core(host, fields, hooks);
  core.Reset();
  core.Start();
  answers = {Rec(1, 293.15f), Rec(2, 293.15f), Rec(2, 295.15f)};
  core.Step();
  core.Step();
  // Clearing Shown on parameter 0 of channel 2 hides only that series of that chart. The next
  // point from channel 2 keeps it hidden.
  core.Channel(2).Params[0].Shown = 0;
  core.Chart(2).ApplyShownFlags(core.Channel(2));
  EXPECT_FALSE(core.Chart(2).Series[0].Visible);
  EXPECT_TRUE(core.Chart(2).Series[1].Visible);
  EXPECT_TRUE(core.Chart(1).Series[0].Visible);
  core.Step();
  EXPECT_FALSE(core.Chart(2).Series[0].Visible);
}

}  // namespace
}  // namespace vorn
