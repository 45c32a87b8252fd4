// Through a private session bus: the service with a fake backend, its
// clients on their own connections, and the Tavlo program's start rules.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "netmon/service/TavloRegistration.h"
#include "tavlo_proxy.h"
#include "testing/FakeDirectIOBackend.h"
#include "testing/TavloTestServer.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

using DirectIO = OrgVornTavloIDirectIOInterface;
using Browse = OrgVornTavloIBrowseDevicesInterface;

// A client process of its own: a named connection has its own unique name.
// It leaves the bus only once nothing refers to its connection any more.
struct Client {
  // The connection name differs for each Client, so each one opens its own connection and gets its
  // own unique bus name, which the service uses as its client key.
  explicit Client(const QString& name) : connName("client-" + name) {
    bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connName));
    io.emplace("org.vorn.Tavlo", "/DirectIO", *bus);
    browse.emplace("org.vorn.Tavlo", "/DirectIO", *bus);
  }
  ~Client() { Leave(); }
  void Leave() {
    // The proxies hold the connection, so they are dropped before the connection itself; only then
    // does disconnecting take the client off the bus, and the service sees its name unregistered.
    io.reset();
    browse.reset();
    bus.reset();
    QDBusConnection::disconnectFromBus(connName);
  }
  // Waits for a call without a result.
  static bool Done(QDBusPendingReply<> r) {
    // Blocks until the reply arrives; a call that failed on the bus gives false.
    r.waitForFinished();
    return !r.isError();
  }
  QString connName;
  std::optional<QDBusConnection> bus;
  std::optional<DirectIO> io;
  std::optional<Browse> browse;
};

class TavloServiceTest : public ::testing::Test {
 protected:
  // Every test needs the service up on its private bus before any client calls it.
  void SetUp() override { ASSERT_TRUE(server.Ready()); }
  FakeDirectIOBackend backend;
  TavloTestServer server{backend};
};

TEST_F(TavloServiceTest, EachClientKeepsItsOwnSlaveAddress) {
  Client a("a"), b("b");
  // Done waits for each address call, so both addresses are stored before either handshake runs,
  // and the backend receives 5 and then 7.
  ASSERT_TRUE(Client::Done(a.io->mSlaveAddress(5)));
  ASSERT_TRUE(Client::Done(b.io->mSlaveAddress(7)));
  EXPECT_EQ(a.io->mInvokeSysMode().value(), 0);
  EXPECT_EQ(b.io->mInvokeSysMode().value(), 0);
  const auto calls = backend.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].a, 5);
  EXPECT_EQ(calls[1].a, 7);
}

TEST_F(TavloServiceTest, HandshakeCodesPassThroughAndBadAddressesNeverReachTheLine) {
  Client a("a");
  struct Case {
    int address;
    uint16_t backendResult;
    uint16_t expected;
    bool reachesBackend;
  };
  // Addresses 1 to 247 pass the backend's code through unchanged; any other address returns 65535
  // and no invoke call reaches the backend.
  const Case cases[] = {
      {5, 256, 256, true},      // answer not a letter
      {5, 65533, 65533, true},  // frame-layer failure
      {247, 0, 0, true},        // highest Modbus address
      {0, 0, 65535, false},     // broadcast is never a service-mode target
      {248, 0, 65535, false},   // outside Modbus addressing
      {-3, 0, 65535, false},
  };
  for (const Case& c : cases) {
    backend.ClearCalls();
    backend.invokeResult = c.backendResult;
    a.io->mSlaveAddress(c.address);
    EXPECT_EQ(a.io->mInvokeSysMode().value(), c.expected) << c.address;
    EXPECT_EQ(backend.Count("invoke"), c.reachesBackend ? 1 : 0) << c.address;
  }
}

TEST_F(TavloServiceTest, ReadFlashFillsTheBufferStartAndLeavesTheRest) {
  Client a("a");
  a.io->mSlaveAddress(3);
  a.io->mInvokeSysMode();
  // A 150-character wide buffer of the old interface is 300 bytes here.
  const QByteArray buffer(300, char(0xEE));
  QByteArray out;
  // A count of 234 is within the flash limit of 4096, so 234 read bytes overwrite the start of the
  // 300-byte buffer, and the last 66 bytes keep 0xEE.
  const QDBusReply<ushort> r = a.io->mReadFLASH(2, 4660, 234, buffer, out);
  ASSERT_TRUE(r.isValid()) << r.error().message().toStdString();
  EXPECT_EQ(r.value(), 0);
  ASSERT_EQ(out.size(), 300);
  // The expected bytes are the test backend's pattern, built from the sector, the address and the
  // index and truncated to 8 bits.
  for (int i = 0; i < 234; ++i) ASSERT_EQ(uint8_t(out[i]), uint8_t(2 + 4660 + i)) << i;
  for (int i = 234; i < 300; ++i) ASSERT_EQ(uint8_t(out[i]), 0xEE) << i;
  const auto calls = backend.Calls();
  ASSERT_EQ(calls.back().what, "flash");
  EXPECT_EQ(calls.back().a, 2);
  EXPECT_EQ(calls.back().b, 4660);
  EXPECT_EQ(calls.back().c, 234);

  // A buffer shorter than the count grows to it.
  out.clear();
  // An empty input buffer with the largest allowed count comes back resized to 4096 bytes.
  EXPECT_EQ(a.io->mReadFLASH(0, 0, 4096, QByteArray(), out).value(), 0);
  EXPECT_EQ(out.size(), 4096);
  EXPECT_EQ(uint8_t(out[4095]), uint8_t(4095));
}

TEST_F(TavloServiceTest, ReadsOutOfRangeOrFailedReturnTheirCodeAndTheBufferUnchanged) {
  Client a("a");
  a.io->mSlaveAddress(3);
  const QByteArray buffer("\x01\x02\x03", 3);
  struct Case {
    bool flash;
    int count;
    uint16_t backendResult;
    uint16_t expected;
  };
  // Flash counts outside 1..4096 and clock counts outside 1..244 are refused with 65535 before the
  // backend is called. In-range reads that fail return the backend's code. In every case the
  // output equals the input buffer.
  const Case cases[] = {
      {true, 0, 0, 65535},       {true, -1, 0, 65535},   {true, 4097, 0, 65535},
      {false, 0, 0, 65535},      {false, 245, 0, 65535}, {true, 16, 65534, 65534},
      {false, 10, 65533, 65533}, {true, 16, 2, 2},  // a Modbus exception
  };
  for (const Case& c : cases) {
    backend.ClearCalls();
    backend.readResult = c.backendResult;
    QByteArray out;
    const ushort r = c.flash ? a.io->mReadFLASH(1, 0, c.count, buffer, out).value()
                             : a.io->mReadRTC(0, c.count, buffer, out).value();
    EXPECT_EQ(r, c.expected) << c.flash << " " << c.count;
    EXPECT_EQ(out, buffer) << c.flash << " " << c.count;
    // The in-range cases here are exactly those with a nonzero backend result, so only they reach
    // the backend, once each.
    EXPECT_EQ(backend.Count(c.flash ? "flash" : "rtc"), c.backendResult ? 1 : 0);
  }
  backend.readResult = 0;
  QByteArray out;
  // 244 is the largest clock count, so this read succeeds, and the 3-byte buffer grows to 244
  // bytes.
  EXPECT_EQ(a.io->mReadRTC(0, 244, buffer, out).value(), 0);
  EXPECT_EQ(out.size(), 244);
  EXPECT_EQ(out[243], char(0x40));
}

TEST_F(TavloServiceTest, EnumDevicesAndCurrentsDir) {
  Client a("a");
  QStringList devices{"left over"};
  // mEnumDevices clears the list before asking the backend, so the left-over entry is gone even
  // when the result is 1.
  EXPECT_EQ(a.browse->mEnumDevices(devices).value(), 1);  // empty list: S_FALSE
  EXPECT_TRUE(devices.isEmpty());

  // Address 5, device 123, empty texts, media DDSD, polled, timeout 8.
  const std::string entry = "5\r\r123\r\r\r\rDDSD\rON\r8\r";
  backend.deviceStrings = {entry, "6\rВорн-2\r77\rтекст\rвладелец\rобъект\rDDDD\rOFF\r4\r"};
  // Each entry comes back as the backend's string, with its carriage-return separated fields
  // untouched.
  EXPECT_EQ(a.browse->mEnumDevices(devices).value(), 0);
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].toStdString(), entry);
  EXPECT_EQ(devices[0].count('\r'), 9);
  EXPECT_EQ(devices[1].section('\r', 1, 1), QString("Ворн-2"));

  // A nonzero backend result other than kSFalse comes back as kEFail, and the cleared list stays
  // empty.
  backend.enumResult = TavloService::kEFail;
  EXPECT_EQ(uint32_t(a.browse->mEnumDevices(devices).value()), 0x80004005u);
  EXPECT_TRUE(devices.isEmpty());

  QString path;
  EXPECT_EQ(a.browse->mCurrentsDir(path).value(), 0);
  // The path is whatever the test backend reports as its currents directory.
  EXPECT_EQ(path, QString("/srv/tavlo/TavloData.list"));
}

TEST_F(TavloServiceTest, PollingResumesOnlyWhenTheClientHoldingServiceModeLeaves) {
  // finished takes the device and gives it back, bystander only names an address, and holder still
  // holds the device when it leaves.
  Client finished("finished"), bystander("bystander"), holder("holder");
  finished.io->mSlaveAddress(4);
  EXPECT_EQ(finished.io->mInvokeSysMode().value(), 0);
  finished.io->mFinishSysMode();
  bystander.io->mSlaveAddress(9);  // named an address, never took the device
  holder.io->mSlaveAddress(5);
  EXPECT_EQ(holder.io->mInvokeSysMode().value(), 0);
  const QString holderName = holder.bus->baseService();
  // The departures arrive in this order; only the last one holds the device.
  finished.Leave();
  bystander.Leave();
  holder.Leave();
  // Departures reach the service asynchronously, so the test waits until the backend has recorded
  // one ClientGone before counting.
  ASSERT_TRUE(backend.WaitGone(1));
  EXPECT_EQ(backend.Count("gone"), 1);
  server.OnServiceThread([&](TavloService& s) {
    EXPECT_TRUE(s.Holder().isEmpty());
    // ClientLeft removes the stored address along with the hold, so a later SlaveAddressOf gives
    // the default 0.
    EXPECT_EQ(s.SlaveAddressOf(holderName), 0);  // forgotten with its client
  });
}

TEST_F(TavloServiceTest, AFailedReadGivesTheDeviceBackSoLeavingIsNoClientGone) {
  Client a("a"), marker("marker");
  a.io->mSlaveAddress(5);
  EXPECT_EQ(a.io->mInvokeSysMode().value(), 0);
  // A nonzero read result makes Read clear the hold, so when a leaves, ClientLeft finds no holder
  // and does not call ClientGone.
  backend.readResult = 65535;
  QByteArray out;
  EXPECT_EQ(a.io->mReadFLASH(0, 0, 16, QByteArray(), out).value(), 65535);
  a.Leave();
  backend.readResult = 0;
  marker.io->mSlaveAddress(6);
  // The marker leaves after a, so once the wait has seen one ClientGone, a count of exactly one
  // shows that a's departure added none.
  EXPECT_EQ(marker.io->mInvokeSysMode().value(), 0);
  marker.Leave();
  ASSERT_TRUE(backend.WaitGone(1));
  EXPECT_EQ(backend.Count("gone"), 1);  // the marker's, not a's
}

TEST_F(TavloServiceTest, RefusedCallsGiveThePortBackAndTheTimerSeesWhoIsThere) {
  auto anyClient = [&] {
    bool there = false;
    // anyClient reads, on the service thread, the callback the test backend keeps. It is false
    // until some client has named an address.
    server.OnServiceThread(
        [&](TavloService&) { there = backend.anyClient && backend.anyClient(); });
    return there;
  };
  EXPECT_FALSE(anyClient());
  Client a("a");
  // mSlaveAddress stores 300 without a range check, so the client counts as present even though
  // every call it makes is refused.
  ASSERT_TRUE(Client::Done(a.io->mSlaveAddress(300)));
  EXPECT_TRUE(anyClient());
  QByteArray out;
  EXPECT_EQ(a.io->mInvokeSysMode().value(), 65535);
  EXPECT_EQ(a.io->mReadFLASH(0, 0, 0, QByteArray(), out).value(), 65535);
  EXPECT_EQ(a.io->mReadRTC(0, 300, QByteArray(), out).value(), 65535);
  const auto calls = backend.Calls();
  ASSERT_EQ(calls.size(), 3u);
  // Service mode and the clock read end the client's hold; a flash read
  // gives polling back only.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(calls[i].what, "refused") << i;
  // The flag follows CallRefused in the service: true for the refused handshake, !flash for reads,
  // which gives 0 for the flash read and 1 for the clock read.
  EXPECT_EQ(calls[0].a, 1);
  EXPECT_EQ(calls[1].a, 0);
  EXPECT_EQ(calls[2].a, 1);
  a.Leave();
  bool gone = false;
  // The service learns of the departure asynchronously, so the test polls up to 100 times at 50
  // ms, about 5 s, before it fails.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = !anyClient();
    if (!gone) QThread::msleep(50);
  }
  EXPECT_TRUE(gone);
}

TEST_F(TavloServiceTest, QuitIsReported) {
  Client a("a");
  // Control is a third interface on the same /DirectIO object path.
  OrgVornTavloControlInterface control("org.vorn.Tavlo", "/DirectIO", *a.bus);
  ASSERT_TRUE(Client::Done(control.Quit()));
  EXPECT_EQ(server.quits.load(), 1);
}

// The Tavlo program, run as a process on the same bus.
const QString kTavlo = VORN_BINARY_DIR "/netmon/app/Tavlo";

struct ProcessRun {
  int code = -1;
  QString out, err;
};

ProcessRun RunTavlo(const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(kTavlo, args);
  ProcessRun r;
  // A run still going after 30 s is killed and returns code -1 with empty output; a crash also
  // gives -1, but its output is read.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

TEST_F(TavloServiceTest, ASecondInstanceIsRefused) {
  // The test server is already serving on the bus, so a plain start of the program must end with
  // exit code 1.
  const ProcessRun r = RunTavlo({}, QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(r.code, 1);
  // Qt may warn before it (a runtime folder it does not like); the refusal
  // is said once, last.
  const QString refusal("Tavlo.exe уже исполняется, невозможно запустить программу повторно\n");
  EXPECT_TRUE(r.err.endsWith(refusal)) << r.err.toStdString();
  EXPECT_EQ(r.err.count(refusal), 1);
}

TEST_F(TavloServiceTest, ASecondStartWithConfigShowsTheRunningOnesWindow) {
  // ShowWindow is set on the service thread, and the atomic counter lets the test thread read the
  // count after the second process has exited.
  std::atomic<int> shows{0};
  server.OnServiceThread([&](TavloService& s) {
    s.ShowWindow = [&shows] {
      ++shows;
      return true;
    };
  });
  // The second process asks the running service to show its window. Show returns true only while
  // ShowWindow is set and returns true, and then the process exits with 0.
  ProcessRun r = RunTavlo({"--config"}, QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(shows.load(), 1);
  // A monitor without windows has none to show: refused as ever.
  server.OnServiceThread([](TavloService& s) { s.ShowWindow = nullptr; });
  r = RunTavlo({"--config"}, QProcessEnvironment::systemEnvironment());
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.endsWith(QString(TavloProgram::kRefusal) + "\n")) << r.err.toStdString();
}

std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TavloRegistrationTest, RegserverInstallsAndUnregserverRemovesTheUsersFiles) {
  TempDir dir{"vorn_tavlo_reg_"};
  const std::filesystem::path data = dir.path / "data", config = dir.path / "config";
  // XDG_DATA_HOME and XDG_CONFIG_HOME point into the temporary folder, so the files are written
  // there and not in the user's own folders.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));

  const ProcessRun reg = RunTavlo({"--regserver"}, env);
  ASSERT_EQ(reg.code, 0) << reg.err.toStdString();
  // The expected Exec= value is the resolved canonical path of the binary, not the build path as
  // written.
  const std::string exe = std::filesystem::canonical(kTavlo.toStdString()).string();
  const auto service = data / "dbus-1/services/org.vorn.Tavlo.service";
  const auto parked = config / "Tavlo/Tavlo.desktop";
  const auto active = config / "autostart/Tavlo.desktop";
  EXPECT_EQ(ReadText(service), "[D-BUS Service]\nName=org.vorn.Tavlo\nExec=" + exe + "\n");
  EXPECT_NE(ReadText(parked).find("\nExec=" + exe + "\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(active));  // parked until switched on

  // An entry the user switched on goes too; the old switch form is taken.
  std::filesystem::create_directories(active.parent_path());
  // Copying the parked entry into autostart acts out a user switching it on.
  std::filesystem::copy_file(parked, active);
  // The switch, with spaces around it and in upper case, must still parse as the unregister
  // action.
  const ProcessRun unreg = RunTavlo({" /UNREGSERVER "}, env);
  ASSERT_EQ(unreg.code, 0) << unreg.err.toStdString();
  for (const auto& p : {service, parked, active}) EXPECT_FALSE(std::filesystem::exists(p)) << p;
}

TEST(TavloRegistrationTest, ExecLineQuotesPathsThatNeedIt) {
  EXPECT_EQ(TavloRegistration::ExecLine("/opt/vorn/bin/Tavlo"), "/opt/vorn/bin/Tavlo");
  // The space and the shell characters force quoting; $ and the double quote each get a backslash,
  // and the slashes stay as they are.
  EXPECT_EQ(TavloRegistration::ExecLine("/home/a b/$x\"/Tavlo"), "\"/home/a b/\\$x\\\"/Tavlo\"");
}

TEST(TavloCommandLineTest, Switches) {
  auto p = TavloProgram::Parse({"--config", "--home", "/h"});
  EXPECT_EQ(p.action, TavloCommandLine::Serve);
  EXPECT_TRUE(p.config);
  EXPECT_EQ(p.home, QString("/h"));
  EXPECT_EQ(TavloProgram::Parse({"/Config"}).config, true);
  EXPECT_EQ(TavloProgram::Parse({"/REGSERVER"}).action, TavloCommandLine::RegServer);
  EXPECT_EQ(TavloProgram::Parse({"--bogus"}).action, TavloCommandLine::Invalid);
  // --home takes the next argument as the folder; with no argument after it, the line is invalid.
  EXPECT_EQ(TavloProgram::Parse({"--home"}).action, TavloCommandLine::Invalid);
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  // The application object must exist before any test uses Qt D-Bus; InitGoogleTest then removes
  // gtest's own switches from the arguments.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
