// The RS-485 path end to end, on the private session bus this program runs
// on: vorn2sim's Modbus network on a pseudo-terminal, Tavlo bound to it
// through its folder's ports.ini, and vorn2ctl or a bus client on Tavlo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "common/StampedRecordFile.h"
#include "common/dbf/DbfTable.h"
#include "tavlo_proxy.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kClock = "15.03.2026 12:20:00";
const char* const kRefusal = "Tavlo.exe уже исполняется, невозможно запустить программу повторно";

struct TempDir {
  fs::path dir =
      fs::temp_directory_path() / ("vorn_rs485_" + std::to_string(std::random_device{}()));
  TempDir() { fs::create_directories(dir); }
  ~TempDir() { fs::remove_all(dir); }
};

void PutFloat(std::vector<uint8_t>& b, int slot, float v) { std::memcpy(&b[4 * slot], &v, 4); }

// The monitor's folder: COM1 on the line, 19200 baud, a 3 s period, and a
// device list of `addresses` (all polled, monitor timeout 8 s).
void WriteMonitorFolder(const fs::path& dir, const std::string& line,
                        const std::vector<int>& addresses) {
  std::ofstream(dir / "ports.ini") << "COM1=" << line << "\n";
  std::vector<uint8_t> options(80, 0);
  PutFloat(options, 5, 1);
  PutFloat(options, 9, 19200);
  PutFloat(options, 13, 3);
  std::ofstream(dir / "Zelto.top", std::ios::binary)
      .write(reinterpret_cast<const char*>(options.data()), 80);
  std::ofstream list(dir / "TavloDevices.list", std::ios::binary);
  for (int a : addresses) {
    std::vector<uint8_t> e(95, 0);
    e[0] = static_cast<uint8_t>(a);
    std::memcpy(&e[86], "DDDD", 4);
    e[90] = 1;
    e[91] = 8;
    list.write(reinterpret_cast<const char*>(e.data()), 95);
  }
}

bool MonitorOnBus() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus && bus->isServiceRegistered("org.vorn.Tavlo").value();
}

// A Tavlo serving a folder; its stderr kept in the folder's tavlo.err.
class TavloProcess {
 public:
  explicit TavloProcess(const fs::path& home) : home_(home) {}
  ~TavloProcess() { Stop(); }

  // Starts it and waits (at most 10 s) for it to own its bus name, or,
  // `onBus` false, started as a system unit would (no bus, no display) and
  // waits for its data file.
  bool Start(bool onBus = true) {
    const std::string err = (home_ / "tavlo.err").string();
    const std::string runtime = (home_ / "run").string();
    if (!onBus) fs::create_directories(runtime);
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      if (!onBus) {
        for (const char* v :
             {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
          unsetenv(v);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      }
      execl(TAVLO_PATH, TAVLO_PATH, "--home", home_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      if (onBus ? MonitorOnBus() : fs::exists(home_ / "TavloData.list")) return true;
      if (Ended(0)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  pid_t Pid() const { return pid_; }
  // Ends it with SIGTERM; its wait status, or -1 when it did not end in 10 s.
  int Terminate() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    if (!Ended(10000)) return -1;
    return status_;
  }
  // True when the process has ended within `ms`.
  bool Ended(int ms) {
    if (pid_ <= 0) return true;
    for (int waited = 0;; waited += 50) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      if (waited >= ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Ended(5000)) {
      kill(pid_, SIGKILL);
      Ended(5000);
    }
  }
  std::string Stderr() const {
    std::ifstream in(home_ / "tavlo.err");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path home_;
  pid_t pid_ = -1;
  int status_ = 0;
};

int Ctl(const fs::path& home, std::vector<std::string> args, std::string* out, std::string* err) {
  args.insert(args.begin(), {VORN2CTL_PATH, "--home", home.string(), "--yes"});
  return RunProgram(args, out, err, 300000);
}

// Every row of every table of a device directory as field texts, per table.
using TableRows = std::map<std::string, std::vector<std::vector<std::string>>>;
TableRows ReadTables(const fs::path& dir) {
  TableRows all;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".dbf") continue;
    DbfTable t;
    EXPECT_TRUE(t.Open(e.path().string(), DbfOpenMode::ReadOnly).ok()) << e.path();
    std::vector<DbfRecord> rows;
    EXPECT_TRUE(t.Select(DbfQuery(), rows).ok()) << e.path();
    auto& out = all[e.path().filename().string()];
    for (const DbfRecord& r : rows) {
      std::vector<std::string> fields;
      for (size_t i = 0; i < t.Fields().size(); ++i)
        fields.push_back(r.GetText(static_cast<int>(i)));
      out.push_back(fields);
    }
    std::sort(out.begin(), out.end());
  }
  return all;
}

const std::vector<std::string> kDownload = {
    "download",       "--depth", "5", "--kinds", "m1,d1,h1,m2,d2,h2,m3,d3,h3,m4,d4,h4",
    "--param-archive"};

TEST(Rs485Download, StoresTheTablesOfACableDownloadAndEndsTheMonitor) {
  const std::vector<std::string> scenario = {"--scenario", "gas",      "--clock",
                                             kClock,       "--serial", "12345"};
  TempDir cableHome, home, monitor;
  std::string out, err;
  {
    SimProcess cable;
    ASSERT_TRUE(cable.Start(scenario)) << cable.Error();
    std::vector<std::string> args = kDownload;
    args.insert(args.end(), {"--port", cable.Link()});
    ASSERT_EQ(Ctl(cableHome.dir, args, &out, &err), 0) << err;
  }

  SimProcess net;
  std::vector<std::string> netArgs = scenario;
  netArgs.insert(netArgs.end(), {"--rs485", "5"});
  ASSERT_TRUE(net.Start(netArgs)) << net.Error();
  WriteMonitorFolder(monitor.dir, net.Link(), {});
  TavloProcess tavlo(monitor.dir);
  ASSERT_TRUE(tavlo.Start()) << tavlo.Stderr();

  std::vector<std::string> args = kDownload;
  args.insert(args.end(), {"--rs485", "5"});
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(Ctl(home.dir, args, &out, &err), 0) << err << tavlo.Stderr();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("RS-485 download through Tavlo: %.1f s wall\n", seconds);
  EXPECT_NE(out.find("serial 12345"), std::string::npos) << out;
  // Closing the link releases the monitor and ends it, as the program does.
  EXPECT_TRUE(tavlo.Ended(10000));

  const TableRows cableTables = ReadTables(cableHome.dir / "Data" / "V2_12345");
  const TableRows tables = ReadTables(home.dir / "Data" / "V2_12345");
  ASSERT_GE(cableTables.size(), 12u);
  EXPECT_EQ(tables.size(), cableTables.size());
  for (const auto& [name, rows] : cableTables) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(tables.count(name));
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(tables.at(name), rows);
  }
}

TEST(Rs485Download, RefusesBadAddressesAndAMissingMonitor) {
  TempDir home;
  std::string out, err;
  for (const char* bad : {"0", "248", "5x", ""}) {
    SCOPED_TRACE(bad);
    std::vector<std::string> args = {"download", "--rs485"};
    if (*bad) args.push_back(bad);
    EXPECT_EQ(Ctl(home.dir, args, &out, &err), 2);
    EXPECT_NE(err.find("--rs485 takes the device's network address (1 to 247)"), std::string::npos)
        << err;
  }
  EXPECT_EQ(Ctl(home.dir, {"download", "--rs485", "5", "--modem", "123"}, &out, &err), 2);
  EXPECT_NE(err.find("exclude each other"), std::string::npos) << err;

  // No monitor on this bus and none beside vorn2ctl to start.
  ASSERT_FALSE(MonitorOnBus());
  EXPECT_EQ(Ctl(home.dir, {"download", "--rs485", "5", "--depth", "1"}, &out, &err), 1);
  EXPECT_NE(err.find("Ошибка 23. Ошибка создания связи по RS485"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(home.dir / "Data" / "V2_"));
}

TEST(Rs485Monitor, CycleKeepsTheAnsweringDeviceAndTheBusListsTheDevices) {
  SimProcess net;
  ASSERT_TRUE(net.Start(
      {"--scenario", "gas", "--clock", kClock, "--rs485", "5,7", "--silent-address", "5"}))
      << net.Error();
  TempDir monitor;
  WriteMonitorFolder(monitor.dir, net.Link(), {5, 7});
  TavloProcess tavlo(monitor.dir);
  ASSERT_TRUE(tavlo.Start()) << tavlo.Stderr();

  // A cycle runs every 3 s; the first one may find the export just started.
  const std::string data = (monitor.dir / "TavloData.list").string();
  StampedReadResult r;
  for (int i = 0; i < 150 && r.Records.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    r = ReadStampedRecords(data);
  }
  ASSERT_EQ(r.Status, StampedFileStatus::Ok);
  ASSERT_EQ(r.Records.size(), 1u) << tavlo.Stderr();
  EXPECT_EQ(fs::file_size(data), 57u);
  EXPECT_EQ(r.Records[0].Address, 7);
  EXPECT_EQ(r.Records[0].Record[0], 0xC9);
  EXPECT_GT(r.Records[0].Stamp, 46000.0);  // a date of this century

  std::vector<fs::path> history;
  for (const auto& e : fs::directory_iterator(monitor.dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("TVL ", 0) == 0 && e.path().extension() == ".list") history.push_back(e.path());
  }
  ASSERT_EQ(history.size(), 1u);
  const StampedReadResult h = ReadStampedRecords(history[0].string());
  ASSERT_FALSE(h.Records.empty());
  for (const StampedRecord& rec : h.Records) EXPECT_EQ(rec.Address, 7);

  OrgVornTavloIBrowseDevicesInterface browse("org.vorn.Tavlo", "/DirectIO",
                                             QDBusConnection::sessionBus());
  QDBusPendingReply<int, QStringList> devices = browse.mEnumDevices();
  devices.waitForFinished();
  ASSERT_TRUE(devices.isValid()) << devices.error().message().toStdString();
  EXPECT_EQ(devices.argumentAt<0>(), 0);
  const QStringList list = devices.argumentAt<1>();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toStdString(), "5\r\r\r\r\r\rDDDD\rON\r8\r");
  EXPECT_EQ(list[1].toStdString(), "7\r\r\r\r\r\rDDDD\rON\r8\r");

  // The simulator's account of the line: the silent device was asked too.
  tavlo.Stop();
  net.Stop();
  EXPECT_NE(net.Stderr().find(" left silent"), std::string::npos) << net.Stderr();
  EXPECT_EQ(net.Stderr().find(" 0 left silent"), std::string::npos) << net.Stderr();
  EXPECT_EQ(net.Stderr().find("; 0 Modbus frames"), std::string::npos) << net.Stderr();
}

TEST(Rs485Monitor, SecondStartIsRefused) {
  SimProcess net;
  ASSERT_TRUE(net.Start({"--rs485", "5"})) << net.Error();
  TempDir first, second;
  WriteMonitorFolder(first.dir, net.Link(), {});
  WriteMonitorFolder(second.dir, net.Link(), {});
  TavloProcess tavlo(first.dir);
  ASSERT_TRUE(tavlo.Start()) << tavlo.Stderr();
  std::string out, err;
  EXPECT_EQ(RunProgram({TAVLO_PATH, "--home", second.dir.string()}, &out, &err, 20000), 1);
  EXPECT_NE(err.find(kRefusal), std::string::npos) << err;
  // The refused start left the running one and the other folder alone.
  EXPECT_FALSE(tavlo.Ended(0));
  EXPECT_TRUE(MonitorOnBus());
  EXPECT_FALSE(fs::exists(second.dir / "TavloData.list"));
}

// The records of the data file; empty while it is missing or empty.
std::vector<StampedRecord> DataRecords(const fs::path& home) {
  return ReadStampedRecords((home / "TavloData.list").string()).Records;
}

// Waits until `done` holds, checking every 100 ms; the seconds it took, or
// -1 when `limitS` passed first.
double WaitFor(double limitS, const std::function<bool()>& done) {
  const auto began = std::chrono::steady_clock::now();
  for (;;) {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (done()) return s;
    if (s > limitS) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::vector<std::string> kNetwork = {"--scenario", "gas", "--clock", kClock, "--rs485", "5"};
constexpr double kPeriodS = 3;  // the monitor folder's polling period

TEST(Rs485Monitor, HealsWhenTheSimulatorIsKilledAndStartedAgainFiveTimes) {
  TempDir monitor;
  // The folder's COM1 is a stable name for whichever line the simulator
  // made last, as /dev/serial/by-id is for an adapter plugged in again.
  const fs::path line = monitor.dir / "line";
  auto net = std::make_unique<SimProcess>();
  ASSERT_TRUE(net->Start(kNetwork)) << net->Error();
  fs::create_symlink(net->Link(), line);
  WriteMonitorFolder(monitor.dir, line.string(), {5});
  TavloProcess tavlo(monitor.dir);
  ASSERT_TRUE(tavlo.Start()) << tavlo.Stderr();
  ASSERT_GE(WaitFor(5 * kPeriodS, [&] { return !DataRecords(monitor.dir).empty(); }), 0)
      << tavlo.Stderr();

  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    net.reset();  // the simulator and its line are gone
    // The values of a gone line are withdrawn once the monitor finds it gone.
    ASSERT_GE(WaitFor(3 * kPeriodS, [&] { return DataRecords(monitor.dir).empty(); }), 0)
        << tavlo.Stderr();
    net = std::make_unique<SimProcess>();
    ASSERT_TRUE(net->Start(kNetwork)) << net->Error();
    fs::remove(line);
    fs::create_symlink(net->Link(), line);
    const double back = WaitFor(4 * kPeriodS, [&] { return !DataRecords(monitor.dir).empty(); });
    std::printf("round %d: data back %.1f s after the line\n", round, back);
    ASSERT_GE(back, 0) << tavlo.Stderr();
    // Within two periods, with room for a loaded machine's slow cycle.
    EXPECT_LE(back, 2 * kPeriodS + 1.5) << tavlo.Stderr();
    EXPECT_EQ(DataRecords(monitor.dir)[0].Address, 5);
  }
  EXPECT_FALSE(tavlo.Ended(0));
  const std::string err = tavlo.Stderr();
  EXPECT_EQ(Count(err, "Tavlo: Порт COM1 снова доступен"), 5u) << err;
  EXPECT_GE(Count(err, "Tavlo: Порт COM1 недоступен: "), 5u) << err;
}

TEST(Rs485Monitor, ReconnectsToASerialServerThatComesBack) {
  TempDir monitor;
  auto net = std::make_unique<SimProcess>();
  ASSERT_TRUE(net->StartTcp(kNetwork)) << net->Error();
  const std::string link = net->Link();
  const int port = std::stoi(link.substr(link.rfind(':') + 1));
  WriteMonitorFolder(monitor.dir, link, {5});
  TavloProcess tavlo(monitor.dir);
  ASSERT_TRUE(tavlo.Start()) << tavlo.Stderr();
  ASSERT_GE(WaitFor(5 * kPeriodS, [&] { return !DataRecords(monitor.dir).empty(); }), 0)
      << tavlo.Stderr();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    net.reset();
    ASSERT_GE(WaitFor(3 * kPeriodS, [&] { return DataRecords(monitor.dir).empty(); }), 0)
        << tavlo.Stderr();
    net = std::make_unique<SimProcess>();
    ASSERT_TRUE(net->StartTcp(kNetwork, port)) << net->Error();
    const double back = WaitFor(4 * kPeriodS, [&] { return !DataRecords(monitor.dir).empty(); });
    std::printf("server round %d: data back %.1f s after the server\n", round, back);
    ASSERT_GE(back, 0) << tavlo.Stderr();
    EXPECT_LE(back, 2 * kPeriodS + 1.5) << tavlo.Stderr();
  }
  EXPECT_EQ(Count(tavlo.Stderr(), "Tavlo: Порт COM1 снова доступен"), 2u) << tavlo.Stderr();
}

TEST(Rs485Monitor, RunsWithoutABusHoldsItsFolderAndEndsCleanlyOnSigterm) {
  SimProcess net;
  ASSERT_TRUE(net.Start(kNetwork)) << net.Error();
  TempDir monitor;
  WriteMonitorFolder(monitor.dir, net.Link(), {5});
  TavloProcess tavlo(monitor.dir);
  ASSERT_TRUE(tavlo.Start(false)) << tavlo.Stderr();
  ASSERT_GE(WaitFor(5 * kPeriodS, [&] { return !DataRecords(monitor.dir).empty(); }), 0)
      << tavlo.Stderr();
  EXPECT_FALSE(MonitorOnBus());

  // A second monitor of the same folder, with or without a bus, is told
  // who holds it and leaves the folder alone.
  const std::string busy = "Папка программы " + monitor.dir.string() +
                           " занята другим процессом (PID " + std::to_string(tavlo.Pid()) + ")";
  const std::string runtime = (monitor.dir / "run").string();
  const std::vector<std::vector<std::string>> seconds = {
      {TAVLO_PATH, "--home", monitor.dir.string()},
      {"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR=" + runtime, TAVLO_PATH,
       "--home", monitor.dir.string()}};
  for (const auto& argv : seconds) {
    std::string out, err;
    EXPECT_EQ(RunProgram(argv, &out, &err, 20000), 1) << err;
    EXPECT_NE(err.find(busy), std::string::npos) << err;
  }
  EXPECT_FALSE(tavlo.Ended(0));

  const int status = tavlo.Terminate();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << tavlo.Stderr();
  const auto size = fs::file_size(monitor.dir / "TavloData.list");
  EXPECT_EQ(size % 57, 0u);
  EXPECT_EQ(DataRecords(monitor.dir).size(), size / 57);
  // The line is free for the next one; so is the folder.
  fs::remove(monitor.dir / "TavloData.list");
  TavloProcess next(monitor.dir);
  ASSERT_TRUE(next.Start(false)) << next.Stderr();
  EXPECT_GE(WaitFor(5 * kPeriodS, [&] { return !DataRecords(monitor.dir).empty(); }), 0)
      << next.Stderr();
  EXPECT_EQ(next.Stderr().find("недоступен"), std::string::npos) << next.Stderr();
}

}  // namespace
}  // namespace vorn::e2e

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
