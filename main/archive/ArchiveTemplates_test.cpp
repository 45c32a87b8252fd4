/*
 * Tests for creating templates and preparing device tables, each run in its own temporary
 * directory tree. SetUp derives the program, data and registry paths. A test calls EnsureTemplates
 * first when it needs templates, then PrepareDeviceTables. It checks the outcome by reopening
 * tables through DbfTable and comparing column names, record counts or whether files exist. The k*
 * lists give the expected columns of each template in file order.
 */
#include "main/archive/ArchiveTemplates.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>

#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

// Opens the table read-only. On failure it records a non-fatal expectation naming the path and
// returns an empty list, so the caller's comparison also fails and shows what was expected.
std::vector<std::string> ColumnNames(const fs::path& p) {
  DbfTable t;
  DbfStatus st = t.Open(p.string(), DbfOpenMode::ReadOnly);
  EXPECT_TRUE(st.ok()) << p << ": " << st.text;
  std::vector<std::string> names;
  if (st.ok()) {
    for (const DbfField& f : t.Fields()) names.push_back(f.name);
  }
  return names;
}

// Expected GVRas columns; channels with medium 'P' (C3H8) are expected to get these same columns
// too.
const std::vector<std::string> kGVRas = {"SERIAL", "DT", "H",    "P",    "T",
                                         "VP",     "VC", "NPIT", "NDAT", "VIZD"};
const std::vector<std::string> kGVSU = {"SERIAL", "DT",   "H",    "P",   "T",
                                        "VC",     "NPIT", "NDAT", "VIZD"};
const std::vector<std::string> kPar = {"SERIAL", "DT", "H", "P",    "T",    "TX",
                                       "M",      "VK", "Q", "NPIT", "NDAT", "VIZD"};
const std::vector<std::string> kHeat = {"SERIAL", "DT", "H", "P1",   "T1",   "M1",  "P2",
                                        "T2",     "M2", "Q", "NPIT", "NDAT", "VIZD"};
const std::vector<std::string> kFluid = {"SERIAL", "DT",   "H",    "V",   "P",
                                         "T",      "NPIT", "NDAT", "VIZD"};
const std::vector<std::string> kParam = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};

class ArchiveTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name make each run and each test use a separate directory; remove_all
    // clears what a crashed earlier run may have left behind.
    root_ = fs::temp_directory_path() /
            ("vorn_templ_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    prog_ = root_ / "prog";
    data_ = prog_ / "Data";
    dev_ = data_ / "Dev";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, prog_, data_, dev_;
};

// All five family templates and ArhParam must appear under sourse, and the registry must appear in
// the registry directory.
TEST_F(ArchiveTemplatesTest, FirstStartCreatesTemplatesAndRegistry) {
  TemplateStatus st = EnsureTemplates(prog_, dev_);
  ASSERT_TRUE(st.ok()) << st.text;
  const std::map<std::string, std::vector<std::string>> expected = {
      {"GVSU.DBF", kGVSU}, {"GVRas.DBF", kGVRas}, {"Par.DBF", kPar},
      {"Heat.DBF", kHeat}, {"Fluid.DBF", kFluid}, {"ArhParam.DBF", kParam}};
  for (const auto& [file, columns] : expected) {
    EXPECT_EQ(ColumnNames(prog_ / "sourse" / file), columns) << file;
  }
  EXPECT_EQ(ColumnNames(dev_ / "Vorn2dev.dbf"),
            (std::vector<std::string>{"ID", "SERIAL", "IDENT", "US", "OWNER", "START", "PO", "DATA",
                                      "TELEFON"}));
}

// Adds one record to the registry, deletes one template, then runs a second start. A record count
// of 1 shows the registry was not recreated, and the restored Par.DBF shows that only missing
// files are made.
TEST_F(ArchiveTemplatesTest, SecondStartKeepsExistingFiles) {
  ASSERT_TRUE(EnsureTemplates(prog_, dev_).ok());
  {
    DbfTable reg;
    ASSERT_TRUE(reg.Open((dev_ / "Vorn2dev.dbf").string()).ok());
    DbfRecord r = reg.NewRecord();
    ASSERT_TRUE(r.SetText("SERIAL", "1234").ok());
    ASSERT_TRUE(reg.Append(r).ok());
  }
  fs::remove(prog_ / "sourse" / "Par.DBF");
  ASSERT_TRUE(EnsureTemplates(prog_, dev_).ok());
  DbfTable reg;
  ASSERT_TRUE(reg.Open((dev_ / "Vorn2dev.dbf").string(), DbfOpenMode::ReadOnly).ok());
  EXPECT_EQ(reg.RecordCount(), 1u);
  EXPECT_EQ(ColumnNames(prog_ / "sourse" / "Par.DBF"), kPar);  // a lost template comes back
}

TEST_F(ArchiveTemplatesTest, DeviceTablesFollowTheChannelMedia) {
  ASSERT_TRUE(EnsureTemplates(prog_, dev_).ok());
  // columns[n-1] is the expected schema of channel n, or nullptr when the channel must get no
  // tables. For the heat case, 'H' gets Heat, 'T' and 'V' get nothing, and 'L' gets Fluid.
  struct {
    const char* what;
    const char* serial;
    char kind;
    std::array<char, 4> media;
    std::array<const std::vector<std::string>*, 4> columns;  // nullptr: no tables
  } cases[] = {
      {"gas device", "1234", '-', {'V', 'D', 'S', 'L'}, {&kGVRas, &kGVSU, &kPar, &kFluid}},
      {"air, propane, steam", "55", 'P', {'B', 'P', 'Q', 'A'}, {&kGVRas, &kGVRas, &kPar, &kGVSU}},
      {"unconfigured channels",
       "56",
       '-',
       {'\xFF', 'W', 'T', 'H'},
       {nullptr, nullptr, nullptr, nullptr}},
      {"heat device", "777", 'H', {'H', 'T', 'L', 'V'}, {&kHeat, nullptr, &kFluid, nullptr}},
  };
  for (const auto& c : cases) {
    TemplateStatus st = PrepareDeviceTables(data_, prog_, c.serial, DeviceKind{c.kind}, c.media);
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.text;
    const fs::path dir = data_ / ("V2_" + std::string(c.serial));
    for (int n = 1; n <= 4; ++n) {
      for (ArchivePeriod k :
           {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
        const fs::path p = dir / ArchiveTableName(c.serial, n, k);
        if (c.columns[n - 1]) {
          EXPECT_EQ(ColumnNames(p), *c.columns[n - 1]) << c.what << " " << p;
        } else {
          EXPECT_FALSE(fs::exists(p)) << c.what << " " << p;
        }
      }
    }
    // The parameter-change table is expected in every case, including the one with no archive
    // tables at all.
    EXPECT_EQ(ColumnNames(dir / ParamTableName(c.serial)), kParam) << c.what;
  }
}

TEST_F(ArchiveTemplatesTest, ExistingTableIsNeverReplaced) {
  ASSERT_TRUE(EnsureTemplates(prog_, dev_).ok());
  const std::array<char, 4> media = {'V', '\xFF', '\xFF', '\xFF'};
  ASSERT_TRUE(PrepareDeviceTables(data_, prog_, "1234", DeviceKind::Gas, media).ok());
  // The test relies on the name V12341h.dbf for serial 1234, channel 1, hourly.
  const fs::path table = data_ / "V2_1234" / "V12341h.dbf";
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(table.string()).ok());
    DbfRecord r = t.NewRecord();
    ASSERT_TRUE(r.SetText("SERIAL", "1234").ok());
    ASSERT_TRUE(t.Append(r).ok());
  }
  ASSERT_TRUE(PrepareDeviceTables(data_, prog_, "1234", DeviceKind::Gas, media).ok());
  DbfTable t;
  ASSERT_TRUE(t.Open(table.string(), DbfOpenMode::ReadOnly).ok());
  EXPECT_EQ(t.RecordCount(), 1u);
}

// A table damaged outside the program is kept aside under a name of its
// own and made anew; a sound one is left alone.
TEST_F(ArchiveTemplatesTest, DamagedTableIsSetAsideAndMadeAnew) {
  ASSERT_TRUE(EnsureTemplates(prog_, dev_).ok());
  const std::array<char, 4> media = {'V', '\xFF', '\xFF', '\xFF'};
  ASSERT_TRUE(PrepareDeviceTables(data_, prog_, "1234", DeviceKind::Gas, media).ok());
  const fs::path dir = data_ / "V2_1234";
  const fs::path table = dir / "V12341h.dbf";
  std::string sound;
  {
    std::ifstream in(table, std::ios::binary);
    sound.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The damaged contents tried are an empty file, ten zero bytes, the first 40 bytes of a sound
  // table (cut short), and 600 bytes of 0xFF.
  const std::string damages[] = {"", std::string(10, '\0'), sound.substr(0, 40),
                                 std::string(600, '\xFF')};
  for (const std::string& bytes : damages) {
    std::ofstream(table, std::ios::binary | std::ios::trunc) << bytes;
    const TemplateStatus st = PrepareDeviceTables(data_, prog_, "1234", DeviceKind::Gas, media);
    ASSERT_TRUE(st.ok()) << st.text;
    // Each damage must produce exactly one repair note and a fresh table with no records.
    ASSERT_EQ(st.repaired.size(), 1u) << bytes.size();
    DbfTable t;
    ASSERT_TRUE(t.Open(table.string(), DbfOpenMode::ReadOnly).ok()) << bytes.size();
    EXPECT_EQ(t.RecordCount(), 0u);
    // The damaged bytes are kept, under the name the note gives.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // rfind at position 0 is a prefix test. Each aside file is removed after it is counted, so
      // the next damage must again leave exactly one.
      if (name.rfind("V12341h.dbf.damaged-", 0) != 0) continue;
      ++aside;
      EXPECT_NE(st.repaired[0].find(e.path().string()), std::string::npos) << st.repaired[0];
      fs::remove(e.path());
    }
    EXPECT_EQ(aside, 1) << bytes.size();
    EXPECT_NE(st.repaired[0].find(table.string()), std::string::npos) << st.repaired[0];
  }
  // Sound tables are left as they are.
  const TemplateStatus again = PrepareDeviceTables(data_, prog_, "1234", DeviceKind::Gas, media);
  // A run over sound tables must report no repairs.
  EXPECT_TRUE(again.ok());
  EXPECT_TRUE(again.repaired.empty());
}

// The bad serials are empty, non-digit, a path and 11 digits. The data directory must still not
// exist afterwards, so the refusal comes before any directory is made. The later run has no
// templates, and channel 1 ('V') needs GVRas.DBF, which the error text must name.
TEST_F(ArchiveTemplatesTest, RefusalsCreateNothingWrong) {
  const std::array<char, 4> media = {'V', 'D', '\xFF', '\xFF'};
  for (const char* bad : {"", "12a", "../x", "12345678901"}) {
    TemplateStatus st = PrepareDeviceTables(data_, prog_, bad, DeviceKind::Gas, media);
    EXPECT_EQ(st.code, TemplateError::BadSerial) << bad;
    EXPECT_FALSE(st.text.empty());
  }
  EXPECT_FALSE(fs::exists(data_));

  // Templates not installed: the table creation fails and names the template.
  TemplateStatus st = PrepareDeviceTables(data_, prog_, "1234", DeviceKind::Gas, media);
  EXPECT_EQ(st.code, TemplateError::TemplateMissing);
  EXPECT_NE(st.text.find("GVRas.DBF"), std::string::npos) << st.text;
  EXPECT_FALSE(fs::exists(data_ / "V2_1234" / "V12341h.dbf"));
}

}  // namespace
}  // namespace vorn
