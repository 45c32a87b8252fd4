// The monitor's core against a simulated RS-485 network on an in-process
// line with a fake clock: discovery, polling cycles and the automation calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/StampedRecordFile.h"
#include "netmon/core/Discovery.h"
#include "netmon/core/TDirectIO.h"
#include "netmon/core/TavloMonitor.h"
#include "sim/Scenario.h"
#include "sim/SimModbusLine.h"
#include "testing/FakeClock.h"
#include "testing/TempDir.h"

namespace vorn::netmon {
namespace {

namespace fs = std::filesystem;

class OnNetwork : public testing::Test {
 protected:
  // Nodes 3 and 5 share one scenario. KeepLog records every request frame for the tests to
  // inspect.
  OnNetwork() : line(clock, network), monitor(dir.path.string(), clock), io(monitor) {
    sim::ScenarioConfig config;
    config.serial = "4321";
    scenario = sim::Scenario::Make(config, nullptr);
    network.Add(3, *scenario, 0);
    network.Add(5, *scenario, 0);
    network.KeepLog(true);
    EXPECT_TRUE(monitor.Start());
    // The test line is installed directly, after Start, instead of through a port opener. The gap
    // sleep becomes a no-op so that nothing waits on the fake clock.
    monitor.UsePort(std::make_unique<TComPort>(line.Open(), clock, nullptr, nullptr));
    monitor.Master().SetGapSleep([](int64_t) {});
  }
  // Writes the list file and reloads it, so the next cycle polls exactly these entries.
  void SetDevices(std::vector<DeviceEntry> list) {
    ASSERT_TRUE(SaveDeviceList(dir.path.string(), list));
    monitor.ReloadDevices();
  }
  static DeviceEntry Entry(uint8_t address) {
    DeviceEntry e;
    e.Address = address;
    return e;
  }
  // History files start with "TVL " and are sorted by name.
  std::vector<std::string> HistoryFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path))
      if (e.path().filename().string().rfind("TVL ", 0) == 0)
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  FakeClock clock{EncodeDateTime({2009, 3, 7, 14, 5, 9, 0})};
  sim::SimModbusNetwork network;
  sim::SimModbusLine line;
  std::optional<sim::Scenario> scenario;
  TavloMonitor monitor;
  TDirectIO io;
};

TEST_F(OnNetwork, NodeAndDeviceSearchSkipASilentAddress) {
  network.Faults().silentAddresses.insert(5);
  bool finished = false;
  int lastProbed = 0;
  SearchCallbacks cb;
  cb.nodeProbed = [&](int address, int) { lastProbed = address; };
  // The search still runs to 247 past the silent node 5, so `finished` is true.
  const auto nodes = SearchNodes(monitor.Master(), cb, &finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(lastProbed, 247);
  EXPECT_EQ(nodes, std::vector<uint8_t>{3});

  network.Faults().silentAddresses.clear();
  std::vector<DeviceEntry> list;
  std::vector<int> missing;
  cb.deviceDone = [&](int index, const DeviceEntry* e, int) {
    if (!e) missing.push_back(index);
  };
  // One silent handshake on node 5 makes it "no device" in the device search, reported with a null
  // entry at index 1.
  network.Find(5)->Protocol().Faults().silentHandshakes = 1;
  SearchDevices(monitor.Master(), {3, 5}, list, cb);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(missing, std::vector<int>{1});
  EXPECT_EQ(list[0].Address, 3);
  // The number is kept as the image stores it, zero-padded.
  EXPECT_EQ(list[0].Number, "0004321");  // as the image holds it
  EXPECT_FALSE(list[0].TypeName.empty());
  EXPECT_TRUE(list[0].Polled);
}

TEST_F(OnNetwork, StoppedDeviceSearchKeepsWhatItFound) {
  std::vector<DeviceEntry> list;
  SearchCallbacks cb;
  int done = 0;
  cb.deviceDone = [&](int, const DeviceEntry*, int) { ++done; };
  // Once node 3 is done, the stop check inside node 5's block loop returns and keeps only node 3.
  cb.stopRequested = [&] { return done >= 1; };
  SearchDevices(monitor.Master(), {3, 5}, list, cb);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Address, 3);
}

TEST_F(OnNetwork, SettingsTextIsReadUpTo0xFF) {
  std::string text, error;
  ASSERT_TRUE(ReadSettingsText(monitor.Master(), 3, text, &error)) << error;
  // The terminating 0xFF is not part of the text.
  EXPECT_EQ(text.find('\xFF'), std::string::npos);
  network.Faults().silentAddresses.insert(5);
  EXPECT_FALSE(ReadSettingsText(monitor.Master(), 5, text, &error));
  EXPECT_EQ(error, "Ошибка I/O во время передачи данных.");
}

TEST_F(OnNetwork, CycleWritesOnlyTheDeviceThatAnswered) {
  SetDevices({Entry(3), Entry(5)});
  network.Faults().silentAddresses.insert(3);
  EXPECT_EQ(monitor.Timer1Timer(), "Новый интервал");
  EXPECT_EQ(monitor.Timer1Timer(), "Данные обновлены, приборов: 1.");
  std::ifstream in(monitor.DataFilePath(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 57 bytes is one record: node 3 is silent, so only node 5 is written.
  ASSERT_EQ(bytes.size(), 57u);
  // Byte 8 holds the address and byte 9 the first record byte, 0xC9.
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 5);
  EXPECT_EQ(static_cast<uint8_t>(bytes[9]), 0xC9);
  const auto history = HistoryFiles();
  ASSERT_EQ(history, std::vector<std::string>{"TVL 07.03.09 14-05-09.list"});
  // The export was started with the device's timeout: 8 × 14 = 112 = 70 00.
  bool sawPeriod = false;
  // A write of multiple registers (function 0x10) to node 5, whose data bytes 7 and 8 carry the
  // period.
  for (const auto& r : network.Requests())
    if (r[0] == 5 && r[1] == 0x10 && r[3] == 4 && r[7] == 0x70 && r[8] == 0) sawPeriod = true;
  EXPECT_TRUE(sawPeriod);

  // Nobody answers: the data file is emptied, not left with the old cycle.
  network.Faults().silentAddresses.insert(5);
  // With no answer at all, the data file is truncated to zero rather than keeping the previous
  // cycle.
  monitor.RunCycle();
  EXPECT_EQ(fs::file_size(monitor.DataFilePath()), 0u);
}

TEST_F(OnNetwork, HistoryFileIsClosedPast10000Bytes) {
  SetDevices({Entry(3)});
  // 175 × 57 = 9975 bytes, still within the 10000-byte limit.
  for (int i = 0; i < 175; ++i) ASSERT_EQ(monitor.RunCycle(), 1);
  ASSERT_EQ(HistoryFiles().size(), 1u);
  EXPECT_EQ(fs::file_size(dir.File(HistoryFiles()[0])), 175u * 57);
  clock.Advance(61'000);
  // The 176th record makes 10032 bytes, so the file is closed and renamed with its end time:
  // 14:05:09 plus 61 s gives 14-06-10.
  monitor.RunCycle();  // 176 records: 10 032 bytes
  EXPECT_EQ(HistoryFiles(),
            std::vector<std::string>{"TVL 07.03.09 14-05-09__07.03.09 14-06-10.list"});
  // The next cycle opens a new file named by the current time, 14:06:20, holding one record.
  clock.Advance(10'000);
  monitor.RunCycle();
  const auto names = HistoryFiles();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "TVL 07.03.09 14-06-20.list");
  EXPECT_EQ(ReadStampedRecords(dir.File(names[1])).Records.size(), 1u);
}

TEST_F(OnNetwork, V118DeviceAndExportAlreadyRunning) {
  sim::ModbusDeviceOptions v118;
  v118.v118 = true;
  network.Add(9, *scenario, 0, v118);
  SetDevices({Entry(9)});
  ASSERT_EQ(monitor.RunCycle(), 1);
  const size_t before = network.Requests().size();
  // The export is already running with this period, so there is no stop, handshake or restart:
  // only one control read and one ring read.
  ASSERT_EQ(monitor.RunCycle(), 1);
  // The export already runs with this period: one control read, one ring read.
  EXPECT_EQ(network.Requests().size(), before + 2);
  const auto records = ReadStampedRecords(monitor.DataFilePath()).Records;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Record[0], 0xC9);
}

TEST_F(OnNetwork, DialogsAndEmptyList) {
  EXPECT_EQ(monitor.Timer1Timer(), "Новый интервал");
  EXPECT_EQ(monitor.Timer1Timer(), "Список приборов пуст.");
  // An open dialog stops polling until EndDialog.
  ASSERT_TRUE(monitor.BeginDialog());
  EXPECT_EQ(monitor.Timer1Timer(), "Остановлено");
  monitor.EndDialog();
  EXPECT_TRUE(monitor.PollingEnabled);
}

TEST_F(OnNetwork, ServiceModeFlagsAndReads) {
  EXPECT_EQ(io.InvokeSysMode(3), 0);
  EXPECT_TRUE(monitor.AutomationActive);
  // Service mode takes the port away from polling for as long as the client holds it.
  EXPECT_FALSE(monitor.PollingEnabled);
  EXPECT_EQ(monitor.Timer1Timer(), "OLE управление");
  EXPECT_FALSE(monitor.PollingEnabled);  // the client still holds it

  const size_t before = network.Requests().size();
  std::vector<uint8_t> rtc;
  // 240 clock bytes take two requests.
  ASSERT_EQ(io.ReadRtc(0, 240, rtc), 0);
  EXPECT_EQ(rtc.size(), 240u);
  EXPECT_EQ(network.Requests().size(), before + 2);
  EXPECT_EQ(network.Requests().back()[5], 121);

  std::vector<uint8_t> flash, expect(4096);
  // The 4096 bytes read must equal the simulated device's own flash at 0xF000.
  ASSERT_EQ(io.ReadFlash(0, 0xF000, 4096, flash), 0);
  network.Find(3)->Device().ReadFlash(0, 0xF000, 4096, clock.MonotonicMs(), expect.data());
  EXPECT_EQ(flash, expect);

  std::vector<uint8_t> untouched{1, 2, 3};
  // Refused counts return 65535 and leave `out` untouched.
  for (int count : {0, 4097, -1}) EXPECT_EQ(io.ReadFlash(0, 0, count, untouched), 65535);
  for (int count : {0, 245}) EXPECT_EQ(io.ReadRtc(0, count, untouched), 65535);
  EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));

  io.FinishSysMode();
  EXPECT_FALSE(monitor.AutomationActive);
  EXPECT_TRUE(monitor.PollingEnabled);
}

TEST_F(OnNetwork, FailedServiceModeGivesThePortBackToPolling) {
  network.Faults().silentAddresses.insert(5);
  // The silent node never completes the handshake, so the call returns 256 and the port goes back
  // to polling.
  EXPECT_EQ(io.InvokeSysMode(5), 256);  // the handshake never completed
  EXPECT_TRUE(monitor.PollingEnabled);
  EXPECT_FALSE(monitor.AutomationActive);
  network.Find(3)->Protocol().Faults().silentHandshakes = 1;
  EXPECT_EQ(io.InvokeSysMode(3), 256);
  EXPECT_TRUE(monitor.PollingEnabled);
  // Address 0 is refused with 65535, like a bad count.
  EXPECT_EQ(io.InvokeSysMode(0), 65535);
  EXPECT_EQ(io.InvokeSysMode(3), 0);
  // A vanished client ends the hold and brings polling back without FinishSysMode.
  io.ClientGone();
  EXPECT_TRUE(monitor.PollingEnabled);
  EXPECT_FALSE(monitor.AutomationActive);
}

TEST_F(OnNetwork, EnumDevicesStringsAndDataFile) {
  std::vector<std::string> devices{"stale"};
  // An empty list returns 1 and clears the stale strings.
  EXPECT_EQ(io.EnumDevices(devices), 1);
  EXPECT_TRUE(devices.empty());
  DeviceEntry e = Entry(5);
  e.Number = "123";
  e.Media = {'D', 'D', 'S', 'D'};
  e.Polled = true;
  e.Timeout = 8;
  SetDevices({e});
  ASSERT_EQ(io.EnumDevices(devices), 0);
  ASSERT_EQ(devices.size(), 1u);
  // Fields are separated by \r in this order: address, type, number, three texts, media, ON for a
  // polled device, and timeout. Empty texts give adjacent separators.
  EXPECT_EQ(devices[0], "5\r\r123\r\r\r\rDDSD\rON\r8\r");
  std::ofstream(dir.File(kDeviceListFile), std::ios::binary) << "garbage";
  // An unreadable list file gives E_FAIL rather than an empty list.
  EXPECT_EQ(io.EnumDevices(devices), TDirectIO::kEFail);
  EXPECT_EQ(io.CurrentsDir(), dir.path.string() + "/TavloData.list");
}

}  // namespace
}  // namespace vorn::netmon
