// The monitor keeps going through what a resident program meets: a line
// that goes away and comes back, a rate the port refuses, damaged files in
// its folder, automation calls refused before they reach the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "common/StampedRecordFile.h"
#include "netmon/core/TDirectIO.h"
#include "netmon/core/TavloMonitor.h"
#include "sim/Scenario.h"
#include "sim/SimModbusLine.h"
#include "testing/FakeClock.h"
#include "testing/FlakyTransport.h"
#include "testing/TempDir.h"

namespace vorn::netmon {
namespace {

namespace fs = std::filesystem;

// The reason the fake opener gives while unplugged; status and alert texts are compared against
// it.
constexpr const char* kGone = "cannot open /dev/ttyUSB0: No such file or directory";

// A device at address 3 behind a port that can be pulled out: while it is,
// opening fails as for a missing adapter.
class Unplugged : public testing::Test {
 protected:
  // The device list with address 3 is saved before Start so that the monitor loads it. The gap
  // sleep becomes a no-op so that runs on the fake clock do not wait.
  Unplugged() : line(clock, network), monitor(dir.path.string(), clock), io(monitor) {
    sim::ScenarioConfig config;
    config.serial = "4321";
    scenario = sim::Scenario::Make(config, nullptr);
    network.Add(3, *scenario, 0);
    DeviceEntry e;
    e.Address = 3;
    EXPECT_TRUE(SaveDeviceList(dir.path.string(), {e}));
    // Counts every open. While `state` says unplugged, it fails the way a missing adapter does.
    monitor.SetPortOpener([this](std::string* error) -> std::unique_ptr<TComPort> {
      ++opens;
      if (state->unplugged) {
        *error = kGone;
        return nullptr;
      }
      // Each port wraps a FlakyTransport sharing `state`, so unplugging also breaks a port that is
      // already open.
      return std::make_unique<TComPort>(std::make_unique<FlakyTransport>(line.Open(), state), clock,
                                        nullptr, nullptr);
    });
    monitor.OnNotice = [this](const std::string& text) { notices.push_back(text); };
    EXPECT_TRUE(monitor.Start());
    monitor.Master().SetGapSleep([](int64_t) {});
  }
  // Zero means the current data file holds no values from a cycle.
  size_t DataRecords() { return ReadStampedRecords(monitor.DataFilePath()).Records.size(); }

  TempDir dir;
  FakeClock clock{EncodeDateTime({2009, 3, 7, 14, 5, 9, 0})};
  sim::SimModbusNetwork network;
  sim::SimModbusLine line;
  std::optional<sim::Scenario> scenario;
  std::shared_ptr<FlakyTransport::State> state = std::make_shared<FlakyTransport::State>();
  TavloMonitor monitor;
  TDirectIO io;
  int opens = 0;
  std::vector<std::string> notices;
};

TEST_F(Unplugged, PortLostFiveTimesIsReopenedAndDataReturnsWithinTwoPeriods) {
  // The first tick only starts a new interval; the second polls and writes data.
  EXPECT_EQ(monitor.Timer1Timer(), "Новый интервал");
  EXPECT_EQ(monitor.Timer1Timer(), "Данные обновлены, приборов: 1.");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    state->unplugged = true;
    // The next tick that uses the line finds it gone, closes the port and
    // says so; the values of a gone line are not left as current.
    std::string status;
    for (int tick = 0; tick < 2; ++tick) status = monitor.Timer1Timer();
    // A port that is open and then loses its line is closed and reported with the reopen error.
    EXPECT_EQ(status, std::string("Порт COM1 недоступен: ") + kGone);
    EXPECT_TRUE(monitor.PortDown());
    EXPECT_EQ(monitor.Alert(), status);
    EXPECT_EQ(DataRecords(), 0u);
    // Opening is retried at every tick while it fails.
    const int before = opens;
    for (int tick = 0; tick < 3; ++tick) monitor.Timer1Timer();
    EXPECT_EQ(opens, before + 3);

    state->unplugged = false;
    int ticks = 0;
    // Four ticks make two periods, the limit for data to come back.
    while (DataRecords() == 0 && ticks < 4) {  // two periods
      monitor.Timer1Timer();
      ++ticks;
    }
    EXPECT_EQ(DataRecords(), 1u) << "after " << ticks << " ticks";
    EXPECT_FALSE(monitor.PortDown());
    EXPECT_EQ(monitor.StatusText, "Данные обновлены, приборов: 1.");
    EXPECT_EQ(monitor.Alert(), "");
  }
  // Each loss and each return is one line of the log, not one per tick.
  ASSERT_EQ(notices.size(), 15u);
  // Each round gives three notices: the loss seen on the open port, the failed reopen with kGone,
  // and the return. Five rounds make 15.
  EXPECT_EQ(notices[0], "Порт COM1 недоступен: Input/output error");
  EXPECT_EQ(notices[1], std::string("Порт COM1 недоступен: ") + kGone);
  EXPECT_EQ(notices[2], "Порт COM1 снова доступен");
}

TEST_F(Unplugged, ServiceModeOpensAPortThatWentAway) {
  state->unplugged = true;
  // Service mode tries to open the port itself. A failure is the frame-layer code 65533, polling
  // stays on, and the status shows why.
  EXPECT_EQ(io.InvokeSysMode(3), 65533);
  EXPECT_TRUE(monitor.PollingEnabled);
  EXPECT_EQ(monitor.StatusText, std::string("Порт COM1 недоступен: ") + kGone);
  state->unplugged = false;
  EXPECT_EQ(io.InvokeSysMode(3), 0);
  io.FinishSysMode();
}

TEST_F(Unplugged, ARefusedRateIsSaidInTheCycleAndInServiceMode) {
  // The transport refuses 14400, so applying that rate makes the line unusable until it is changed
  // back.
  state->refusedBaud = 14400;
  monitor.ApplyPortSettings(14400, 1, 0);
  const std::string refused =
      "Скорость 14400 бит/с не устанавливается на порту (драйвер порта не принимает эти параметры)";
  EXPECT_FALSE(monitor.PrepareLine());
  EXPECT_EQ(monitor.LineProblem(), refused);
  monitor.Timer1Timer();
  EXPECT_EQ(monitor.Timer1Timer(), refused);
  EXPECT_EQ(monitor.Alert(), refused);
  EXPECT_EQ(io.InvokeSysMode(3), 65533);
  EXPECT_EQ(monitor.StatusText, refused);
  // The refusal is said each tick and in service mode, but it reaches the notice log once.
  EXPECT_EQ(std::count(notices.begin(), notices.end(), refused), 1);

  monitor.ApplyPortSettings(19200, 1, 0);
  monitor.Timer1Timer();
  EXPECT_EQ(monitor.Timer1Timer(), "Данные обновлены, приборов: 1.");
  EXPECT_EQ(monitor.Alert(), "");
}

TEST_F(Unplugged, RefusedAutomationCallsStillGiveThePortBack) {
  struct Case {
    const char* what;
    std::function<uint16_t()> call;
    bool releases;
  };
  std::vector<uint8_t> out;
  // Counts 0 and 4097 for flash and 245 for the clock are refused before the line. After a flash
  // refusal, the client keeps its hold on the device; after a clock refusal, the hold ends.
  const Case cases[] = {
      {"flash count 0", [&] { return io.ReadFlash(0, 0, 0, out); }, false},
      {"flash count 4097", [&] { return io.ReadFlash(0, 0, 4097, out); }, false},
      {"clock count 245", [&] { return io.ReadRtc(0, 245, out); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(io.InvokeSysMode(3), 0);
    ASSERT_FALSE(monitor.PollingEnabled);
    // Each refused call returns 65535 and gives the port back to polling. FinishSysMode then
    // resets the state for the next case.
    EXPECT_EQ(c.call(), 65535);
    EXPECT_TRUE(monitor.PollingEnabled);
    EXPECT_EQ(monitor.AutomationActive, !c.releases);
    io.FinishSysMode();
  }
}

TEST_F(Unplugged, PollingResumesAtATickWithNoClientLeft) {
  bool clients = true;
  // The watcher is asked at each tick. The first tick that finds no client turns polling on and
  // ends the automation hold, while the status still reads "OLE управление".
  io.WatchClients([&] { return clients; });
  ASSERT_EQ(io.InvokeSysMode(3), 0);
  EXPECT_EQ(monitor.Timer1Timer(), "OLE управление");
  EXPECT_FALSE(monitor.PollingEnabled);
  clients = false;
  EXPECT_EQ(monitor.Timer1Timer(), "OLE управление");
  EXPECT_TRUE(monitor.PollingEnabled);
  EXPECT_FALSE(monitor.AutomationActive);
}

// Damaged files of the folder are set aside and said; sound ones stay.
TEST(MonitorFiles, DamagedListAndOptionsAreSetAsideAndSaid) {
  DeviceEntry good;
  good.Address = 7;
  std::string goodList(95, '\0');
  // A sound 95-byte list with address 7.
  good.Encode(reinterpret_cast<uint8_t*>(goodList.data()));
  std::string options(80, '\0');
  const float period = 3.0f, nine = 9.0f;
  // Slot 13 at offset 52 holds period 3, so keeping the options shows as PeriodSeconds 3.
  std::memcpy(&options[13 * 4], &period, 4);
  std::string badOptions = options;
  // Slot 5 holds the port.
  std::memcpy(&badOptions[5 * 4], &nine, 4);  // COM9 is no menu item

  struct Case {
    const char* what;
    std::string list, options;
    bool listAside, optionsAside;
    const char* listWhy;
  };
  // The damaged inputs are: a 98-byte list, an entry of zeros, a 79-byte options file, and an
  // options file naming port 9. Each damaged file is renamed with ".damaged-" and named in the
  // alert; the other file stays in use.
  const Case cases[] = {
      {"sound files", goodList, options, false, false, ""},
      {"list cut in an entry", goodList + "abc", options, true, false,
       "размер 98 байт не кратен записи в 95 байт"},
      {"list entry with address 0", std::string(95, '\0'), options, true, false,
       "запись 1 повреждена"},
      {"options of 79 bytes", goodList, options.substr(1), false, true, ""},
      {"options with a port 9", goodList, badOptions, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::ofstream(dir.File(kDeviceListFile), std::ios::binary) << c.list;
    std::ofstream(dir.File(kOptionsFile), std::ios::binary) << c.options;
    FakeClock clock{EncodeDateTime({2009, 3, 7, 14, 5, 9, 0})};
    TavloMonitor monitor(dir.path.string(), clock);
    std::vector<std::string> notices;
    monitor.OnNotice = [&](const std::string& t) { notices.push_back(t); };
    // Opening always fails, so Start is tested without any port.
    monitor.SetPortOpener([](std::string* error) -> std::unique_ptr<TComPort> {
      *error = kGone;
      return nullptr;
    });
    ASSERT_TRUE(monitor.Start());

    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(dir.path)) {
      const std::string name = e.path().filename().string();
      if (name.find(".damaged-") != std::string::npos) aside.push_back(name);
    }
    EXPECT_EQ(aside.size(), size_t{c.listAside} + size_t{c.optionsAside});
    const std::string alert = monitor.Alert();
    if (c.listAside) {
      EXPECT_TRUE(monitor.Devices().empty());
      EXPECT_NE(alert.find(std::string("Список приборов TavloDevices.list повреждён (") +
                           c.listWhy + "): отложен как TavloDevices.list.damaged-"),
                std::string::npos)
          << alert;
      EXPECT_NE(alert.find("опрос начат с пустым списком"), std::string::npos);
      // Kept byte for byte beside the folder's files.
      for (const std::string& name : aside) {
        // Only the set-aside list is compared, since the options copy may also be present.
        if (name.rfind(kDeviceListFile, 0) != 0) continue;
        std::ifstream in(dir.File(name), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.list);
      }
    } else {
      ASSERT_EQ(monitor.Devices().size(), 1u);
      EXPECT_EQ(monitor.Devices()[0].Address, 7);
    }
    if (c.optionsAside) {
      EXPECT_NE(alert.find("Файл настроек Zelto.top повреждён"), std::string::npos) << alert;
      EXPECT_NE(alert.find("приняты настройки по умолчанию"), std::string::npos);
      EXPECT_EQ(monitor.Settings().ComPort, 1);
      EXPECT_EQ(monitor.Settings().PeriodSeconds, 10);
    } else {
      EXPECT_EQ(monitor.Settings().PeriodSeconds, 3);
    }
    // Every damage is a line of the log too.
    EXPECT_EQ(std::count_if(
                  notices.begin(), notices.end(),
                  [](const std::string& n) { return n.find("повреждён") != std::string::npos; }),
              int{c.listAside} + int{c.optionsAside});
  }
}

TEST(MonitorFiles, ThePeriodInUseIsWrittenAtStart) {
  TempDir dir;
  FakeClock clock{EncodeDateTime({2009, 3, 7, 14, 5, 9, 0})};
  TavloMonitor monitor(dir.path.string(), clock);
  monitor.SetPortOpener([](std::string* error) -> std::unique_ptr<TComPort> {
    *error = kGone;
    return nullptr;
  });
  ASSERT_TRUE(monitor.Start());
  // Start writes only the period in use. The port slot stays 0 in the new file.
  EXPECT_EQ(ReadOption(dir.path.string(), kSlotPeriod), 10.0f);
  EXPECT_EQ(ReadOption(dir.path.string(), kSlotPort), 0.0f);  // only the period is chosen
}

}  // namespace
}  // namespace vorn::netmon
