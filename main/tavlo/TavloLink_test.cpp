// The main program's monitor link against the automation service on a
// private session bus, with a fake backend or one that serves a simulated
// device; starting and ending monitor processes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/EventPump.h"
#include "main/tavlo/MonitorProcess.h"
#include "main/tavlo/TavloDataList.h"
#include "main/tavlo/TavloLink.h"
#include "sim/Scenario.h"
#include "sim/SimDevice.h"
#include "testing/FakeClock.h"
#include "testing/FakeDirectIOBackend.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TavloTestServer.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A device at network address 5 behind the monitor.
class SimBackend : public FakeDirectIOBackend {
 public:
  // The device whose clock and flash the replies carry; tests read it directly for the bytes they
  // expect.
  sim::SimDevice device{sim::Scenario::Fixed("gas", "0012345", "15.03.2026 12:20:00"), 0};
  // Only slave 5, the address LinkWorld's text gives, completes the handshake; any other address
  // is answered with 65535.
  uint16_t InvokeSysMode(int32_t slave) override {
    FakeDirectIOBackend::InvokeSysMode(slave);
    return slave == 5 ? 0 : 65535;
  }
  uint16_t ReadFlash(int32_t sector, int32_t address, int32_t count,
                     std::vector<uint8_t>& out) override {
    // out is sized to exactly count bytes, so every reply passes TavloLink's check for short
    // replies.
    out.resize(size_t(count));
    device.ReadFlash(sector, address, count, 0, out.data());
    return 0;
  }
  uint16_t ReadRtc(int32_t address, int32_t count, std::vector<uint8_t>& out) override {
    out.resize(size_t(count));
    device.ReadClock(address, count, 0, out.data());
    return 0;
  }
};

// One link with its own fake clock and recording dialogs and view. link is declared last so host
// and fields exist before it; the address source reads address at each call, so tests may change
// it afterwards.
struct LinkWorld {
  LinkWorld() {
    // Nothing is started from disk in these tests.
    link.Tavlo().candidates.clear();
    link.Tavlo232().candidates.clear();
    link.SetAddressSource([this] { return address; });
  }
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  std::string address = "5";
  TavloLink link{host, fields};
};

class TavloLinkTest : public ::testing::Test {
 protected:
  // Each test starts on RS485, the Tavlo monitor.
  void SetUp() override { w.fields.LinkKind = LinkKind::RS485; }
  LinkWorld w;
};

// The second opening reuses the binding; across both openings the backend records exactly two
// calls, each carrying address 5 from the text.
TEST_F(TavloLinkTest, OpenLinkBindsOnceAndHandsTheAddressAndHandshakeEachTime) {
  FakeDirectIOBackend backend;
  TavloTestServer server(backend);
  ASSERT_TRUE(server.Ready());
  EXPECT_TRUE(w.link.OpenLink());
  EXPECT_TRUE(w.link.OpenLink());
  EXPECT_TRUE(w.fields.Connected);
  EXPECT_EQ(w.fields.DeviceAddress, 5);
  const auto calls = backend.Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& c : calls) EXPECT_EQ(c.a, 5) << c.what;
  EXPECT_TRUE(w.dialogs.calls.empty());
}

TEST_F(TavloLinkTest, ReadsCarryTheSimulatedDevicesClockAndFlash) {
  SimBackend backend;
  TavloTestServer server(backend);
  ASSERT_TRUE(server.Ready());
  ASSERT_TRUE(w.link.OpenLink());
  // The budget is ignored; this repeats the RS485 handshake with slave 5.
  w.link.EnterServiceMode(249);
  uint8_t rtc[16], expectRtc[16];
  ASSERT_TRUE(w.link.ReadRTC(rtc, 0, 16));
  backend.device.ReadClock(0, 16, 0, expectRtc);
  EXPECT_EQ(0, std::memcmp(rtc, expectRtc, 16));
  std::vector<uint8_t> image(4096), expect(4096);
  // Count 0 reads 256 bytes, so sixteen reads fill 4096 bytes, compared with one read of the same
  // range.
  for (int k = 0; k < 16; ++k) ASSERT_TRUE(w.link.ReadFLASH(image.data() + 256 * k, 0, 256 * k, 0));
  backend.device.ReadFlash(0, 0, 4096, 0, expect.data());
  EXPECT_EQ(image, expect);
  ASSERT_TRUE(w.link.ReadFLASH(image.data(), 2, 4660, 234));
  // The progress label starts with sector, location and count, followed by the time text.
  EXPECT_EQ(w.view.Text(TransferLabel::RestartLabel).rfind("читаю Sec:2 loc:4660 Cou:234", 0), 0u);
  EXPECT_EQ(w.host.AbortCode, AbortCode::None);
  EXPECT_EQ(w.link.LastLinkResult, 0u);
}

// Reads fail every time: RS485 makes 1 + kTavloRetries = 12 reads with a finish and handshake per
// retry, RS232L 1 + kTavlo232Retries = 5 reads and no finishes. Each case gets its own world,
// backend and server.
TEST_F(TavloLinkTest, AReadThatKeepsFailingRetriesThenStopsTheTransfer) {
  struct Case {
    LinkKind kind;
    bool flash;
    int reads;       // the first and the retries
    int handshakes;  // that reach the device (Tavlo232's address 0 goes nowhere here)
    std::string text;
  };
  const Case cases[] = {
      {LinkKind::RS485, false, 12, 11,
       "Ошибка320: Ошибка передачи данных 65534. Нет связи с прибором. Проверте настройки Tavlo"},
      {LinkKind::RS485, true, 12, 11,
       "Ошибка42: Ошибка передачи данных 65534. Нет связи с прибором"},
      {LinkKind::RS232L, false, 5, 0, "Ошибка41: Ошибка передачи данных 65534"},
      {LinkKind::RS232L, true, 5, 0, "Ошибка34: Ошибка передачи данных 65534"},
  };
  for (const Case& c : cases) {
    LinkWorld world;
    FakeDirectIOBackend backend;
    TavloTestServer server(backend,
                           c.kind == LinkKind::RS232L ? "org.vorn.Tavlo232" : "org.vorn.Tavlo");
    ASSERT_TRUE(server.Ready());
    world.fields.LinkKind = c.kind;
    ASSERT_TRUE(world.link.OpenLink());
    backend.ClearCalls();
    // Every read answers 65534, the number each message ends with.
    backend.readResult = 65534;
    // A marker byte: a failed read copies nothing into dest.
    uint8_t dest[256] = {0x11};
    EXPECT_FALSE(c.flash ? world.link.ReadFLASH(dest, 1, 0, 234) : world.link.ReadRTC(dest, 0, 16));
    EXPECT_EQ(backend.Count(c.flash ? "flash" : "rtc"), c.reads) << c.text;
    EXPECT_EQ(backend.Count("invoke"), c.handshakes) << c.text;
    EXPECT_EQ(backend.Count("finish"), c.kind == LinkKind::RS485 ? c.handshakes : 0) << c.text;
    ASSERT_EQ(world.dialogs.calls.size(), 1u) << c.text;
    EXPECT_EQ(world.dialogs.calls[0].text, c.text);
    EXPECT_EQ(world.host.AbortCode, AbortCode::LinkFailed) << c.text;
    EXPECT_EQ(dest[0], 0x11) << c.text;  // nothing copied
    // The stopped transfer reads no more flash.
    backend.ClearCalls();
    EXPECT_FALSE(world.link.ReadFLASH(dest, 1, 0, 16));
    EXPECT_EQ(backend.Count("flash"), 0);
  }
}

// Trace: read 65533 fails; retry 1 finishes, handshakes with 256 and skips the read after 500 ms;
// retry 2 finishes, handshakes with 0 and reads 0. Two reads, two handshakes, two finishes, no
// dialog.
TEST_F(TavloLinkTest, RetriesStopOnceTheDeviceAnswersAgain) {
  FakeDirectIOBackend backend;
  TavloTestServer server(backend);
  ASSERT_TRUE(server.Ready());
  ASSERT_TRUE(w.link.OpenLink());
  backend.ClearCalls();
  // First read fails; the first retry's handshake gets no letter (256),
  // the second's succeeds and so does its read.
  backend.readScript = {65533};
  backend.invokeScript = {256, 0};
  uint8_t dest[16];
  EXPECT_TRUE(w.link.ReadRTC(dest, 0, 16));
  EXPECT_EQ(backend.Count("rtc"), 2);
  EXPECT_EQ(backend.Count("invoke"), 2);
  EXPECT_EQ(backend.Count("finish"), 2);
  EXPECT_TRUE(w.dialogs.calls.empty());
  EXPECT_EQ(w.host.AbortCode, AbortCode::None);
  const auto shown = w.view.TextsOf(TransferLabel::RestartLabel);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().rfind("ReadRTC R=0 ", 0), 0u);
  EXPECT_NE(
      std::find_if(shown.begin(), shown.end(),
                   [](const std::string& t) { return t.rfind("RTC Restart R=256 ", 0) == 0; }),
      shown.end());
}

// Three steps: bad text is refused, address 0 switches to RS232L while Tavlo232 is absent, then
// Tavlo232 appears and takes the reads.
TEST_F(TavloLinkTest, AddressZeroTurnsToTavlo232AndABadAddressIsRefused) {
  FakeDirectIOBackend tavlo, tavlo232;
  TavloTestServer server(tavlo);
  ASSERT_TRUE(server.Ready());
  w.address = "12x";
  w.fields.DeviceAddress = 9;
  // Its result is not checked; the refused text keeps DeviceAddress 9 and the RS485 kind.
  w.link.OpenLink();
  ASSERT_FALSE(w.dialogs.calls.empty());
  EXPECT_EQ(w.dialogs.calls[0].text, "Ошибка24: Неправильный адрес прибора");
  EXPECT_EQ(w.fields.DeviceAddress, 9);

  w.dialogs.calls.clear();
  w.address = "0";
  // Address 0 moves the kind to RS232L, and no Tavlo232 is on the bus, so error 23 names RS232L.
  EXPECT_FALSE(w.link.OpenLink());
  EXPECT_EQ(w.fields.LinkKind, LinkKind::RS232L);
  ASSERT_EQ(w.dialogs.calls.size(), 1u);
  EXPECT_EQ(w.dialogs.calls[0].text, "Ошибка 23. Ошибка создания связи по RS232L");

  // The next opening, with the monitor there, binds Tavlo232.
  TavloTestServer server232(tavlo232, "org.vorn.Tavlo232");
  ASSERT_TRUE(server232.Ready());
  // The RS232L branch now binds Tavlo232, so the clock read reaches that backend only.
  EXPECT_TRUE(w.link.OpenLink());
  EXPECT_TRUE(w.link.Bound(LinkKind::RS232L));
  uint8_t dest[16];
  EXPECT_TRUE(w.link.ReadRTC(dest, 0, 16));
  EXPECT_EQ(tavlo232.Count("rtc"), 1);
  EXPECT_EQ(tavlo.Count("rtc"), 0);
}

// No server owns org.vorn.Tavlo and the candidates are empty, so Bind fails and error 23 is shown
// once.
TEST_F(TavloLinkTest, NoMonitorIsAnError23) {
  EXPECT_FALSE(w.link.OpenLink());
  EXPECT_FALSE(w.fields.Connected);
  ASSERT_EQ(w.dialogs.calls.size(), 1u);
  EXPECT_EQ(w.dialogs.calls[0].text, "Ошибка 23. Ошибка создания связи по RS485");
}

// A monitor that is not there, or went away after it was bound, is said
// once as the link that could not be made, by "Настроить" too.
TEST_F(TavloLinkTest, AMonitorGoneIsAnError23) {
  {
    FakeDirectIOBackend backend;
    TavloTestServer server(backend);
    ASSERT_TRUE(server.Ready());
    ASSERT_TRUE(w.link.OpenLink());
  }
  ASSERT_TRUE(w.link.Bound(LinkKind::RS485));
  EXPECT_FALSE(w.link.OpenLink());
  EXPECT_FALSE(w.fields.Connected);
  ASSERT_EQ(w.dialogs.calls.size(), 1u);
  EXPECT_EQ(w.dialogs.calls[0].text, "Ошибка 23. Ошибка создания связи по RS485");

  LinkWorld fresh;
  fresh.fields.LinkKind = LinkKind::RS485;
  // With no monitor this ends in error 23; only the last dialog is checked, as CloseLink may add
  // its own.
  fresh.link.ConfigureMonitor();
  EXPECT_FALSE(fresh.fields.Connected);
  ASSERT_FALSE(fresh.dialogs.calls.empty());
  EXPECT_EQ(fresh.dialogs.calls.back().text, "Ошибка 23. Ошибка создания связи по RS485");
}

TEST_F(TavloLinkTest, ClosingLeavesTheBusSoPollingResumesAndEndsOnlyOurOwnMonitor) {
  FakeDirectIOBackend backend;
  TavloTestServer server(backend);
  ASSERT_TRUE(server.Ready());
  ASSERT_TRUE(w.link.OpenLink());  // holds service mode
  w.link.CloseLink();
  // The backend sees the client's connection leave after Release, and the binding is gone.
  ASSERT_TRUE(backend.WaitGone(1));
  EXPECT_FALSE(w.link.Bound(LinkKind::RS485));
  // The name's owner is this test program, not a Tavlo: it is left alone.
  EXPECT_EQ(server.quits.load(), 0);
  EXPECT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.vorn.Tavlo"));
}

TEST_F(TavloLinkTest, TavloDataListPathComesFromTheMonitorOrTheSiblingFolder) {
  // Before any server owns the name the fallback is returned; then the path comes from the
  // backend's currentsDir.
  EXPECT_EQ(TavloDataListPath(), "../Tavlo/TavloData.list");
  FakeDirectIOBackend backend;
  backend.currentsDir = "/home/u/Tavlo/TavloData.list";
  TavloTestServer server(backend);
  ASSERT_TRUE(server.Ready());
  EXPECT_EQ(TavloDataListPath(), "/home/u/Tavlo/TavloData.list");
}

// A copy of sleep(1) under a monitor's name.
std::string SleeperAt(const fs::path& dir, const std::string& name) {
  // Copies /bin/sleep so the new process's executable carries the monitor's name; two copies in
  // different folders share the name but not the path.
  fs::create_directories(dir);
  const fs::path p = dir / name;
  fs::copy_file("/bin/sleep", p, fs::copy_options::overwrite_existing);
  return p.string();
}

// Signal 0 only checks that the process exists and may be signalled.
bool Alive(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

bool GoneWithin(qint64 pid, int ms) {
  // Polls every 50 ms for up to ms milliseconds.
  for (int t = 0; t < ms && Alive(pid); t += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !Alive(pid);
}

TEST(MonitorProcessTest, StopEndsOnlyProcessesOfOurExecutable) {
  TempDir dir{"vorn_monitor_proc_"};
  const std::string ours = SleeperAt(dir.path / "Tavlo", "Tavlo");
  const std::string other = SleeperAt(dir.path / "elsewhere", "Tavlo");
  qint64 ourPid = 0, otherPid = 0;
  ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(ours), {"60"}, {}, &ourPid));
  ASSERT_TRUE(QProcess::startDetached(QString::fromStdString(other), {"60"}, {}, &otherPid));

  // Only our copy matches: FindOwn compares executable paths, not process names.
  const auto found = MonitorProcess::FindOwn({ours});
  EXPECT_EQ(found, std::vector<pid_t>{pid_t(ourPid)});

  MonitorProcess monitor("org.vorn.Tavlo", "Tavlo");
  monitor.candidates = {ours};
  EXPECT_TRUE(monitor.Stop());
  EXPECT_TRUE(GoneWithin(ourPid, 5000));
  EXPECT_TRUE(Alive(otherPid));  // same name, not our executable
  ::kill(pid_t(otherPid), SIGKILL);
}

TEST(MonitorProcessTest, ProcessesOfOtherUsersAreNotListed) {
  // A /proc-like tree: one entry of ours, one of another user, garbage.
  TempDir dir{"vorn_fake_proc_"};
  const std::string exe = SleeperAt(dir.path / "bin", "Tavlo");
  auto entry = [&](const std::string& pid, long uid) {
    fs::create_directories(dir.path / pid);
    std::ofstream(dir.path / pid / "status")
        << "Name:\tTavlo\nUid:\t" << uid << "\t" << uid << "\t" << uid << "\t" << uid << "\n";
    fs::create_symlink(exe, dir.path / pid / "exe");
  };
  entry("101", long(::getuid()));
  entry("102", long(::getuid()) + 1);
  fs::create_directories(dir.path / "self");
  fs::create_directories(dir.path / "103");  // no status, no exe
  std::ofstream(dir.path / "104");           // a file, not a process
  // Only 101 matches: 102 belongs to another uid, self and 103 carry no status or exe, and 104 is
  // a plain file.
  const auto pids = MonitorProcess::FindOwn({exe}, dir.path.string());
  EXPECT_EQ(pids, std::vector<pid_t>{101});
}

// Uses the built Tavlo program under VORN_BINARY_DIR; the owner's pid comes from the bus so the
// process can be watched after Stop.
TEST(MonitorProcessTest, StartsTheTavloProgramAndEndsItWithQuit) {
  MonitorProcess tavlo("org.vorn.Tavlo", "Tavlo");
  tavlo.candidates = {VORN_BINARY_DIR "/netmon/app/Tavlo"};
  ASSERT_FALSE(tavlo.Running());
  ASSERT_TRUE(tavlo.Start());
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  const qint64 pid = bus->servicePid("org.vorn.Tavlo").value();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(tavlo.Start());  // running: nothing more is started
  EXPECT_TRUE(tavlo.Stop());
  EXPECT_FALSE(tavlo.Running());
  EXPECT_TRUE(GoneWithin(pid, 5000));
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  // Qt D-Bus needs a QCoreApplication, created before any test runs.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
