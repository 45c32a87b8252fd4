// Downloads from the simulator mirrored into a private PostgreSQL cluster:
// every row of the dBase tables on the server, a server that is down, a
// sync killed at random moments, two program folders writing at once, and
// addresses the server refuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"
#include "main/evidence/ClockLog.h"
#include "main/store/StorePending.h"
#include "testing/PgCluster.h"
#include "tests/SimProcess.h"

extern char** environ;

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kClock = "15.03.2026 12:20:00";
const char* const kAllKinds = "m1,d1,h1,m2,d2,h2,m3,d3,h3,m4,d4,h4";
const char* const kUnavailable = "Центральная база недоступна: ";

PgCluster& Server() {
  static PgCluster* pg = [] {
    auto* p = new PgCluster;
    setenv("PGPASSWORD", PgCluster::Password(), 1);
    if (PgCluster::Available() && !p->Start()) {
      std::fprintf(stderr, "test cluster: %s\n", p->Error().c_str());
    }
    return p;
  }();
  return *pg;
}

// Ends the cluster with the test program.
struct ClusterEnd {
  ~ClusterEnd() {
    if (PgCluster::Available()) Server().Stop();
  }
} clusterEnd;

std::string Psql(const std::string& db, const std::string& sql) {
  const std::string out = Server().Query(db, sql);
  EXPECT_TRUE(Server().Error().empty()) << Server().Error();
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ServerTable(const DbfTable& t) {
  if (t.FieldIndex("VP") >= 0) return "archive_gvras";
  if (t.FieldIndex("TX") >= 0) return "archive_par";
  if (t.FieldIndex("P1") >= 0) return "archive_heat";
  if (t.FieldIndex("V") >= 0) return "archive_fluid";
  return "archive_gvsu";
}

std::string Iso(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, day);
  return b;
}

// Every row of every local table of the device equals its server row, and
// the server holds no other row of the device.
void ExpectMirrored(const fs::path& home, const std::string& serial, const std::string& db) {
  SCOPED_TRACE("device " + serial + " of " + home.string());
  const fs::path dir = DeviceTableDir(home / "Data", serial);
  long long localArchive = 0;
  for (int ch = 1; ch <= 4; ++ch) {
    for (ArchivePeriod kind :
         {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
      const fs::path path = ArchiveTablePath(dir, serial, ch, kind);
      if (!fs::exists(path)) continue;
      DbfTable t;
      ASSERT_TRUE(t.Open(path.string(), DbfOpenMode::ReadOnly).ok());
      std::vector<std::string> cols;
      for (const DbfField& f : t.Fields()) {
        if (f.name != "SERIAL" && f.name != "DT" && f.name != "H") cols.push_back(f.name);
      }
      std::string select = "SELECT dt, h";
      for (const std::string& c : cols) select += ", " + Lower(c);
      std::map<std::string, std::string> server;
      for (const std::string& line :
           Lines(Psql(db, select + " FROM " + ServerTable(t) + " WHERE serial = '" + serial +
                              "' AND channel = " + std::to_string(ch) + " AND period = '" +
                              PeriodLetter(kind) + "'"))) {
        const size_t bar = line.find('|', line.find('|') + 1);
        server[line.substr(0, bar)] = line.substr(bar + 1);
      }
      std::vector<DbfRecord> rows;
      ASSERT_TRUE(t.Select(DbfQuery(), rows).ok());
      localArchive += static_cast<long long>(rows.size());
      EXPECT_EQ(server.size(), rows.size()) << path.filename();
      for (const DbfRecord& r : rows) {
        const int h = kind == ArchivePeriod::Hourly ? static_cast<int>(*r.GetNumber("H")) : 0;
        const std::string key = Iso(*r.GetDateTime("DT")) + "|" + std::to_string(h);
        auto it = server.find(key);
        if (it == server.end()) {
          ADD_FAILURE() << path.filename() << ": no server row " << key;
          continue;
        }
        const std::vector<std::string> values = [&] {
          std::vector<std::string> v;
          std::stringstream in(it->second + "|");
          for (std::string cell; std::getline(in, cell, '|');) v.push_back(cell);
          return v;
        }();
        ASSERT_EQ(values.size(), cols.size()) << it->second;
        for (size_t i = 0; i < cols.size(); ++i) {
          const std::optional<double> local = r.GetNumber(cols[i]);
          if (!local) {
            EXPECT_EQ(values[i], "") << cols[i] << " at " << key;
          } else {
            EXPECT_EQ(std::strtod(values[i].c_str(), nullptr), *local) << cols[i] << " at " << key;
          }
        }
      }
    }
  }
  std::string total;
  for (const char* t :
       {"archive_gvras", "archive_gvsu", "archive_par", "archive_heat", "archive_fluid"}) {
    total += std::string(total.empty() ? "" : " + ") + "(SELECT count(*) FROM " + t +
             " WHERE serial = '" + serial + "')";
  }
  EXPECT_EQ(Psql(db, "SELECT " + total), std::to_string(localArchive));

  // Parameter changes in their order, with their texts.
  const fs::path params = ParamTablePath(dir, serial);
  if (fs::exists(params)) {
    DbfTable t;
    ASSERT_TRUE(t.Open(params.string(), DbfOpenMode::ReadOnly).ok());
    std::vector<DbfRecord> rows;
    ASSERT_TRUE(t.Select(DbfQuery(), rows).ok());
    const std::vector<std::string> server =
        Lines(Psql(db,
                   "SELECT f_1bait, f_2bait, f_3, f_4, f_5, f_6, f_7 FROM param_change "
                   "WHERE serial = '" +
                       serial + "' ORDER BY row_no"));
    ASSERT_EQ(server.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string want;
      for (const char* f : {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"}) {
        want += std::string(want.empty() ? "" : "|") + rows[i].GetText(f);
      }
      EXPECT_EQ(server[i], want) << "parameter change " << i;
    }
    EXPECT_EQ(Psql(db, "SELECT count(*) FROM param_change WHERE serial = '" + serial +
                           "' AND heading IS NULL"),
              "0");
  }
  std::vector<ClockLogRow> clock;
  ReadClockLog(dir, serial, clock);
  EXPECT_EQ(Psql(db, "SELECT count(*) FROM clock_check WHERE serial = '" + serial + "'"),
            std::to_string(clock.size()));
  EXPECT_EQ(Psql(db, "SELECT count(*) FROM device WHERE serial = '" + serial +
                         "' AND kind IS NOT NULL AND contract_hour IS NOT NULL"),
            "1");
}

void WriteOptions(const fs::path& home, const std::string& url) {
  fs::create_directories(home);
  std::ofstream(home / "Vorn2a.options")
      << "store.url=" << url << "\nclock.check=1\nsettings.history=1\n";
}

int Ctl(const fs::path& home, std::vector<std::string> args, std::string* out, std::string* err,
        int timeoutMs = 110000) {
  std::vector<std::string> argv = {VORN2CTL_PATH, "--home", home.string(), "--yes"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, out, err, timeoutMs);
}

int Download(const fs::path& home, const SimProcess& sim, std::string* out, std::string* err,
             int depth = 20) {
  return Ctl(home,
             {"download", "--port", sim.Link(), "--depth", std::to_string(depth), "--kinds",
              kAllKinds, "--param-archive"},
             out, err);
}

class StoreE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PgCluster::Available()) GTEST_SKIP() << PgCluster::MissingText();
    ASSERT_NE(Server().Port(), 0) << Server().Error();
    db_ = Server().CreateDatabase();
    ASSERT_FALSE(db_.empty()) << Server().Error();
  }
  std::string Url() const { return Server().Url(db_); }
  std::string db_;
};

TEST_F(StoreE2E, FullDownloadsOfEveryFamilyAreOnTheServerRowForRow) {
  const std::pair<const char*, const char*> devices[] = {
      {"gas", "12345"}, {"heat", "23456"}, {"propane", "34567"}};
  for (auto [scenario, serial] : devices) {
    SCOPED_TRACE(scenario);
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", scenario, "--clock", kClock})) << sim.Error();
    const fs::path home = fs::path(sim.Directory()) / "home";
    WriteOptions(home, Url());
    std::string out, err;
    ASSERT_EQ(Download(home, sim, &out, &err), 0) << out << err;
    EXPECT_EQ(err.find(kUnavailable), std::string::npos) << err;
    EXPECT_FALSE(IsStorePending(home / "Data", serial));
    ExpectMirrored(home, serial, db_);
    // Written again by a second download: still one row per key.
    ASSERT_EQ(Download(home, sim, &out, &err, 3), 0) << out << err;
    ExpectMirrored(home, serial, db_);
    ASSERT_EQ(Ctl(home, {"store", "sync"}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("nothing to send"), std::string::npos) << out;
  }
  EXPECT_EQ(Psql(db_, "SELECT count(DISTINCT serial) FROM v_daily_totals"), "3");
  EXPECT_NE(Psql(db_, "SELECT count(*) FROM v_hourly_gas"), "0");
  EXPECT_NE(Psql(db_, "SELECT count(*) FROM v_hourly_heat"), "0");
}

TEST_F(StoreE2E, AServerThatIsDownLeavesTheDevicePendingUntilSync) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", kClock})) << sim.Error();
  const fs::path home = fs::path(sim.Directory()) / "home";
  WriteOptions(home, Url());
  ASSERT_TRUE(Server().StopServer()) << Server().Error();
  std::string out, err;
  const int rc = Download(home, sim, &out, &err, 5);
  ASSERT_TRUE(Server().StartServer()) << Server().Error();
  ASSERT_EQ(rc, 0) << out << err;
  EXPECT_NE(err.find(kUnavailable), std::string::npos) << err;
  EXPECT_TRUE(IsStorePending(home / "Data", "12345"));

  ASSERT_EQ(Ctl(home, {"store", "status"}, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("12345"), std::string::npos);
  EXPECT_NE(out.find("yes"), std::string::npos) << out;

  ASSERT_EQ(Ctl(home, {"store", "sync", "--serial", "12345"}, &out, &err), 0) << out << err;
  EXPECT_FALSE(IsStorePending(home / "Data", "12345"));
  ExpectMirrored(home, "12345", db_);
  ASSERT_EQ(Ctl(home, {"store", "sync", "--all"}, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("nothing to send"), std::string::npos) << out;
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Archive rows of each device on the server: none or all of them.
void ExpectWholeOrNothing(const std::string& db, const std::map<std::string, long long>& local) {
  for (const auto& [serial, rows] : local) {
    const std::string n = Server().Query(
        db, "SELECT (SELECT count(*) FROM archive_gvras WHERE serial = '" + serial +
                "') + (SELECT count(*) FROM archive_gvsu WHERE serial = '" + serial +
                "') + (SELECT count(*) FROM archive_par WHERE serial = '" + serial +
                "') + (SELECT count(*) FROM archive_heat WHERE serial = '" + serial +
                "') + (SELECT count(*) FROM archive_fluid WHERE serial = '" + serial + "')");
    if (n.empty()) continue;  // killed before the schema was made
    EXPECT_TRUE(n == "0" || n == std::to_string(rows)) << serial << ": " << n << " of " << rows;
  }
}

TEST_F(StoreE2E, ASyncKilledAtAnyMomentLeavesWholeDevicesAndTheNextCompletes) {
  // One folder with three devices, read without a central database.
  const fs::path home = fs::temp_directory_path() / ("vorn_kill_" + db_);
  struct Cleanup {
    fs::path p;
    ~Cleanup() { fs::remove_all(p); }
  } cleanup{home};
  std::map<std::string, long long> local;
  for (auto [scenario, serial] :
       {std::pair{"gas", "12345"}, std::pair{"heat", "23456"}, std::pair{"propane", "34567"}}) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", scenario, "--clock", kClock})) << sim.Error();
    std::string out, err;
    ASSERT_EQ(Download(home, sim, &out, &err, 5), 0) << out << err;
  }
  for (const std::string& s : LocalDeviceSerials(home / "Data")) {
    std::string out, err;
    local[s] = 0;
    const fs::path dir = DeviceTableDir(home / "Data", s);
    for (int ch = 1; ch <= 4; ++ch) {
      for (ArchivePeriod kind :
           {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
        DbfTable t;
        if (!t.Open(ArchiveTablePath(dir, s, ch, kind).string(), DbfOpenMode::ReadOnly).ok())
          continue;
        size_t n = 0;
        t.Count(DbfQuery(), n);
        local[s] += static_cast<long long>(n);
      }
    }
  }
  ASSERT_EQ(local.size(), 3u);

  // How long a whole sync takes, to kill within it.
  const std::string timing = Server().CreateDatabase();
  const auto t0 = std::chrono::steady_clock::now();
  std::string out, err;
  ASSERT_EQ(Ctl(home, {"store", "sync", "--url", Server().Url(timing)}, &out, &err), 0) << err;
  const auto whole =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
          .count();

  const char* runsText = std::getenv("VORN_STORE_KILL_RUNS");
  const int runs = runsText ? std::atoi(runsText) : 5;
  std::mt19937 rng(std::random_device{}());
  for (int run = 0; run < runs; ++run) {
    const std::string db = run == 0 ? db_ : Server().CreateDatabase();
    ASSERT_FALSE(db.empty());
    const long long at = std::uniform_int_distribution<long long>(0, whole)(rng);
    SCOPED_TRACE("run " + std::to_string(run) + ", kill after " + std::to_string(at) + " us");
    const pid_t pid = Spawn({VORN2CTL_PATH, "--home", home.string(), "store", "sync", "--all",
                             "--url", Server().Url(db)});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(at));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ExpectWholeOrNothing(db, local);
    ASSERT_EQ(Ctl(home, {"store", "sync", "--all", "--url", Server().Url(db)}, &out, &err), 0)
        << out << err;
    for (const auto& [serial, rows] : local) ExpectMirrored(home, serial, db);
  }
}

TEST_F(StoreE2E, TwoFoldersWritingAtOnceEndWithExactlyTheirRows) {
  // Both folders read the gas device; then one a heat and one a propane
  // device, all at the same time into one database.
  SimProcess gasA, gasB, heat, propane;
  ASSERT_TRUE(gasA.Start({"--scenario", "gas", "--clock", kClock})) << gasA.Error();
  ASSERT_TRUE(gasB.Start({"--scenario", "gas", "--clock", kClock})) << gasB.Error();
  ASSERT_TRUE(heat.Start({"--scenario", "heat", "--clock", kClock})) << heat.Error();
  ASSERT_TRUE(propane.Start({"--scenario", "propane", "--clock", kClock})) << propane.Error();
  const fs::path a = fs::path(gasA.Directory()) / "home";
  const fs::path b = fs::path(gasB.Directory()) / "home";
  WriteOptions(a, Url());
  WriteOptions(b, Url());
  int rcA1 = -1, rcA2 = -1, rcB1 = -1, rcB2 = -1;
  std::string outA, errA, outB, errB;
  std::thread ta([&] {
    rcA1 = Download(a, gasA, &outA, &errA, 10);
    if (rcA1 == 0) rcA2 = Download(a, heat, &outA, &errA, 10);
  });
  std::thread tb([&] {
    rcB1 = Download(b, gasB, &outB, &errB, 10);
    if (rcB1 == 0) rcB2 = Download(b, propane, &outB, &errB, 10);
  });
  ta.join();
  tb.join();
  ASSERT_EQ(rcA1, 0) << outA << errA;
  ASSERT_EQ(rcA2, 0) << outA << errA;
  ASSERT_EQ(rcB1, 0) << outB << errB;
  ASSERT_EQ(rcB2, 0) << outB << errB;
  EXPECT_EQ(errA.find(kUnavailable), std::string::npos) << errA;
  EXPECT_EQ(errB.find(kUnavailable), std::string::npos) << errB;
  ExpectMirrored(a, "12345", db_);
  ExpectMirrored(b, "12345", db_);
  ExpectMirrored(a, "23456", db_);
  ExpectMirrored(b, "34567", db_);
  EXPECT_EQ(Psql(db_, "SELECT count(*) FROM device"), "3");
}

TEST_F(StoreE2E, AnAddressTheServerRefusesIsToldAndTouchesNothing) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "heat", "--clock", kClock})) << sim.Error();
  const fs::path home = fs::path(sim.Directory()) / "home";
  std::string out, err;
  ASSERT_EQ(Download(home, sim, &out, &err, 2), 0) << out << err;
  const fs::path table =
      ArchiveTablePath(DeviceTableDir(home / "Data", "23456"), "23456", 1, ArchivePeriod::Hourly);
  const auto size = fs::file_size(table);
  const auto written = fs::last_write_time(table);

  const std::string port = std::to_string(Server().Port());
  const std::pair<const char*, std::string> cases[] = {
      {"wrong password", "postgresql://vorn:Wr0ng-Secret@127.0.0.1:" + port + "/" + db_},
      {"wrong host", "postgresql://vorn@127.0.0.1:1/" + db_},
      {"wrong database", Server().Url("no_such_database")},
  };
  for (const auto& [what, url] : cases) {
    SCOPED_TRACE(what);
    for (const char* sub : {"init", "sync", "status"}) {
      EXPECT_EQ(Ctl(home, {"store", sub, "--url", url}, &out, &err), 1) << out << err;
      EXPECT_NE(err.find(kUnavailable), std::string::npos) << err;
      EXPECT_EQ(err.find("Wr0ng-Secret"), std::string::npos) << err;
      EXPECT_EQ(out.find("Wr0ng-Secret"), std::string::npos) << out;
    }
    EXPECT_FALSE(IsStorePending(home / "Data", "23456"));
  }
  EXPECT_EQ(fs::file_size(table), size);
  EXPECT_EQ(fs::last_write_time(table), written);
  EXPECT_EQ(Psql(db_, "SELECT to_regclass('device') IS NULL"), "t");
}

}  // namespace
}  // namespace vorn::e2e
