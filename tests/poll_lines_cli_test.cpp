// vorn2ctl against simulated devices: one writer per program folder (a
// second download is refused while the first runs, and a killed first frees
// the folder at once), and a polling run over several modem lines at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

struct Home {
  fs::path dir =
      fs::temp_directory_path() / ("vorn_poll_lines_" + std::to_string(std::random_device{}()));
  Home() { fs::create_directories(dir); }
  ~Home() { fs::remove_all(dir); }
  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), {VORN2CTL_PATH, "--home", dir.string(), "--yes"});
    return args;
  }
  int Run(const std::vector<std::string>& args, std::string* out, std::string* err) const {
    return RunProgram(Args(args), out, err, 180000);
  }
  std::string LockHolder() const {
    std::ifstream in(dir / "vorn.lock");
    std::string pid;
    std::getline(in, pid);
    return pid;
  }
};

// vorn2ctl left running in the background, its output thrown away.
pid_t Spawn(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits (at most 20 s) until `holds` is true, checking every 50 ms.
template <class F>
bool WaitFor(F holds) {
  for (int i = 0; i < 400; ++i) {
    if (holds()) return true;
    poll(nullptr, 0, 50);
  }
  return false;
}

TEST(FolderLockCli, SecondWriterIsRefusedUntilTheFirstIsKilled) {
  // A device that never answers keeps the first download busy.
  SimProcess silent;
  ASSERT_TRUE(silent.Start({"--scenario", "gas", "--silent-handshakes", "1000"})) << silent.Error();
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", "15.03.2026 12:20:00"})) << sim.Error();
  Home home;
  std::string out, err;
  const pid_t first = Spawn(home.Args({"download", "--port", silent.Link(), "--depth", "1"}));
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitFor([&] { return home.LockHolder() == std::to_string(first); }));

  const std::string busy = "Папка программы " + home.dir.string() +
                           " занята другим процессом (PID " + std::to_string(first) + ")";
  struct Case {
    std::vector<std::string> args;
    int code;
  } writers[] = {
      {{"download", "--port", sim.Link(), "--depth", "1"}, 1},
      {{"poll", "--port", sim.Link(), "--link", "modem"}, 1},
      {{"polling-list", "add", "12345", "Котельная", "111"}, 1},
  };
  for (const Case& c : writers) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(home.Run(c.args, &out, &err), c.code) << out << err;
    EXPECT_NE(err.find(busy), std::string::npos) << err;
  }
  // Readers need no lock.
  EXPECT_EQ(home.Run({"registry"}, &out, &err), 0) << err;
  EXPECT_EQ(home.Run({"polling-list"}, &out, &err), 0) << err;

  // A first start into a folder that is not there yet makes it, lock first.
  const fs::path fresh = home.dir / "fresh";
  EXPECT_EQ(RunProgram({VORN2CTL_PATH, "--home", fresh.string(), "polling-list", "add", "12345",
                        "Котельная", "111"},
                       &out, &err),
            0)
      << err;
  EXPECT_TRUE(fs::exists(fresh / "vorn.lock"));

  // A killed holder frees the folder at once: no stale lock to clear.
  ASSERT_EQ(kill(first, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  EXPECT_EQ(home.Run({"download", "--port", sim.Link(), "--depth", "1"}, &out, &err), 0) << err;
  EXPECT_NE(out.find("serial 12345"), std::string::npos) << out;
}

// The fields of one entry of the --json summary, in order of the text.
std::vector<std::string> JsonValues(const std::string& json, const std::string& key) {
  std::vector<std::string> values;
  const std::string k = "\"" + key + "\":";
  for (size_t at = json.find(k); at != std::string::npos; at = json.find(k, at + 1)) {
    const size_t from = at + k.size();
    const size_t end = json.find_first_of(",}", from);
    values.push_back(json.substr(from, end - from));
  }
  return values;
}

TEST(PollLinesCli, SeveralModemsShareTheListAndADeadLineIsGivenUp) {
  std::vector<std::unique_ptr<SimProcess>> sims;
  for (const char* serial : {"11111", "22222", "33333"}) {
    sims.push_back(std::make_unique<SimProcess>());
    ASSERT_TRUE(sims.back()->Start({"--scenario", "gas", "--clock", "15.03.2026 12:20:00",
                                    "--serial", serial, "--modem", "--connect-delay", "1500"}))
        << sims.back()->Error();
  }
  Home home;
  std::string out, err;
  for (int i = 1; i <= 7; ++i) {
    ASSERT_EQ(
        home.Run({"polling-list", "add", "0000", "Объект", std::to_string(100 + i)}, &out, &err), 0)
        << err;
  }
  const std::string dead = (home.dir / "no-such-port").string();
  const std::string ports =
      sims[0]->Link() + "," + dead + "," + sims[1]->Link() + "," + sims[2]->Link();
  const int code =
      home.Run({"poll", "--link", "modem", "--ports", ports, "--depth", "1", "--json"}, &out, &err);
  EXPECT_EQ(code, 0) << out << err;
  EXPECT_EQ(JsonValues(out, "polled").size(), 8u) << out;  // 7 entries and the total
  EXPECT_NE(out.find("\"polled\":7,\"not_polled\":0"), std::string::npos) << out;
  const std::vector<std::string> lines = JsonValues(out, "line");
  // Each entry names the line that served it; every live line served some.
  std::set<std::string> used(lines.begin(), lines.begin() + 7);
  EXPECT_EQ(used.size(), 3u) << out;
  EXPECT_EQ(used.count("\"" + dead + "\""), 0u) << out;
  EXPECT_NE(out.find("{\"line\":\"" + dead + "\",\"given_up\":true"), std::string::npos) << out;
  EXPECT_NE(err.find("line " + dead + " given up"), std::string::npos) << err;
  EXPECT_NE(JsonValues(out, "rows").back(), "0") << out;  // the total

  // The list on disk holds what the run learnt: serials and poll dates.
  ASSERT_EQ(home.Run({"polling-list"}, &out, &err), 0) << err;
  EXPECT_EQ(out.find("0000"), std::string::npos) << out;
  for (const char* serial : {"11111", "22222", "33333"}) {
    EXPECT_NE(out.find(serial), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(home.dir / "Data" / ("V2_" + std::string(serial))));
  }
  ASSERT_EQ(home.Run({"registry"}, &out, &err), 0) << err;
  for (const char* serial : {"11111", "22222", "33333"}) {
    EXPECT_NE(out.find(serial), std::string::npos) << out;
  }

  // Usage: RS-485 has one monitor; a port named twice.
  EXPECT_EQ(home.Run({"poll", "--link", "rs485", "--ports", "COM1,COM2"}, &out, &err), 2) << err;
  EXPECT_EQ(home.Run({"poll", "--ports", "COM1,COM1"}, &out, &err), 2) << err;
}

TEST(PollLinesCli, ADownloadPastTheLimitIsAbandonedAndTheRunEnds) {
  // Behind the first modem a device that answers the call but never a
  // request: without a limit its download would hold the line.
  SimProcess stalled, good;
  ASSERT_TRUE(stalled.Start({"--scenario", "gas", "--serial", "44444", "--modem", "--connect-delay",
                             "1500", "--silent-handshakes", "1000000"}))
      << stalled.Error();
  ASSERT_TRUE(good.Start({"--scenario", "gas", "--clock", "15.03.2026 12:20:00", "--serial",
                          "55555", "--modem", "--connect-delay", "1500"}))
      << good.Error();
  Home home;
  std::string out, err;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(
        home.Run({"polling-list", "add", "0000", "Объект", std::to_string(200 + i)}, &out, &err), 0)
        << err;
  }
  const std::string abandoned = "скачивание прервано через 15 с";

  // Alone on the stalled line the entry is not polled, and the run ends.
  EXPECT_EQ(home.Run({"poll", "--link", "modem", "--port", stalled.Link(), "--only", "1", "--depth",
                      "1", "--download-limit", "15", "--json"},
                     &out, &err),
            1)
      << out << err;
  EXPECT_NE(out.find("\"polled\":0,\"not_polled\":1"), std::string::npos) << out;
  EXPECT_NE(err.find(abandoned), std::string::npos) << err;

  // Beside a good line the stalled line's entries are carried by the other.
  const int code =
      home.Run({"poll", "--link", "modem", "--ports", stalled.Link() + "," + good.Link(), "--depth",
                "1", "--download-limit", "15", "--json"},
               &out, &err);
  EXPECT_EQ(code, 0) << out << err;
  EXPECT_NE(out.find("\"polled\":3,\"not_polled\":0"), std::string::npos) << out;
  const std::vector<std::string> lines = JsonValues(out, "line");
  ASSERT_GE(lines.size(), 3u) << out;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i], "\"" + good.Link() + "\"") << out;
  EXPECT_NE(err.find(abandoned), std::string::npos) << err;

  for (const char* bad : {"0", "86401", "x"}) {
    EXPECT_EQ(home.Run({"poll", "--link", "modem", "--download-limit", bad}, &out, &err), 2) << bad;
    EXPECT_NE(err.find("--download-limit takes 1 to 86400 seconds"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace vorn::e2e
