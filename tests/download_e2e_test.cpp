// Whole downloads from the simulator: vorn2ctl into a fresh program
// directory, and the acquisition object in-process for an abort. Every row
// stored must be what the simulator's archive holds for its key.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveDecoder.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/ParamRecord.h"
#include "main/archive/StartText.h"
#include "main/archive/TVorn2s.h"
#include "main/link/DirectLink.h"
#include "sim/ArchiveGenerator.h"
#include "sim/Scenario.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

// The clock must be the same for the simulator's --clock and for Downloaded, so that the expected
// rows are built for the same moment the device saw.
const char* const kClock = "15.03.2026 12:20:00";
const int kDepth = 20;

// Builds the same scenario the simulator was started with, so the expected records come from the
// same generator.
sim::Scenario MakeScenario(const std::string& name, const char* clock) {
  sim::ScenarioConfig cfg;
  cfg.name = name;
  cfg.clock = sim::ParseDateTime(clock);
  return *sim::Scenario::Make(cfg);
}

TDateTime ToDate(const sim::SimDate& d) { return EncodeDate(d.year, d.month, d.day); }
sim::SimDate ToSim(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return {y, m, d};
}

// Table family of a channel as the host names it; none when no archive.
std::optional<TableFamily> HostFamily(const sim::Scenario& s, int channel) {
  switch (s.Family(channel)) {
    case sim::RecordFamily::GVRas:
      return TableFamily::GVRas;
    case sim::RecordFamily::C3H8:
      return TableFamily::C3H8;
    case sim::RecordFamily::GVSU:
      return TableFamily::GVSU;
    case sim::RecordFamily::Par:
      return TableFamily::Par;
    case sim::RecordFamily::Heat:
      return TableFamily::Heat;
    case sim::RecordFamily::Fluid:
      return TableFamily::Fluid;
    case sim::RecordFamily::None:
      break;
  }
  return std::nullopt;
}

// Columns of a family's table and the record field each holds.
std::vector<std::pair<const char*, double ArchiveRecord::*>> FloatColumns(TableFamily f) {
  switch (f) {
    case TableFamily::GVRas:
    case TableFamily::C3H8:
      return {{"P", &ArchiveRecord::P}, {"VP", &ArchiveRecord::VP}, {"VC", &ArchiveRecord::VC}};
    case TableFamily::GVSU:
      return {{"P", &ArchiveRecord::P}, {"VC", &ArchiveRecord::VC}};
    case TableFamily::Par:
      return {{"P", &ArchiveRecord::P},
              {"M", &ArchiveRecord::M},
              {"VK", &ArchiveRecord::VK},
              {"Q", &ArchiveRecord::Q}};
    case TableFamily::Heat:
      return {{"P1", &ArchiveRecord::P1},
              {"M1", &ArchiveRecord::M1},
              {"P2", &ArchiveRecord::P2},
              {"M2", &ArchiveRecord::M2},
              {"Q", &ArchiveRecord::Q}};
    case TableFamily::Fluid:
      return {{"V", &ArchiveRecord::V}, {"P", &ArchiveRecord::P}};
  }
  return {};
}
// Every family has NPIT, NDAT and VIZD. Heat has T1 and T2 instead of T, and Par also has TX.
// These columns are compared exactly, not within a tolerance.
std::vector<std::pair<const char*, int ArchiveRecord::*>> IntColumns(TableFamily f) {
  std::vector<std::pair<const char*, int ArchiveRecord::*>> c = {{"NPIT", &ArchiveRecord::NPIT},
                                                                 {"NDAT", &ArchiveRecord::NDAT},
                                                                 {"VIZD", &ArchiveRecord::VIZD}};
  if (f == TableFamily::Heat) {
    c.push_back({"T1", &ArchiveRecord::T1});
    c.push_back({"T2", &ArchiveRecord::T2});
  } else {
    c.push_back({"T", &ArchiveRecord::T});
  }
  if (f == TableFamily::Par) c.push_back({"TX", &ArchiveRecord::TX});
  return c;
}

// The row key is the date plus the hour. Daily and monthly rows use hour 0. The defaulted
// comparison orders keys for std::map and std::set.
struct Key {
  TDateTime dt;
  int h;
  auto operator<=>(const Key&) const = default;
};

// What the download must have stored in one table: key -> record.
using Expected = std::map<Key, ArchiveRecord>;

// Rebuilds the archive the simulator serves at a given clock from the scenario's generator. Each
// record is decoded with the host's decoder, and the result is compared with the DBF tables a
// download left under home.
class Downloaded {
 public:
  Downloaded(const std::string& scenario, fs::path home, const char* clock = kClock)
      : s_(MakeScenario(scenario, clock)), gen_(s_), home_(std::move(home)) {
    now_ = *sim::ParseDateTime(clock);
    T_ = ToDate(now_.date);
    D_ = s_.ContractHour();
    std::string serial = s_.Serial();
    // Leading zeros are dropped, because table names and the SERIAL column use the short form.
    serial_ = serial.substr(serial.find_first_not_of('0'));
  }
  const std::string& Serial() const { return serial_; }
  fs::path TableDir() const { return home_ / "Data" / ("V2_" + serial_); }
  fs::path Table(int channel, ArchivePeriod kind) const {
    // For example, serial 12345, channel 1 and the daily kind give V2_12345/V123451d.dbf, the name
    // the bundle test edits.
    return TableDir() / ("V" + serial_ + std::to_string(channel) + PeriodLetter(kind) + ".dbf");
  }

  // An accounting day K covers clock hours D through D−1 of the next day, and pos is an hour's
  // offset from D. The first day skips positions before the start hour, and the current day stops
  // at the current hour's position, so the unfinished hour is never expected. For example, with D
  // = 10 at 12:20, currentPos = 2, so hours 10 and 11 of today are expected and hour 12 is not.
  Expected Hourly(int channel, TableFamily f, const std::string& startText, int depth) const {
    Expected e;
    auto start = ParseStartText(startText);
    // Without a parsable start text, the archive is taken to begin at the contract hour, so
    // firstPos is 0.
    int startHour = start ? start->hour : D_;
    TDateTime S = T_ - depth;
    // A start hour before D belongs to the accounting day that began on the previous date.
    TDateTime firstK = startHour < D_ ? S - 1 : S;
    TDateTime currentK = now_.hour < D_ ? T_ - 1 : T_;
    int currentPos = (now_.hour - D_ + 24) % 24;
    int firstPos = (startHour - D_ + 24) % 24;
    for (TDateTime K = firstK; K <= currentK; K += 1) {
      for (int pos = 0; pos < 24; ++pos) {
        if (K == firstK && pos < firstPos) continue;
        if (K == currentK && pos >= currentPos) break;
        int H = (D_ + pos) % 24;
        // The hour stored in the key is the clock hour (D + pos) mod 24, not the position.
        Add(e, gen_.Hourly(channel, ToSim(K), H, now_), ArchivePeriod::Hourly, f, K, H);
      }
    }
    return e;
  }
  Expected Daily(int channel, TableFamily f, int depth) const {
    Expected e;
    // This is the last finished accounting day. Before D, yesterday's accounting day is still
    // running, so the last one is T−2. For example, at 12:20 with D = 10 on 15.03.2026 it is
    // 14.03, and depth 20 gives 23.02 through 14.03, which is 20 rows.
    TDateTime last = now_.hour < D_ ? T_ - 2 : T_ - 1;
    for (TDateTime K = T_ - depth; K <= last; K += 1) {
      Add(e, gen_.Daily(channel, ToSim(K), now_), ArchivePeriod::Daily, f, K, 0);
    }
    return e;
  }
  // Finished accounting months: the month of the running accounting day is
  // not read.
  Expected Monthly(int channel, TableFamily f) const {
    Expected e;
    // The month of the running accounting day is left out. Months are compared as year × 12 +
    // month, starting from the scenario's start month.
    const sim::SimDate running = ToSim(now_.hour < D_ ? T_ - 1 : T_);
    sim::SimDate m{s_.Start().year, s_.Start().month, 1};
    while (m.year * 12 + m.month < running.year * 12 + running.month) {
      // A month's row is keyed on the last day of that month with hour 0, for example 30.11.2026
      // for November.
      TDateTime K = EncodeDate(m.year, m.month, sim::DaysInMonth(m.year, m.month));
      Add(e, gen_.Monthly(channel, m.year, m.month, now_), ArchivePeriod::Monthly, f, K, 0);
      m = sim::AddMonths(m, 1);
    }
    return e;
  }

  // Compares a table with the expected rows; also that no key repeats.
  void Check(int channel, ArchivePeriod kind, TableFamily f, const Expected& want,
             bool allowMissing = false) const {
    // Rows are read straight from the file, so the check covers what is stored, not what the
    // program reported.
    SCOPED_TRACE(Table(channel, kind).string());
    DbfTable t;
    ASSERT_TRUE(t.Open(Table(channel, kind).string(), DbfOpenMode::ReadOnly).ok());
    std::vector<DbfRecord> rows;
    ASSERT_TRUE(t.Select(DbfQuery(), rows).ok());
    std::set<Key> seen;
    for (const DbfRecord& r : rows) {
      Key k{*r.GetDateTime("DT"), static_cast<int>(*r.GetNumber("H"))};
      // A repeated key fails here. The second download in the scenario test relies on this check.
      EXPECT_TRUE(seen.insert(k).second) << "key stored twice: " << FormatDate(k.dt) << " " << k.h;
      auto it = want.find(k);
      if (it == want.end()) {
        ADD_FAILURE() << "unexpected row " << FormatDate(k.dt) << " " << k.h;
        continue;
      }
      EXPECT_EQ(r.GetText("SERIAL"), serial_);
      for (auto [col, field] : FloatColumns(f)) {
        double want = it->second.*field;
        // The tolerance is absolute plus relative. For example, an expected value of 1000 allows a
        // difference of up to 0.0011.
        EXPECT_NEAR(*r.GetNumber(col), want, 1e-4 + 1e-6 * std::fabs(want))
            << col << " at " << FormatDate(k.dt) << " " << k.h;
      }
      for (auto [col, field] : IntColumns(f)) {
        EXPECT_EQ(*r.GetNumber(col), it->second.*field)
            << col << " at " << FormatDate(k.dt) << " " << k.h;
      }
    }
    // No unexpected row and no repeated key have been found at this point, so an equal count means
    // every expected key is present. When allowMissing is set, only the rows that exist are
    // verified.
    if (!allowMissing) {
      EXPECT_EQ(seen.size(), want.size());
    }
  }

  const sim::Scenario& Scenario() const { return s_; }
  const sim::ArchiveGenerator& Generator() const { return gen_; }
  const sim::SimDateTime& Now() const { return now_; }

 private:
  void Add(Expected& e, const sim::GeneratedRecord& g, ArchivePeriod kind, TableFamily f,
           TDateTime K, int H) const {
    // Zero slots never produce a row. A record that the decoder marks Skip is dropped as well, so
    // the download must not store it either.
    if (g.state == sim::SlotState::Zero) return;  // not stored
    RawArchiveRecord raw;
    std::copy(g.bytes.begin(), g.bytes.end(), raw.begin());
    // The record is decoded as the host decodes it, with the scenario's steam-record flag and K as
    // its date.
    DecodedRecord d = DecodeArchiveRecord(raw, kind, f, s_.SteamRecordV6(), K);
    if (d.state == RecordState::Skip) return;
    e[{K, H}] = d.record;
  }

  sim::Scenario s_;
  sim::ArchiveGenerator gen_;
  fs::path home_;
  sim::SimDateTime now_;
  TDateTime T_ = 0;
  int D_ = 0;
  std::string serial_;
};

// Returns the START text registered for the serial in Vorn2dev.dbf. If the table does not open or
// no row matches, it returns an empty string, which CheckAll reports as an unregistered device.
std::string StartTextOf(const fs::path& home, const std::string& serial) {
  DbfTable t;
  if (!t.Open((home / "Data" / "Dev" / "Vorn2dev.dbf").string(), DbfOpenMode::ReadOnly).ok())
    return "";
  std::vector<DbfRecord> rows;
  t.Select(DbfQuery().WhereEq("SERIAL", DbfValue::Text(serial)), rows);
  return rows.empty() ? "" : rows[0].GetText("START");
}

int RunDownload(const fs::path& home, const std::string& port, std::vector<std::string> extra,
                std::string* out, std::string* err) {
  // --yes goes before the subcommand and the port right after it. The caller's options follow.
  std::vector<std::string> argv = {VORN2CTL_PATH, "--home", home.string(), "--yes",
                                   "download",    "--port", port};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProgram(argv, out, err, 110000);
}

// Monthly, daily and hourly archives of all four channels.
const char* const kAllKinds = "m1,d1,h1,m2,d2,h2,m3,d3,h3,m4,d4,h4";

// Channels without an archive family are skipped. At least one channel must have been checked, so
// a scenario without archives cannot pass silently.
void CheckAll(const Downloaded& d, const fs::path& home, int depth) {
  const std::string start = StartTextOf(home, d.Serial());
  ASSERT_FALSE(start.empty()) << "device not registered";
  int checked = 0;
  for (int n = 1; n <= 4; ++n) {
    auto f = HostFamily(d.Scenario(), n);
    if (!f) continue;
    d.Check(n, ArchivePeriod::Hourly, *f, d.Hourly(n, *f, start, depth));
    d.Check(n, ArchivePeriod::Daily, *f, d.Daily(n, *f, depth));
    d.Check(n, ArchivePeriod::Monthly, *f, d.Monthly(n, *f));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

class DownloadScenario : public ::testing::TestWithParam<const char*> {};

TEST_P(DownloadScenario, TablesHoldTheDeviceArchiveAndARepeatKeepsOneRowPerKey) {
  const std::string name = GetParam();
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", name, "--clock", kClock})) << sim.Error();
  const fs::path home = fs::path(sim.Directory()) / "home";
  std::string out, err;
  // The first run also fetches the parameter-change archive, which the second run leaves out.
  int rc = RunDownload(home, sim.Link(),
                       {"--depth", std::to_string(kDepth), "--kinds", kAllKinds, "--param-archive"},
                       &out, &err);
  ASSERT_EQ(rc, 0) << out << err;
  Downloaded d(name, home);
  EXPECT_NE(out.find("serial " + d.Serial() + ":"), std::string::npos) << out;
  CheckAll(d, home, kDepth);

  // Side files and the parameter-change table.
  SettingsImage usd;
  // The settings image is read first, because decoding parameter records needs it.
  EXPECT_TRUE(ReadUsd(home / "Data" / "Dev" / ("V2_" + d.Serial() + ".usd"), usd).ok());
  VolumeRecord vc;
  ASSERT_TRUE(ReadVc(home / "Data" / "Dev" / ("V2_" + d.Serial() + ".vc"), vc).ok());
  // The .vc file must carry the date of the simulator's clock.
  EXPECT_EQ(vc.LatestDate, EncodeDate(2026, 3, 15));
  size_t changes = 0;
  for (const auto& rec : d.Generator().ParameterChanges(d.Now())) {
    // Only generated records that decode to a type other than 0 are expected as rows of the 0A
    // table.
    if (ParamRecord::Decode(rec.data(), usd).type != 0) ++changes;
  }
  DbfTable param;
  ASSERT_TRUE(
      param.Open((d.TableDir() / ("V" + d.Serial() + "0A.dbf")).string(), DbfOpenMode::ReadOnly)
          .ok());
  size_t stored = 0;
  ASSERT_TRUE(param.Count(DbfQuery(), stored).ok());
  EXPECT_EQ(stored, changes);
  param.Close();

  // The same days again: every key keeps exactly one row.
  rc = RunDownload(home, sim.Link(), {"--depth", std::to_string(kDepth), "--kinds", kAllKinds},
                   &out, &err);
  ASSERT_EQ(rc, 0) << out << err;
  CheckAll(d, home, kDepth);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DownloadScenario, ::testing::Values("gas", "heat", "propane"));

TEST(DownloadLine, LostBytesStillGiveCorrectTables) {
  SimProcess sim;
  // The simulator is started with --drop-every 3000, and the download runs with --timeout 4.
  // Whatever the host does about the losses, the four tables it fetched must match exactly.
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", kClock, "--drop-every", "3000"}))
      << sim.Error();
  const fs::path home = fs::path(sim.Directory()) / "home";
  std::string out, err;
  int rc = RunDownload(home, sim.Link(),
                       {"--depth", "4", "--kinds", "m1,d1,h1,h2", "--timeout", "4"}, &out, &err);
  ASSERT_EQ(rc, 0) << out << err;
  Downloaded d("gas", home);
  const std::string start = StartTextOf(home, d.Serial());
  auto f1 = *HostFamily(d.Scenario(), 1);
  auto f2 = *HostFamily(d.Scenario(), 2);
  d.Check(1, ArchivePeriod::Hourly, f1, d.Hourly(1, f1, start, 4));
  d.Check(1, ArchivePeriod::Daily, f1, d.Daily(1, f1, 4));
  d.Check(1, ArchivePeriod::Monthly, f1, d.Monthly(1, f1));
  d.Check(2, ArchivePeriod::Hourly, f2, d.Hourly(2, f2, start, 4));
}

// On the 1st before the contract hour the previous month has no record yet.
// A download then must leave it out, so that the next one, after the
// contract hour, stores the month instead of meeting a row it disagrees with.
TEST(DownloadMonthEnd, FirstOfMonthBeforeThenAfterTheContractHour) {
  // Before 10:00 on 01.12 the running accounting day is 30.11, so November is still running. At
  // 10:30 the running day is 01.12, and November is finished.
  const char* const kBefore = "01.12.2026 05:30:00";  // the gas scenario's contract hour is 10
  const char* const kAfter = "01.12.2026 10:30:00";
  const std::vector<std::string> args = {"--depth", "4", "--kinds", "m1,d1,h1"};
  const Key november{EncodeDate(2026, 11, 30), 0};

  // The simulator is stopped before the second one starts. Both downloads write into the same
  // home, so the second meets the first one's tables.
  SimProcess first;
  ASSERT_TRUE(first.Start({"--scenario", "gas", "--clock", kBefore})) << first.Error();
  const fs::path home = fs::path(first.Directory()) / "home";
  std::string out, err;
  ASSERT_EQ(RunDownload(home, first.Link(), args, &out, &err), 0) << out << err;
  first.Stop();
  Downloaded before("gas", home, kBefore);
  const TableFamily f = *HostFamily(before.Scenario(), 1);
  const std::string start = StartTextOf(home, before.Serial());
  // This first checks that the expectation itself leaves November out. The Check that follows then
  // proves that the table holds no November row.
  ASSERT_EQ(before.Monthly(1, f).count(november), 0u);
  before.Check(1, ArchivePeriod::Monthly, f, before.Monthly(1, f));
  before.Check(1, ArchivePeriod::Daily, f, before.Daily(1, f, 4));
  before.Check(1, ArchivePeriod::Hourly, f, before.Hourly(1, f, start, 4));

  SimProcess second;
  ASSERT_TRUE(second.Start({"--scenario", "gas", "--clock", kAfter})) << second.Error();
  ASSERT_EQ(RunDownload(home, second.Link(), args, &out, &err), 0) << out << err;
  Downloaded after("gas", home, kAfter);
  // Now the expectation holds November, and Check requires the stored row to agree with it.
  ASSERT_EQ(after.Monthly(1, f).count(november), 1u);
  after.Check(1, ArchivePeriod::Monthly, f, after.Monthly(1, f));
  after.Check(1, ArchivePeriod::Daily, f, after.Daily(1, f, 4));
  after.Check(1, ArchivePeriod::Hourly, f, after.Hourly(1, f, start, 4));
}

// "Прервать связь" in the middle of the hourly archive: the run stops, the
// rows stored so far are the device's, and no ".vc" is written.
TEST(DownloadAbort, StoredRowsStayValid) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", kClock})) << sim.Error();
  const fs::path home = fs::path(sim.Directory()) / "home";
  fs::create_directories(home / "Data" / "Dev");
  ASSERT_TRUE(EnsureTemplates(home, home / "Data" / "Dev").ok());

  int pumps = 0;
  CallbackEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{SystemClock::Instance(), pump, dialogs, view};
  // The pump callback is driven during the download. It counts the pumps that happen while the
  // step text shows that exact line. At the first such pump it sets the abort once, which stops
  // the download inside channel 1's hourly archive.
  pump.Set([&] {
    // Well into channel 1's hourly archive of the current month.
    if (view.Text(TransferLabel::StepText) ==
        "Часовые архивы канала 1 за текущий месяц. 03.03.2026")
      ++pumps;
    if (pumps == 1 && host.AbortCode == AbortCode::None) {
      host.AbortCode = AbortCode::Stopped;
      host.UserAbort = true;
    }
  });
  LinkFields fields;
  DirectLink link(host, fields);
  DirectPortSettings ps;
  ps.PortName = sim.Link();
  link.SetPortSettings(ps);
  link.BeginTransfer();
  ASSERT_TRUE(link.OpenLink());
  CurrentDevice current;
  DeviceSnapshot device;
  // The acquisition object talks to the DirectLink itself, in-process, so the test's pump and
  // dialogs see every step.
  TVorn2s acq(host, link, fields, current, device);
  DownloadOptions o;
  o.dataDir = home / "Data";
  o.devDir = home / "Data" / "Dev";
  o.progDir = home;
  o.depth = kDepth;
  o.kinds.fill(true);
  acq.SetOptions(o);
  acq.StartPoll();
  acq.DowArch();
  link.CloseLink();

  // The expected abort code is compared by its number.
  EXPECT_EQ(host.AbortCode, AbortCode(3));
  Downloaded d("gas", home);
  auto f = *HostFamily(d.Scenario(), 1);
  ASSERT_TRUE(fs::exists(d.Table(1, ArchivePeriod::Hourly)));
  DbfTable t;
  ASSERT_TRUE(t.Open(d.Table(1, ArchivePeriod::Hourly).string(), DbfOpenMode::ReadOnly).ok());
  size_t rows = 0;
  t.Count(DbfQuery(), rows);
  t.Close();
  EXPECT_GT(rows, 0u);
  // Fewer rows than the full expectation proves the run stopped early. Check with allowMissing
  // then verifies every row that was stored.
  EXPECT_LT(rows, d.Hourly(1, f, device.StartText, kDepth).size());
  d.Check(1, ArchivePeriod::Hourly, f, d.Hourly(1, f, device.StartText, kDepth),
          /*allowMissing=*/true);
  EXPECT_FALSE(fs::exists(o.devDir / ("V2_" + d.Serial() + ".vc")));
  // Nothing after the stop: channel 2's tables stay empty.
  DbfTable t2;
  ASSERT_TRUE(t2.Open(d.Table(2, ArchivePeriod::Hourly).string(), DbfOpenMode::ReadOnly).ok());
  // The count starts at 1, so the expectation fails unless Count sets it to 0.
  size_t rows2 = 1;
  t2.Count(DbfQuery(), rows2);
  EXPECT_EQ(rows2, 0u);
}

}  // namespace
}  // namespace vorn::e2e
