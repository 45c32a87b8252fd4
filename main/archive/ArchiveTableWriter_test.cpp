/*
 * Exercises ArchiveTableWriter against real dBase tables, built in a per-test temporary tree by
 * EnsureTemplates and PrepareDeviceTables and then reopened read-only to check what reached the
 * disk. Fake dialogs and a fake transfer view record every message, countdown and list line, so
 * the tests can check what the user sees and the AbortCode left on the Host. Each test destroys
 * its writer, by reset or at the end of a scope, before it reads a table, because the writer keeps
 * tables open until Close() or destruction.
 */
#include "main/archive/ArchiveTableWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <map>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "testing/FakeClock.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// Keeps each shown text in order. Info-box lines are flattened into shown and AskYesNo always
// answers No. Only ShowMessageBox adds to countdowns, so shown and countdowns line up by index
// only while no info box or question was shown.
class RecordingDialogsFake : public UserDialogs {
 public:
  void ShowMessageBox(const std::string& text, int countdownSeconds) override {
    shown.push_back(text);
    countdowns.push_back(countdownSeconds);
  }
  void ShowInfoBox(const std::vector<std::string>& lines, const std::string&) override {
    for (const auto& l : lines) shown.push_back(l);
  }
  Answer AskYesNo(const std::string& text, const std::string&, int) override {
    shown.push_back(text);
    return Answer::No;
  }
  std::vector<std::string> shown;
  std::vector<int> countdowns;
};

// Labels and lists live in maps. Text returns an empty string for a label never set, and AddLine
// appends to each list on its own, so tests can compare the In list's difference lines exactly.
class RecordingViewFake : public TransferView {
 public:
  void SetText(TransferLabel l, const std::string& t) override { labels[l] = t; }
  std::string Text(TransferLabel l) const override {
    auto it = labels.find(l);
    return it == labels.end() ? std::string() : it->second;
  }
  void SetErrorLabelVisible(bool) override {}
  void AddLine(TransferList l, const std::string& line) override { lists[l].push_back(line); }
  void ClearList(TransferList l) override { lists[l].clear(); }
  void SetProgress(int) override {}
  std::map<TransferLabel, std::string> labels;
  std::map<TransferList, std::vector<std::string>> lists;
};

// A GVRas record with fixed counters (NPIT 0, NDAT 1, VIZD 2) and T 2932 unless given. The
// mismatch tests change one field away from these, and callers switch the family to C3H8 or GVSU
// where needed.
ArchiveRecord Gas(double p, double vp, double vc, int t = 2932) {
  ArchiveRecord r;
  r.family = TableFamily::GVRas;
  r.P = p;
  r.VP = vp;
  r.VC = vc;
  r.T = t;
  r.NPIT = 0;
  r.NDAT = 1;
  r.VIZD = 2;
  return r;
}

class ArchiveTableWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make each tree distinct between concurrent runs and tests;
    // remove_all first clears what a crashed run left behind.
    root_ = fs::temp_directory_path() /
            ("vorn_writer_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    data_ = root_ / "Data";
    // The templates must exist first, because PrepareDeviceTables copies their bytes into V2_1234.
    ASSERT_TRUE(EnsureTemplates(root_, data_ / "Dev").ok());
    // channels: 1 flowmeter gas, 2 orifice gas, 3 steam, 4 liquid
    ASSERT_TRUE(
        PrepareDeviceTables(data_, root_, "1234", DeviceKind::Gas, {'V', 'D', 'S', 'L'}).ok());
  }
  void TearDown() override { fs::remove_all(root_); }

  std::unique_ptr<ArchiveTableWriter> Writer(bool updateExisting = true,
                                             std::string serial = "1234") {
    return std::make_unique<ArchiveTableWriter>(host_, data_, serial, updateExisting);
  }

  // Opens the same path the writer uses. Tests index the result by position, so they rely on
  // Select with a default query returning live rows in file order.
  std::vector<DbfRecord> Rows(const std::string& serial, int channel, ArchivePeriod kind) {
    DbfTable t;
    std::vector<DbfRecord> rows;
    const fs::path p = data_ / ("V2_" + serial) / ArchiveTableName(serial, channel, kind);
    DbfStatus st = t.Open(p.string(), DbfOpenMode::ReadOnly);
    EXPECT_TRUE(st.ok()) << st.text;
    if (st.ok()) {
      EXPECT_TRUE(t.Select(DbfQuery(), rows).ok());
    }
    return rows;
  }

  // Maps each column name to its stored text, so expectations check formatting (width, decimals)
  // and not only values.
  static std::map<std::string, std::string> Texts(const DbfRecord& r) {
    std::map<std::string, std::string> m;
    for (const DbfField& f : r.Layout()->Fields()) m[f.name] = r.GetText(f.name);
    return m;
  }

  const TDateTime day_ = EncodeDate(2009, 3, 5);
  FakeClock clock_;
  NullEventPump pump_;
  RecordingDialogsFake dialogs_;
  RecordingViewFake view_;
  Host host_{clock_, pump_, dialogs_, view_};
  fs::path root_, data_;
};

// Each family goes to its own channel at hour 7. Expected texts show the decimals per column: P
// five, VP and VC six, M, VK and Q four, and whole-number columns none. So 1.23456 is stored as
// 1.2346 and 0.29419950 as 0.29420, and DT is stored as eight digits, year, month, day.
TEST_F(ArchiveTableWriterTest, EachFamilyStoresItsColumns) {
  ArchiveRecord gas = Gas(0.512, 1.5, 1.2);
  ArchiveRecord orifice;
  orifice.family = TableFamily::GVSU;
  orifice.P = 0.3;
  orifice.T = 2900;
  orifice.VC = 12;
  orifice.NPIT = 10;
  ArchiveRecord steam;
  steam.family = TableFamily::Par;
  steam.P = 0.7;
  steam.T = 4500;
  steam.TX = 2800;
  steam.M = 2.5;
  steam.VK = -1;
  steam.Q = 1.23456;
  ArchiveRecord liquid;
  liquid.family = TableFamily::Fluid;
  liquid.V = 2.5;
  liquid.P = 0.29419950;
  liquid.T = 2931;
  liquid.NDAT = 4;
  struct {
    const char* what;
    int channel;
    ArchiveRecord rec;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"flowmeter gas",
       1,
       gas,
       {{"SERIAL", "1234"},
        {"DT", "20090305"},
        {"H", "7"},
        {"P", "0.51200"},
        {"T", "2932"},
        {"VP", "1.500000"},
        {"VC", "1.200000"},
        {"NPIT", "0"},
        {"NDAT", "1"},
        {"VIZD", "2"}}},
      {"orifice gas",
       2,
       orifice,
       {{"P", "0.30000"}, {"T", "2900"}, {"VC", "12.000000"}, {"NPIT", "10"}, {"H", "7"}}},
      {"steam",
       3,
       steam,
       {{"P", "0.70000"},
        {"T", "4500"},
        {"TX", "2800"},
        {"M", "2.5000"},
        {"VK", "-1.0000"},
        {"Q", "1.2346"}}},
      {"liquid", 4, liquid, {{"V", "2.5000"}, {"P", "0.29420"}, {"T", "2931"}, {"NDAT", "4"}}},
  };
  // One writer serves all four channels; each table opens on first use and RowsWritten counts per
  // table, so every channel stays at 1.
  auto w = Writer();
  for (const auto& c : cases) {
    ArchiveWriteResult res = w->Write({c.channel, ArchivePeriod::Hourly, day_, 7}, c.rec);
    ASSERT_EQ(res.status, ArchiveWriteStatus::Inserted) << c.what << ": " << res.text;
    EXPECT_EQ(w->RowsWritten(c.channel, ArchivePeriod::Hourly), 1);
  }
  // Destroying the writer flushes and closes the four tables before they are reopened read-only.
  w.reset();
  for (const auto& c : cases) {
    auto rows = Rows("1234", c.channel, ArchivePeriod::Hourly);
    ASSERT_EQ(rows.size(), 1u) << c.what;
    auto texts = Texts(rows[0]);
    for (const auto& [field, text] : c.expected) EXPECT_EQ(texts[field], text) << c.what << field;
  }
  // Successful inserts show no message and leave AbortCode at 0.
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_EQ(host_.AbortCode, AbortCode(0));
}

TEST_F(ArchiveTableWriterTest, HeatAndPropaneDevices) {
  ASSERT_TRUE(
      PrepareDeviceTables(data_, root_, "777", DeviceKind::Heat, {'H', 'T', 'L', '\xFF'}).ok());
  ASSERT_TRUE(
      PrepareDeviceTables(data_, root_, "55", DeviceKind::Propane, {'P', '\xFF', '\xFF', '\xFF'})
          .ok());
  ArchiveRecord heat;
  heat.family = TableFamily::Heat;
  heat.P1 = 6;
  heat.T1 = 3500;
  heat.M1 = 12.5;
  heat.P2 = 3;
  heat.T2 = 3000;
  heat.M2 = 11.75;
  heat.Q = 0.125;
  heat.NPIT = 240;
  // Propane reuses the gas columns; WriteGVRas takes C3H8 records, and TemplateFileName maps C3H8
  // to the GVRas template.
  ArchiveRecord propane = Gas(0.980665, 1500, 0.5);
  propane.family = TableFamily::C3H8;
  {
    auto heatWriter = Writer(true, "777");
    EXPECT_EQ(heatWriter->WriteHeat({1, ArchivePeriod::Daily, day_, 0}, heat).status,
              ArchiveWriteStatus::Inserted);
    auto propaneWriter = Writer(true, "55");
    EXPECT_EQ(propaneWriter->WriteGVRas({1, ArchivePeriod::Monthly, day_, 0}, propane).status,
              ArchiveWriteStatus::Inserted);
  }
  auto h = Texts(Rows("777", 1, ArchivePeriod::Daily).at(0));
  EXPECT_EQ(h["P1"], "6.00000");  // whole numbers with five decimals
  EXPECT_EQ(h["T1"], "3500");
  EXPECT_EQ(h["M1"], "12.5000");
  EXPECT_EQ(h["P2"], "3.00000");
  EXPECT_EQ(h["M2"], "11.7500");
  EXPECT_EQ(h["Q"], "0.1250");
  EXPECT_EQ(h["NPIT"], "240");
  // A daily table stores H as 0 even though the key carries hour 0 anyway.
  EXPECT_EQ(h["H"], "0");
  auto p = Texts(Rows("55", 1, ArchivePeriod::Monthly).at(0));
  EXPECT_EQ(p["VP"], "1500.000000");
  EXPECT_EQ(p["VC"], "0.500000");
  // 0.980665 rounded to five decimals is stored as 0.98067.
  EXPECT_EQ(p["P"], "0.98067");
}

// Hourly rows are keyed by DT and H: hours 5, 6, 5 give two rows, and the third write replaces the
// hour-5 row. Daily rows are keyed by DT only: the three same-day writes collapse into one row
// with H 0, and day_ + 1 adds a second row.
TEST_F(ArchiveTableWriterTest, KeysAreDateAndHourForHourlyTablesOnly) {
  auto w = Writer();
  ArchiveRecord liquid;
  liquid.family = TableFamily::Fluid;
  const int hours[] = {5, 6, 5};
  for (int i = 0; i < 3; ++i) {
    // V takes the values 1, 2, 3, so the stored V shows which write survived.
    liquid.V = i + 1;
    ASSERT_TRUE(w->WriteFluid({4, ArchivePeriod::Hourly, day_, hours[i]}, liquid).ok());
    ASSERT_TRUE(w->WriteFluid({4, ArchivePeriod::Daily, day_, hours[i]}, liquid).ok());
  }
  ASSERT_TRUE(w->WriteFluid({4, ArchivePeriod::Daily, day_ + 1, 0}, liquid).ok());
  w.reset();
  auto hourly = Rows("1234", 4, ArchivePeriod::Hourly);
  ASSERT_EQ(hourly.size(), 2u);
  EXPECT_EQ(hourly[0].GetText("H"), "5");
  EXPECT_EQ(hourly[0].GetText("V"), "3.0000");
  EXPECT_EQ(hourly[1].GetText("H"), "6");
  EXPECT_EQ(hourly[1].GetText("V"), "2.0000");
  auto daily = Rows("1234", 4, ArchivePeriod::Daily);
  ASSERT_EQ(daily.size(), 2u);
  EXPECT_EQ(daily[0].GetText("H"), "0");
  EXPECT_EQ(daily[0].GetText("V"), "3.0000");  // the last write of the day
}

// The first writer has UpdateExisting on, so the second write to hour 3 is Updated and RowsWritten
// counts both writes (2) even though the table holds one row.
TEST_F(ArchiveTableWriterTest, SecondWriteOfAKeyReplacesOrKeepsTheRow) {
  {
    auto w = Writer();
    EXPECT_EQ(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 3}, Gas(0.512, 1.0, 1.0)).status,
              ArchiveWriteStatus::Inserted);
    EXPECT_EQ(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 3}, Gas(0.498, 1.04, 1.05)).status,
              ArchiveWriteStatus::Updated);
    EXPECT_EQ(w->RowsWritten(1, ArchivePeriod::Hourly), 2);
  }
  auto rows = Rows("1234", 1, ArchivePeriod::Hourly);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetText("P"), "0.49800");
  {
    // With UpdateExisting off, the existing key is Kept and not counted, and a new hour is still
    // Inserted. rows[0] is the hour-3 row, which keeps P 0.49800 and VC 1.050000 from the earlier
    // update.
    auto w = Writer(/*updateExisting=*/false);
    EXPECT_EQ(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 3}, Gas(0.51, 1.1, 1.1)).status,
              ArchiveWriteStatus::Kept);
    EXPECT_EQ(w->RowsWritten(1, ArchivePeriod::Hourly), 0);
    EXPECT_EQ(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 4}, Gas(0.51, 1.1, 1.1)).status,
              ArchiveWriteStatus::Inserted);
  }
  rows = Rows("1234", 1, ArchivePeriod::Hourly);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].GetText("P"), "0.49800");
  EXPECT_EQ(rows[0].GetText("VC"), "1.050000");
}

// Each pass rebuilds the hourly table from its template (remove, then PrepareDeviceTables) and
// stores hours 3 to 5.
TEST_F(ArchiveTableWriterTest, RowWithDamagedFlagIsStoredAgain) {
  for (bool update : {true, false}) {
    SCOPED_TRACE(update ? "replacing" : "keeping");
    const fs::path path = data_ / "V2_1234" / ArchiveTableName("1234", 1, ArchivePeriod::Hourly);
    fs::remove(path);
    ASSERT_TRUE(
        PrepareDeviceTables(data_, root_, "1234", DeviceKind::Gas, {'V', 'D', 'S', 'L'}).ok());
    {
      auto w = Writer();
      for (int h = 3; h <= 5; ++h)
        ASSERT_TRUE(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, h}, Gas(0.5, 1, 1)).ok());
    }
    // The deletion flag of the row of hour 4 is overwritten.
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 12u);
    // In a dBase header, bytes 8-9 hold the header length and bytes 10-11 the record length,
    // little-endian. The first record starts at headerLen, so headerLen + recLen is the flag byte
    // of the second record, hour 4. A space marks a live row; 'X' is neither that nor the usual
    // '*' deletion mark.
    const size_t headerLen = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const size_t recLen = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    ASSERT_EQ(bytes[headerLen + recLen], ' ');
    bytes[headerLen + recLen] = 'X';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    {
      auto w = Writer(update);
      // The damaged row does not count as holding the key, so in both modes the write inserts
      // rather than returning Updated or Kept.
      EXPECT_EQ(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 4}, Gas(0.7, 2, 2)).status,
                ArchiveWriteStatus::Inserted);
    }
    auto rows = Rows("1234", 1, ArchivePeriod::Hourly);
    // Three live rows remain, with the appended hour-4 row last. RecordCount 4 still includes the
    // damaged record, and a full scan with no warnings shows it now carries the deletion flag.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].GetText("H"), "4");
    EXPECT_EQ(rows[2].GetText("P"), "0.70000");
    DbfTable t;
    ASSERT_TRUE(t.Open(path.string(), DbfOpenMode::ReadOnly).ok());
    EXPECT_EQ(t.RecordCount(), 4u);
    EXPECT_TRUE(t.ForEachRow([](const DbfRecord&) { return true; }).ok());
    EXPECT_TRUE(t.Warnings().empty()) << "the damaged row is marked deleted";
  }
}

// Each case writes a stored record and then a fresh one to the same key through a new writer; GVSU
// cases use the orifice channel 2.
TEST_F(ArchiveTableWriterTest, StoredGasDataMustAgreeWithTheDevice) {
  struct Case {
    const char* what;
    TableFamily family;
    ArchiveRecord stored, fresh;
    bool mismatch;
  };
  // Copies a record and applies one change to the copy.
  auto with = [](ArchiveRecord r, auto change) {
    change(r);
    return r;
  };
  const ArchiveRecord base = Gas(0.512, 10.0, 20.0);
  // P is compared as tenths rounded: 0.512 and 0.498 both give 5, 0.62 gives 6 and still passes,
  // but 0.70 gives 7 and fails. A rise in VC of 0.25 or in VP of 0.3 fails, while a fresh value
  // below the stored one passes. T, NDAT and VIZD must be equal. NPIT is compared only for GVSU,
  // and VP is ignored there because orifice tables have no VP column.
  const Case cases[] = {
      {"P within a tenth", TableFamily::GVRas, base, with(base, [](auto& r) { r.P = 0.498; }),
       false},
      {"P two tenths up", TableFamily::GVRas, base, with(base, [](auto& r) { r.P = 0.70; }), true},
      {"P 0.62 rounds to 6", TableFamily::GVRas, base, with(base, [](auto& r) { r.P = 0.62; }),
       false},
      {"stored P far higher", TableFamily::GVRas, base, with(base, [](auto& r) { r.P = 0.1; }),
       false},
      {"stored VC far higher", TableFamily::GVRas, base, with(base, [](auto& r) { r.VC = 1; }),
       false},
      {"VC grew", TableFamily::GVRas, base, with(base, [](auto& r) { r.VC = 20.25; }), true},
      {"VP grew", TableFamily::GVRas, base, with(base, [](auto& r) { r.VP = 10.3; }), true},
      {"T differs", TableFamily::GVRas, base, with(base, [](auto& r) { r.T = 2931; }), true},
      {"NDAT differs", TableFamily::GVRas, base, with(base, [](auto& r) { r.NDAT = 0; }), true},
      {"VIZD differs", TableFamily::C3H8, base, with(base, [](auto& r) { r.VIZD = 9; }), true},
      {"NPIT is not compared for flowmeters", TableFamily::GVRas, base,
       with(base, [](auto& r) { r.NPIT = 10; }), false},
      {"NPIT is compared for orifices", TableFamily::GVSU, base,
       with(base, [](auto& r) { r.NPIT = 10; }), true},
      {"VP is not in orifice tables", TableFamily::GVSU, base,
       with(base, [](auto& r) { r.VP = 99; }), false},
  };
  // The table persists across cases, so a new hour for each case keeps its key apart from the rows
  // of earlier cases.
  int hour = 0;
  for (const Case& c : cases) {
    const int channel = c.family == TableFamily::GVSU ? 2 : 1;
    const ArchiveWriteKey key{channel, ArchivePeriod::Hourly, day_, hour++};
    auto stored = c.stored;
    auto fresh = c.fresh;
    stored.family = fresh.family = c.family;
    // Resets Host and the fakes so each case sees only its own messages and list lines.
    host_.AbortCode = AbortCode::None;
    dialogs_.shown.clear();
    view_.lists.clear();
    auto w = Writer();
    ASSERT_EQ(w->Write(key, stored).status, ArchiveWriteStatus::Inserted) << c.what;
    ArchiveWriteResult res = w->Write(key, fresh);
    if (!c.mismatch) {
      EXPECT_EQ(res.status, ArchiveWriteStatus::Updated) << c.what;
      EXPECT_EQ(host_.AbortCode, AbortCode(0)) << c.what;
      EXPECT_TRUE(dialogs_.shown.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(res.status, ArchiveWriteStatus::Mismatch) << c.what;
    EXPECT_EQ(host_.AbortCode, AbortCode(6)) << c.what;
    ASSERT_EQ(dialogs_.shown.size(), 1u) << c.what;
    // The mismatch shows one dialog with a 15-second countdown whose text equals the result text.
    // The In list always gets five difference lines, whichever field differs.
    EXPECT_EQ(dialogs_.countdowns[0], 15);
    EXPECT_EQ(dialogs_.shown[0], res.text);
    EXPECT_EQ(view_.lists[TransferList::In].size(), 5u) << c.what;
    // Destroying the writer flushes the table; the check below then proves the stored row kept its
    // values.
    w.reset();
    // nothing written: the stored row is unchanged
    for (const DbfRecord& r : Rows("1234", channel, ArchivePeriod::Hourly)) {
      // Rows of earlier cases share the table, so only the row of this case's hour is checked.
      if (r.GetText("H") == std::to_string(key.hour)) {
        EXPECT_EQ(r.GetText("P"), "0.51200") << c.what;
        EXPECT_EQ(r.GetText("T"), "2932") << c.what;
        EXPECT_EQ(r.GetText("NPIT"), "0") << c.what;
      }
    }
  }
}

// The message names the record date as a quoted literal followed by d. Difference lines give P and
// VC in tenths (0.512 gives 5 and 0.70 gives 7; 20 gives 200 and 21 gives 210), then NPIT and the
// counters, and VIZD is listed even when unchanged.
TEST_F(ArchiveTableWriterTest, MismatchMessageAndDifferenceLines) {
  auto w = Writer();
  ArchiveRecord stored = Gas(0.512, 10.0, 20.0);
  stored.NPIT = 3;
  ASSERT_TRUE(w->WriteGVRas({1, ArchivePeriod::Daily, day_, 0}, stored).ok());
  ArchiveRecord fresh = stored;
  fresh.P = 0.70;
  fresh.VC = 21.0;
  fresh.NPIT = 4;
  fresh.NDAT = 5;
  ArchiveWriteResult res = w->WriteGVRas({1, ArchivePeriod::Daily, day_, 0}, fresh);
  ASSERT_EQ(res.status, ArchiveWriteStatus::Mismatch);
  EXPECT_EQ(res.text,
            "Ошибка 18: Полученные данные из прибора не совпадают с данными программы:"
            "'05.03.2009'd. Такая ошибка возникает при изменении даты в приборе. Если Вы уверены, "
            "что дата в приборе правильная, то удалите архивы в программе и скачайте повторно.");
  EXPECT_EQ(
      view_.lists[TransferList::In],
      (std::vector<std::string>{"P было5 стало 7", "Vc было200 стало 210", "NPit было3 стало 4",
                                "NDAT было1 стало 5", "VIZD было2 стало 2"}));
}

TEST_F(ArchiveTableWriterTest, MissingTableIsADatabaseError) {
  // Removes the monthly tables of channels 1 and 4, so opening either table fails.
  fs::remove(data_ / "V2_1234" / "V12341m.dbf");
  fs::remove(data_ / "V2_1234" / "V12344m.dbf");
  auto w = Writer();
  ArchiveWriteResult res = w->WriteGVRas({1, ArchivePeriod::Monthly, day_, 0}, Gas(1, 1, 1));
  EXPECT_EQ(res.status, ArchiveWriteStatus::DbError);
  // WriteGVRas sets AbortCode 3 and shows two dialogs, with countdowns 15 and then 5, each ending
  // with the query text of the failed lookup.
  EXPECT_EQ(host_.AbortCode, AbortCode(3));
  const std::string sql = "select * from V12341m.dbf WHERE DT ='05.03.2009'";
  ASSERT_EQ(dialogs_.shown.size(), 2u);
  EXPECT_EQ(
      dialogs_.shown[0],
      "Ошибка базы данных. Перезагрузите программу и продолжите опрос с текущего прибора" + sql);
  EXPECT_EQ(dialogs_.shown[1], "Ошибка 76. Неправильная запись в БД WriteGVRas" + sql);
  EXPECT_EQ(dialogs_.countdowns, (std::vector<int>{15, 5}));

  // Other families leave the message to the caller's receive-error handling.
  host_.AbortCode = AbortCode::None;
  dialogs_.shown.clear();
  ArchiveRecord liquid;
  liquid.family = TableFamily::Fluid;
  // The Fluid writer returns DbError with a text but shows nothing and leaves AbortCode alone; the
  // failed open does not create the missing table.
  res = w->WriteFluid({4, ArchivePeriod::Monthly, day_, 0}, liquid);
  EXPECT_EQ(res.status, ArchiveWriteStatus::DbError);
  EXPECT_FALSE(res.text.empty());
  EXPECT_EQ(host_.AbortCode, AbortCode(0));
  EXPECT_TRUE(dialogs_.shown.empty());
  EXPECT_FALSE(fs::exists(data_ / "V2_1234" / "V12344m.dbf"));
}

TEST_F(ArchiveTableWriterTest, BadSerialIsRefused) {
  // These serials are empty, contain a letter, contain a path part, or have eleven digits, against
  // the 1 to 10 digits the writer accepts.
  for (const char* bad : {"", "12a4", "../1234", "12345678901"}) {
    host_.AbortCode = AbortCode::None;
    auto w = Writer(true, bad);
    ArchiveRecord liquid;
    liquid.family = TableFamily::Fluid;
    EXPECT_EQ(w->WriteFluid({4, ArchivePeriod::Hourly, day_, 1}, liquid).status,
              ArchiveWriteStatus::BadSerial);
    EXPECT_EQ(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 1}, Gas(1, 1, 1)).status,
              ArchiveWriteStatus::BadSerial);
    EXPECT_EQ(host_.AbortCode, AbortCode(3));
  }
  // No directory was created for any refused serial: only Dev and V2_1234 exist under data_.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_), {}), 2);  // Dev and V2_1234 only
}

TEST_F(ArchiveTableWriterTest, FailedWritesKeepTheStoredRow) {
  auto w = Writer();
  // A value too wide for its column fails the insert...
  ArchiveWriteResult res = w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 5}, Gas(1e15, 1, 1));
  EXPECT_EQ(res.status, ArchiveWriteStatus::DbError);
  EXPECT_EQ(
      res.text,
      "Ошибка 21: Записи в таблицу данных S=INSERT Into V12341h.dbf (SERIAL, DT, H, P, T, VP, "
      "VC, NPIT, NDAT, VIZD) Values ('1234', '05.03.2009', '5', '1000000000000000.00000', "
      "'2932', '1.000000', '1.000000', '0', '1', '2') (Число 1000000000000000.00000 не "
      "помещается в поле шириной 20 (поле P))");
  EXPECT_EQ(host_.AbortCode, AbortCode(6));
  ASSERT_EQ(dialogs_.countdowns, (std::vector<int>{5}));

  // ...and the update of a stored row, which stays as it was.
  host_.AbortCode = AbortCode::None;
  dialogs_.shown.clear();
  ASSERT_TRUE(w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 6}, Gas(0.5, 1, 1)).ok());
  ArchiveRecord bad = Gas(0.5, 1, 1);
  // INT_MIN is 11 characters against NPIT's width of 10. NPIT is not compared for GVRas, so this
  // record passes the check and reaches the update, which fails. Its text carries no statement,
  // and the row keeps NPIT 0.
  bad.NPIT = INT_MIN;  // not compared, and eleven characters wide
  res = w->WriteGVRas({1, ArchivePeriod::Hourly, day_, 6}, bad);
  EXPECT_EQ(res.status, ArchiveWriteStatus::DbError);
  // The numbered text, then the reason.
  EXPECT_EQ(res.text,
            "Ошибка 21: Записи в таблицу данных (Число -2147483648 не помещается в поле шириной "
            "10 (поле NPIT))");
  EXPECT_EQ(host_.AbortCode, AbortCode(6));
  w.reset();
  auto rows = Rows("1234", 1, ArchivePeriod::Hourly);
  // Only hour 6 is in the table, because the failed insert of hour 5 left nothing behind.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].GetText("H"), "6");
  EXPECT_EQ(rows[0].GetText("NPIT"), "0");
}

}  // namespace
}  // namespace vorn
