// "--missing-only" against the full download: from the same stored state and
// the same simulated device, both must leave the same rows in every table.
// Stored states: nothing, yesterday's download, a smaller one, one cut short.
// A device whose re-lived days hold other values must still stop the
// missing-only run with "Ошибка 18" and change no stored row.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/TVorn2s.h"
#include "main/link/DirectLink.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

const char* const kNow = "15.03.2026 12:20:00";
const char* const kAllKinds = "m1,d1,h1,m2,d2,h2,m3,d3,h3,m4,d4,h4";
constexpr int kDepth = 20;

// Every archive table of a home: table name -> key (DT, H) -> row texts.
using Rows = std::map<std::string, std::map<std::string, std::string>>;

Rows TablesOf(const fs::path& home) {
  Rows rows;
  const fs::path data = home / "Data";
  if (!fs::exists(data)) return rows;
  for (const auto& dir : fs::directory_iterator(data)) {
    if (!dir.is_directory() || dir.path().filename().string().rfind("V2_", 0) != 0) continue;
    for (const auto& f : fs::directory_iterator(dir.path())) {
      const std::string name = f.path().filename().string();
      if (f.path().extension() != ".dbf" || name.find("0A.") != std::string::npos) continue;
      DbfTable t;
      EXPECT_TRUE(t.Open(f.path().string(), DbfOpenMode::ReadOnly).ok()) << name;
      auto& table = rows[name];
      t.ForEachRow([&](const DbfRecord& r) {
        std::string all;
        for (const DbfField& field : r.Layout()->Fields()) all += r.GetText(field.name) + "|";
        table[r.GetText("DT") + " " + r.GetText("H")] = all;
        return true;
      });
    }
  }
  return rows;
}

int Vorn2ctl(const fs::path& home, const std::string& port, std::vector<std::string> extra,
             std::string* out, std::string* err) {
  std::vector<std::string> argv = {VORN2CTL_PATH, "--home", home.string(), "--yes",
                                   "download",    "--port", port};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProgram(argv, out, err, 110000);
}

// A download in-process, stopped by the user when the transfer window shows
// `abortAt` (never when it is empty).
void Seed(const fs::path& home, const std::string& link, int depth, const std::string& abortAt,
          bool allKinds = true) {
  fs::create_directories(home / "Data" / "Dev");
  ASSERT_TRUE(EnsureTemplates(home, home / "Data" / "Dev").ok());
  CallbackEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{SystemClock::Instance(), pump, dialogs, view};
  pump.Set([&] {
    if (!abortAt.empty() && view.Text(TransferLabel::StepText) == abortAt &&
        host.AbortCode == AbortCode::None) {
      host.AbortCode = AbortCode::Stopped;
      host.UserAbort = true;
    }
  });
  LinkFields fields;
  DirectLink dl(host, fields);
  DirectPortSettings ps;
  ps.PortName = link;
  dl.SetPortSettings(ps);
  dl.BeginTransfer();
  ASSERT_TRUE(dl.OpenLink());
  CurrentDevice current;
  DeviceSnapshot device;
  TVorn2s acq(host, dl, fields, current, device);
  DownloadOptions o;
  o.dataDir = home / "Data";
  o.devDir = home / "Data" / "Dev";
  o.progDir = home;
  o.depth = depth;
  if (allKinds) {
    o.kinds.fill(true);
  } else {
    o.kinds = {true, true, true, false, false, false, false, false, false, false, false, false};
  }
  acq.SetOptions(o);
  acq.StartPoll();
  acq.DowArch();
  dl.CloseLink();
  EXPECT_EQ(host.AbortCode == AbortCode::None, abortAt.empty());
}

struct StoredState {
  const char* name;
  const char* seedClock;  // nullptr: nothing stored before
  int seedDepth;
  bool allKinds;
  const char* abortAt;  // the seed download is stopped here ("" never)
};

const StoredState kStates[] = {
    {"nothing", nullptr, 0, true, ""},
    {"yesterday", "14.03.2026 12:20:00", kDepth, true, ""},
    {"smaller", "12.03.2026 08:00:00", 5, false, ""},
    {"interrupted", kNow, kDepth, true, "Часовые архивы канала 1 за текущий месяц. 10.03.2026"},
};

class MissingOnly : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingOnly, StoresWhatTheFullDownloadStoresFromEveryStoredState) {
  const std::string scenario = GetParam();
  for (const StoredState& st : kStates) {
    SCOPED_TRACE(st.name);
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", scenario, "--clock", st.seedClock ? st.seedClock : kNow}))
        << sim.Error();
    const fs::path root = fs::path(sim.Directory());
    const fs::path seed = root / "seed", full = root / "full", missing = root / "missing";
    fs::create_directories(seed);
    if (st.seedClock) {
      Seed(seed, sim.Link(), st.seedDepth, st.abortAt, st.allKinds);
      sim.Stop();
      ASSERT_TRUE(sim.Start({"--scenario", scenario, "--clock", kNow})) << sim.Error();
    }
    const Rows before = TablesOf(seed);
    EXPECT_EQ(before.empty(), st.seedClock == nullptr);
    fs::copy(seed, full, fs::copy_options::recursive);
    fs::copy(seed, missing, fs::copy_options::recursive);

    std::string out, err;
    const std::vector<std::string> args = {"--depth", std::to_string(kDepth), "--kinds", kAllKinds};
    ASSERT_EQ(Vorn2ctl(full, sim.Link(), args, &out, &err), 0) << out << err;
    std::vector<std::string> only = args;
    only.push_back("--missing-only");
    ASSERT_EQ(Vorn2ctl(missing, sim.Link(), only, &out, &err), 0) << out << err;

    const Rows a = TablesOf(full), b = TablesOf(missing);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [table, rows] : a) {
      SCOPED_TRACE(table);
      ASSERT_TRUE(b.count(table));
      EXPECT_EQ(rows.size(), b.at(table).size());
      EXPECT_TRUE(rows == b.at(table));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MissingOnly, ::testing::Values("gas", "heat", "propane"));

// The device clock went back two days and the days it lived again hold other
// values (another seed): the full download stops at its first stored day,
// the missing-only one at the overlap day; both with "Ошибка 18", and no
// stored row is changed.
TEST(MissingOnlyClockBack, StillStopsWithError18AndKeepsStoredRows) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", kNow})) << sim.Error();
  const fs::path root = fs::path(sim.Directory());
  const fs::path seed = root / "seed";
  fs::create_directories(seed);
  Seed(seed, sim.Link(), kDepth, "");
  sim.Stop();
  const Rows before = TablesOf(seed);
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", "13.03.2026 12:20:00", "--seed", "2"}))
      << sim.Error();
  for (const bool missingOnly : {false, true}) {
    SCOPED_TRACE(missingOnly ? "missing-only" : "full");
    const fs::path home = root / (missingOnly ? "missing" : "full");
    fs::copy(seed, home, fs::copy_options::recursive);
    // Two days hold no hole, so only the overlap can meet the new values.
    std::vector<std::string> args = {"--depth", "2", "--kinds", "d1,h1"};
    if (missingOnly) args.push_back("--missing-only");
    std::string out, err;
    EXPECT_EQ(Vorn2ctl(home, sim.Link(), args, &out, &err), 1) << out << err;
    EXPECT_NE((out + err).find("Ошибка 18"), std::string::npos) << out << err;
    const Rows after = TablesOf(home);
    for (const auto& [table, rows] : before) {
      for (const auto& [key, row] : rows) {
        ASSERT_TRUE(after.at(table).count(key)) << table << " " << key;
        EXPECT_EQ(after.at(table).at(key), row) << table << " " << key;
      }
    }
  }
}

}  // namespace
}  // namespace vorn::e2e
