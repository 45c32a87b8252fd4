// A download on a failing disk: the shim in testing/faults makes one
// write-side call of vorn2ctl fail (a write, an fsync, a rename or link of
// the program folder's files) with ENOSPC or EIO. Whichever call it is, the
// exit status is not 0 and the last line of the console names what went
// wrong; nothing is ever reported as saved that was not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

TEST(WriteFaults, EveryFailedWriteOfADownloadMakesItFail) {
#ifndef VORN_FAIL_WRITES
  GTEST_SKIP() << "no failing-disk shim in this build";
#else
  const fs::path root =
      fs::temp_directory_path() / ("vorn_faults_" + std::to_string(std::random_device{}()));
  fs::create_directories(root);
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas"})) << sim.Error();

  // One download into a new folder with the call `n` failed (0: none).
  struct Run {
    int rc;
    std::string err, log;
  };
  auto download = [&](long n, const char* error) {
    const fs::path home = root / ("home" + std::to_string(n));
    const fs::path log = root / ("log" + std::to_string(n));
    std::string out;
    Run r;
    r.rc =
        RunProgram({"/usr/bin/env", std::string("LD_PRELOAD=") + VORN_FAIL_WRITES,
                    "VORN_FAIL_CALL=" + std::to_string(n), std::string("VORN_FAIL_ERRNO=") + error,
                    "VORN_FAIL_UNDER=" + home.string(), "VORN_FAIL_LOG=" + log.string(),
                    VORN2CTL_PATH, "--home", home.string(), "--yes", "download", "--port",
                    sim.Link(), "--depth", "1", "--kinds", "d1", "--param-archive"},
                   &out, &r.err);
    r.log = Slurp(log);
    return r;
  };

  const Run clean = download(0, "ENOSPC");
  ASSERT_EQ(clean.rc, 0) << clean.err;
  const size_t at = clean.log.find("calls ");
  ASSERT_NE(at, std::string::npos) << clean.log;
  const long total = std::stol(clean.log.substr(at + 6));
  ASSERT_GT(total, 20);

  // Spread over the run, and the last calls (the totals, the settings
  // record) one by one.
  std::set<long> positions;
  for (long n = 1; n <= total; n += std::max(1L, total / 10)) positions.insert(n);
  for (long n = std::max(1L, total - 3); n <= total; ++n) positions.insert(n);
  for (long n : positions) {
    const char* error = n % 2 ? "ENOSPC" : "EIO";
    const Run r = download(n, error);
    const size_t failed = r.log.find("failed " + std::to_string(n) + " ");
    ASSERT_NE(failed, std::string::npos) << n << ": " << r.log;
    const std::string call = r.log.substr(failed, r.log.find('\n', failed) - failed);
    EXPECT_NE(r.rc, 0) << call << "\n" << r.err;
    EXPECT_EQ(LastLine(r.err).rfind("vorn2ctl", 0), 0u) << call << "\n" << r.err;
    // The reason is the disk's, in the user's words, never the line's.
    const std::string reason = n % 2 ? "нет места на диске" : "ошибка ввода-вывода";
    if (r.err.find("Ошибка") != std::string::npos && r.err.find("Записи") != std::string::npos) {
      EXPECT_NE(r.err.find(reason), std::string::npos) << call << "\n" << r.err;
    }
    EXPECT_EQ(r.err.find("уменьшить глубину"), std::string::npos) << call << "\n" << r.err;
  }
  sim.Stop();
  fs::remove_all(root);
#endif
}

// The same for an unattended poll: a device whose rows or whose entry of the
// polling list did not reach the disk is not counted as polled.
TEST(WriteFaults, APollWithAFailedWriteDoesNotSayPolled) {
#ifndef VORN_FAIL_WRITES
  GTEST_SKIP() << "no failing-disk shim in this build";
#else
  const fs::path root =
      fs::temp_directory_path() / ("vorn_faults_poll_" + std::to_string(std::random_device{}()));
  fs::create_directories(root);
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--modem", "--connect-delay", "1500"}))
      << sim.Error();

  struct Run {
    int rc;
    std::string out, err, log;
  };
  auto poll = [&](long n, const char* error) {
    const fs::path home = root / ("home" + std::to_string(n));
    const fs::path log = root / ("log" + std::to_string(n));
    std::string out, err;
    EXPECT_EQ(RunProgram({VORN2CTL_PATH, "--home", home.string(), "polling-list", "add", "0000",
                          "Котельная", "111"},
                         &out, &err),
              0)
        << err;
    Run r;
    r.rc = RunProgram({"/usr/bin/env", std::string("LD_PRELOAD=") + VORN_FAIL_WRITES,
                       "VORN_FAIL_CALL=" + std::to_string(n),
                       std::string("VORN_FAIL_ERRNO=") + error, "VORN_FAIL_UNDER=" + home.string(),
                       "VORN_FAIL_LOG=" + log.string(), VORN2CTL_PATH, "--home", home.string(),
                       "--yes", "poll", "--link", "modem", "--port", sim.Link(), "--depth", "1"},
                      &r.out, &r.err);
    r.log = Slurp(log);
    return r;
  };

  const Run clean = poll(0, "ENOSPC");
  ASSERT_EQ(clean.rc, 0) << clean.out << clean.err;
  const size_t at = clean.log.find("calls ");
  ASSERT_NE(at, std::string::npos) << clean.log;
  const long total = std::stol(clean.log.substr(at + 6));
  ASSERT_GT(total, 20);

  std::set<long> positions;
  for (long n = 1; n <= total; n += std::max(1L, total / 5)) positions.insert(n);
  positions.insert(total);
  for (long n : positions) {
    const Run r = poll(n, n % 2 ? "ENOSPC" : "EIO");
    const size_t failed = r.log.find("failed " + std::to_string(n) + " ");
    ASSERT_NE(failed, std::string::npos) << n << ": " << r.log;
    const std::string call = r.log.substr(failed, r.log.find('\n', failed) - failed);
    EXPECT_NE(r.rc, 0) << call << "\n" << r.out << r.err;
    // The disk's reason reaches the user whichever file it was.
    const std::string reason = n % 2 ? "нет места на диске" : "ошибка ввода-вывода";
    EXPECT_NE(r.err.find(reason), std::string::npos) << call << "\n" << r.out << r.err;
    // The device counts as polled only when all it sent was stored: a poll
    // list that could not be rewritten afterwards does not undo that.
    if (call.find("ListInterrogation") == std::string::npos &&
        r.err.find("ListInterrogation") == std::string::npos) {
      EXPECT_EQ(r.out.find("polled 1, not polled 0"), std::string::npos) << call << "\n"
                                                                         << r.out << r.err;
    }
  }
  sim.Stop();
  fs::remove_all(root);
#endif
}

// A file written by a reader command (trends, graph, export with -o) takes
// its name only when whole: whichever write-side call fails, the run says
// so and a file that was there before is left as it was.
TEST(WriteFaults, AFailedOutputFileKeepsTheOldFile) {
#ifndef VORN_FAIL_WRITES
  GTEST_SKIP() << "no failing-disk shim in this build";
#else
  const fs::path root =
      fs::temp_directory_path() / ("vorn_faults_output_" + std::to_string(std::random_device{}()));
  const fs::path home = root / "home";
  const fs::path outDir = root / "out";
  fs::create_directories(outDir);
  std::string out, err;
  {
    // Stored rows and trend records of one device.
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", "gas"})) << sim.Error();
    ASSERT_EQ(RunProgram({VORN2CTL_PATH, "--home", home.string(), "--yes", "download", "--port",
                          sim.Link(), "--depth", "1", "--kinds", "d1"},
                         &out, &err),
              0)
        << err;
    ASSERT_EQ(RunProgram({VORN2CTL_PATH, "--home", home.string(), "--yes", "monitor", "--port",
                          sim.Link(), "--count", "3", "--interval", "1"},
                         &out, &err),
              0)
        << err;
  }
  struct Command {
    std::string file;
    std::vector<std::string> args;
  };
  const std::vector<Command> commands = {
      {"trends.csv", {"trends", "--serial", "12345", "--from", "01.01.2000", "--to", "31.12.2099"}},
      {"graph.xlsx", {"graph", "--serial", "12345", "--table", "d1", "--columns", "P,T"}},
      {"export.csv", {"export", "--serial", "12345", "--table", "d1", "--format", "csv"}},
  };
  const fs::path log = root / "log";
  for (const Command& c : commands) {
    SCOPED_TRACE(c.args.front());
    const fs::path target = outDir / c.file;
    auto run = [&](long n) {
      fs::remove(log);
      std::ofstream(target) << "old\n";
      std::vector<std::string> args = {"/usr/bin/env",
                                       std::string("LD_PRELOAD=") + VORN_FAIL_WRITES,
                                       "VORN_FAIL_CALL=" + std::to_string(n),
                                       "VORN_FAIL_UNDER=" + outDir.string(),
                                       "VORN_FAIL_LOG=" + log.string(),
                                       VORN2CTL_PATH,
                                       "--home",
                                       home.string()};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.insert(args.end(), {"-o", target.string(), "--force"});
      return RunProgram(args, &out, &err);
    };
    ASSERT_EQ(run(0), 0) << err;
    const std::string whole = Slurp(target);
    ASSERT_GT(whole.size(), 20u);
    const std::string clean = Slurp(log);
    const size_t at = clean.find("calls ");
    ASSERT_NE(at, std::string::npos) << clean;
    const long total = std::stol(clean.substr(at + 6));
    ASSERT_GT(total, 1);  // the content, its flush to the disk, the name
    for (long n = 1; n <= total; ++n) {
      EXPECT_NE(run(n), 0) << n << ": " << Slurp(log);
      EXPECT_NE(err.find("нет места на диске"), std::string::npos) << n << ": " << err;
      // Only the folder's flush comes after the new file took the name:
      // then the file is the whole new one, whose name may not be on the disk.
      const std::string call = Slurp(log);
      const bool folder = call.find(" " + outDir.string() + "\n") != std::string::npos;
      if (folder) {
        EXPECT_NE(Slurp(target), "old\n") << call;
      } else {
        EXPECT_EQ(Slurp(target), "old\n") << call;
      }
    }
  }
  fs::remove_all(root);
#endif
}
}  // namespace
}  // namespace vorn::e2e
