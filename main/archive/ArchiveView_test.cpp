/*
 * Writes small archive tables into a temporary device directory and checks the grids that
 * ArchiveView::Build and ArchiveView::Stream make from them. The fixture's Store writes one table
 * for a channel and period, and Request describes how that table is to be viewed. Table-driven
 * cases cover the column set of each family and period and the per-cell formatting rules. Further
 * tests cover the date-range filter, missing and foreign tables, and streaming. The last tests
 * check captions and the channel information read from a device image.
 */
#include "main/archive/ArchiveView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/TDevObj.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// One stored record: DT, H and the numeric columns by name.
struct Row {
  TDateTime dt;
  int hour;
  std::map<std::string, double> values;
};

class ArchiveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name joins the gtest random seed and the test name, so separate tests never
    // share or delete each other's tables.
    dir_ = fs::temp_directory_path() /
           ("archive_view_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // Store writes under this device directory, and every request asks for serial 12345.
    fs::create_directories(dir_ / "V2_12345");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Table of channel and period with the columns of `family`.
  void Store(TableFamily family, int channel, ArchivePeriod period, const std::vector<Row>& rows) {
    // Uses the same table naming that the view uses to find its file, so a stored table is found
    // only for a matching channel and period.
    const std::string path = (dir_ / "V2_12345" / ArchiveTableName("12345", channel, period));
    ASSERT_TRUE(DbfTable::Create(path, ArchiveTableSchema(family)).ok());
    DbfTable t;
    ASSERT_TRUE(t.Open(path).ok());
    for (const Row& r : rows) {
      DbfRecord rec = t.NewRecord();
      ASSERT_TRUE(rec.SetText("SERIAL", "12345").ok());
      ASSERT_TRUE(rec.SetDateTime("DT", r.dt).ok());
      ASSERT_TRUE(rec.SetNumber("H", r.hour).ok());
      // The streamed name identifies which value the schema refused.
      for (const auto& [name, v] : r.values) ASSERT_TRUE(rec.SetNumber(name, v).ok()) << name;
      ASSERT_TRUE(t.Append(rec).ok());
    }
  }

  // The device kind defaults to '-'. The units in info stay at their defaults, which the expected
  // headers show as м3 after the prefix.
  ArchiveViewRequest Request(char medium, int channel, ArchivePeriod period,
                             char kind = '-') const {
    ArchiveViewRequest r;
    r.dataDir = dir_;
    r.serial = "12345";
    r.imageSerial = "12345";
    r.deviceKind = DeviceKind{kind};
    r.channel = channel;
    r.period = period;
    r.info.medium = medium;
    return r;
  }

  fs::path dir_;
};

// Every plain record carries this date, which the grids show as "07.03.2009".
const TDateTime kDay = EncodeDate(2009, 3, 7);

// A plain gas record of each family.
Row Plain(TableFamily f) {
  switch (f) {
    case TableFamily::GVRas:
    case TableFamily::C3H8:
      return {kDay, 5, {{"P", 0.512}, {"T", 2932}, {"VP", 1.5}, {"VC", 2.5}}};
    case TableFamily::GVSU:
      return {kDay, 5, {{"P", 0.512}, {"T", 2932}, {"VC", 2.5}}};
    case TableFamily::Par:
      return {kDay, 5, {{"P", 0.512}, {"T", 4532}, {"TX", 2932}, {"M", 1}, {"VK", 2}, {"Q", 3}}};
    case TableFamily::Heat:
      return {
          kDay,
          5,
          {{"P1", 512}, {"T1", 3532}, {"M1", 1}, {"P2", 256}, {"T2", 3132}, {"M2", 2}, {"Q", 3}}};
    case TableFamily::Fluid:
      // Pressure and temperature are stored even though the view shows them only when the request
      // reports those sensors.
      return {kDay, 5, {{"V", 1.5}, {"P", 0.3}, {"T", 2932}}};
  }
  return {};
}

// The medium and kind select the view family, while stored selects the table's schema. The two can
// differ, as in the propane case, where a GVRas table is read with the C3H8 columns because both
// use VP and VC.
struct LayoutCase {
  const char* name;
  char medium;
  char kind;  // device kind
  ArchivePeriod period;
  TableFamily stored;
  bool pressure, temperature, shortPrefix;
  // Expected header row and widths, one entry per column.
  std::vector<std::string> header;
  std::vector<int> widths;
};

TEST_F(ArchiveViewTest, ColumnSetsPerFamilyAndPeriod) {
  // Cases chosen so that each family, the hourly Hour column, the short prefix and all three
  // liquid sensor combinations produce a distinct header.
  const std::vector<LayoutCase> cases = {
      {"GVRas monthly",
       'V',
       '-',
       ArchivePeriod::Monthly,
       TableFamily::GVRas,
       false,
       false,
       false,
       {"Дата", "P(МПа)", "T(гр.С)", "VP(тыс.м3)", "VC(тыс.м3)", "НП(час)", "НД(час)", "НУ(час)"},
       {0, 0, 0, 120, 120, 43, 43, 43}},
      {"GVRas hourly",
       'B',
       '-',
       ArchivePeriod::Hourly,
       TableFamily::GVRas,
       false,
       false,
       false,
       {"Дата", "Час", "P(МПа)", "T(гр.С)", "VP(тыс.м3)", "VC(тыс.м3)", "НП(час)", "НД(час)",
        "НУ(час)"},
       {0, 25, 0, 0, 120, 120, 43, 43, 43}},
      {"GVRas short prefix",
       'V',
       '-',
       ArchivePeriod::Daily,
       TableFamily::GVRas,
       false,
       false,
       true,
       {"Дата", "P(МПа)", "T(гр.С)", "VP(т.м3)", "VC(т.м3)", "НП(час)", "НД(час)", "НУ(час)"},
       {0, 0, 0, 120, 120, 43, 43, 43}},
      {"propane",
       'P',
       'P',
       ArchivePeriod::Monthly,
       TableFamily::GVRas,
       false,
       false,
       false,
       {"Дата", "P(МПа)", "T(гр.С)", "Q(м3)", "Qм(м3)", "НП(час)", "НД(час)", "НУ(час)"},
       {0, 0, 0, 120, 120, 0, 0, 0}},
      {"GVSU keeps an empty last column",
       'D',
       '-',
       ArchivePeriod::Daily,
       TableFamily::GVSU,
       false,
       false,
       false,
       {"Дата", "P(МПа)", "T(гр.С)", "VC(тыс.м3)", "НП(час)", "НД(час)", "НУ(час)", ""},
       {0, 0, 0, 120, 0, 0, 0, 0}},
      {"steam",
       'S',
       'G',
       ArchivePeriod::Monthly,
       TableFamily::Par,
       false,
       false,
       false,
       {"Дата", "P(МПа)", "T(гр.С)", "Tx(гр.С)", "M(Т)", "VK(т.м3)", "Q(ГКал)", "НП(час)",
        "НД(час)", "НУ(час)"},
       {0, 0, 0, 0, 0, 0, 0, 43, 43, 43}},
      {"heat hourly",
       'H',
       'H',
       ArchivePeriod::Hourly,
       TableFamily::Heat,
       false,
       false,
       false,
       {"Дата", "Час", "P1(МПа)", "T1(гр.С)", "M1(Т)", "P2(МПа)", "T2(гр.С)", "M2(Т)", "Q(ГКал)",
        "НП(час)", "НД(час)", "НУ(час)"},
       {0, 25, 0, 43, 0, 0, 43, 0, 0, 0, 0, 0}},
      {"liquid without sensors",
       'L',
       'L',
       ArchivePeriod::Monthly,
       TableFamily::Fluid,
       false,
       false,
       false,
       {"Дата", "V(тыс.м3)", "НП(час)", "НД(час)", "НУ(час)"},
       {0, 120, 0, 0, 0}},
      {"liquid with both sensors",
       'L',
       'L',
       ArchivePeriod::Monthly,
       TableFamily::Fluid,
       true,
       true,
       false,
       {"Дата", "P(МПа)", "V(тыс.м3)", "T(гр.С)", "НП(час)", "НД(час)", "НУ(час)"},
       {0, 0, 120, 0, 0, 0, 0}},
      {"liquid with temperature only",
       'L',
       'L',
       ArchivePeriod::Daily,
       TableFamily::Fluid,
       false,
       true,
       false,
       {"Дата", "V(тыс.м3)", "T(гр.С)", "НП(час)", "НД(час)", "НУ(час)"},
       {0, 120, 0, 0, 0, 0}},
  };
  // Each case starts from an empty device directory, so the previous case's table cannot be read
  // instead.
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "V2_12345");
    fs::create_directories(dir_ / "V2_12345");
    Store(c.stored, 1, c.period, {Plain(c.stored)});
    ArchiveViewRequest r = Request(c.medium, 1, c.period, c.kind);
    r.info.liquidPressure = c.pressure;
    r.info.liquidTemperature = c.temperature;
    r.shortPrefix = c.shortPrefix;
    ArchiveGrid g = ArchiveView::Build(r);
    EXPECT_EQ(g.status, ArchiveViewStatus::Ok) << g.message;
    EXPECT_TRUE(g.message.empty());
    // Exactly the header plus the one stored record.
    ASSERT_EQ(g.cells.size(), 2u);
    EXPECT_EQ(g.cells[0], c.header);
    EXPECT_EQ(g.widths, c.widths);
    EXPECT_EQ(g.cells[1].size(), c.header.size());
    EXPECT_EQ(g.cells[1][0], "07.03.2009");
    if (c.period == ArchivePeriod::Hourly) {
      // The Hour column sits at index 1 and shows the stored hour 5.
      EXPECT_EQ(g.cells[1][1], "5");
    }
  }
}

// One row stored, one column looked at.
struct CellCase {
  const char* name;
  TableFamily family;
  char medium;
  char kind;
  // Fields set here replace those of Plain for the same family.
  std::map<std::string, double> values;  // overrides of the plain record
  std::string header;
  std::string expected;
};

TEST_F(ArchiveViewTest, CellRules) {
  // Worked values for the formatting rules. GVRas volumes round to four decimals with halves to
  // even (0.03125 gives 0.0312, 0.09375 gives 0.0938), while propane volumes print as stored.
  // Quantities become "*****" at the NPIT values 10, 240 (239.6 rounds to 240), 7200, 7440 and
  // 6720, but not at 241. The same stored T of 2932 shows 20.1 for GVRas, 20.05 for GVSU and 20
  // for propane.
  const std::vector<CellCase> cases = {
      {"tiny GVRas volume shows 0",
       TableFamily::GVRas,
       'V',
       '-',
       {{"VP", 0.00004}},
       "VP(тыс.м3)",
       "0"},
      {"GVRas volume rounds to four decimals",
       TableFamily::GVRas,
       'V',
       '-',
       {{"VC", 0.00016}},
       "VC(тыс.м3)",
       "0.0002"},
      {"GVRas rounds a longer volume",
       TableFamily::GVRas,
       'V',
       '-',
       {{"VP", 12.345678}},
       "VP(тыс.м3)",
       "12.3457"},
      {"GVRas halves go to the even neighbour",
       TableFamily::GVRas,
       'V',
       '-',
       {{"VP", 0.03125}},
       "VP(тыс.м3)",
       "0.0312"},
      {"GVRas odd halves go up",
       TableFamily::GVRas,
       'V',
       '-',
       {{"VC", 0.09375}},
       "VC(тыс.м3)",
       "0.0938"},
      {"propane volumes are not rounded",
       TableFamily::GVRas,
       'P',
       'P',
       {{"VP", 12.345678}},
       "Q(м3)",
       "12.345678"},
      {"negative volume", TableFamily::GVRas, 'V', '-', {{"VP", -1}}, "VP(тыс.м3)", "*****"},
      {"zero volume", TableFamily::GVRas, 'V', '-', {{"VC", 0}}, "VC(тыс.м3)", "0"},
      {"power off a whole hour",
       TableFamily::GVRas,
       'V',
       '-',
       {{"NPIT", 10}},
       "VC(тыс.м3)",
       "*****"},
      {"power off a whole day",
       TableFamily::GVRas,
       'V',
       '-',
       {{"NPIT", 240}},
       "VP(тыс.м3)",
       "*****"},
      {"power off rounds first",
       TableFamily::GVSU,
       'D',
       '-',
       {{"NPIT", 239.6}},
       "VC(тыс.м3)",
       "*****"},
      {"power off of 30 days", TableFamily::Par, 'S', 'G', {{"NPIT", 7200}}, "Q(ГКал)", "*****"},
      {"power off of 31 days",
       TableFamily::Fluid,
       'L',
       'L',
       {{"NPIT", 7440}},
       "V(тыс.м3)",
       "*****"},
      {"other power-off times keep the volume",
       TableFamily::GVRas,
       'V',
       '-',
       {{"NPIT", 241}},
       "VP(тыс.м3)",
       "1.5"},
      {"pressure kept when powered off",
       TableFamily::GVRas,
       'V',
       '-',
       {{"NPIT", 240}},
       "P(МПа)",
       "0.512"},
      {"temperature kept when powered off",
       TableFamily::GVRas,
       'V',
       '-',
       {{"NPIT", 240}},
       "T(гр.С)",
       "20.1"},
      {"power-off hours", TableFamily::GVRas, 'V', '-', {{"NPIT", 240}}, "НП(час)", "24"},
      {"date hours", TableFamily::GVSU, 'D', '-', {{"NDAT", 5}}, "НД(час)", "0.5"},
      {"stop hours", TableFamily::Par, 'S', 'G', {{"VIZD", 13}}, "НУ(час)", "1.3"},
      {"GVSU temperature offset", TableFamily::GVSU, 'A', '-', {{"T", 2932}}, "T(гр.С)", "20.05"},
      {"GVRas temperature offset", TableFamily::GVRas, 'V', '-', {{"T", 2932}}, "T(гр.С)", "20.1"},
      {"propane temperature offset", TableFamily::GVRas, 'P', 'P', {{"T", 2932}}, "T(гр.С)", "20"},
      {"liquid temperature offset", TableFamily::Fluid, 'L', 'L', {{"T", 2832}}, "T(гр.С)", "10"},
      {"zero temperature", TableFamily::GVRas, 'V', '-', {{"T", 0}}, "T(гр.С)", "*****"},
      {"zero GVSU temperature", TableFamily::GVSU, 'D', '-', {{"T", 0}}, "T(гр.С)", "*****"},
      {"negative gas temperature is shown",
       TableFamily::GVSU,
       'D',
       '-',
       {{"T", -10}},
       "T(гр.С)",
       "-274.15"},
      {"negative steam temperature",
       TableFamily::Par,
       'S',
       'G',
       {{"TX", -10}},
       "Tx(гр.С)",
       "*****"},
      {"steam temperature", TableFamily::Par, 'Q', 'G', {{"T", 4532}}, "T(гр.С)", "180"},
      {"zero gas pressure is shown", TableFamily::GVRas, 'V', '-', {{"P", 0}}, "P(МПа)", "0"},
      {"negative gas pressure", TableFamily::GVSU, 'D', '-', {{"P", -0.1}}, "P(МПа)", "*****"},
      {"zero steam pressure", TableFamily::Par, 'S', 'G', {{"P", 0}}, "P(МПа)", "*****"},
      {"heat pressure in kPa", TableFamily::Heat, 'H', 'H', {{"P1", 512}}, "P1(МПа)", "0.512"},
      {"zero heat pressure", TableFamily::Heat, 'H', 'H', {{"P2", 0}}, "P2(МПа)", "*****"},
      {"heat pressure overflow", TableFamily::Heat, 'H', 'H', {{"P1", 65001}}, "P1(МПа)", "*****"},
      {"heat pressure at the limit", TableFamily::Heat, 'H', 'H', {{"P1", 65000}}, "P1(МПа)", "65"},
      {"heat temperature", TableFamily::Heat, 'H', 'H', {{"T2", 3132}}, "T2(гр.С)", "40"},
      {"heat mass", TableFamily::Heat, 'H', 'H', {{"M2", 2.1234}}, "M2(Т)", "2.1234"},
      {"heat energy when powered off",
       TableFamily::Heat,
       'H',
       'H',
       {{"NPIT", 6720}},
       "Q(ГКал)",
       "*****"},
      {"liquid volume", TableFamily::Fluid, 'L', 'L', {{"V", 1.2345}}, "V(тыс.м3)", "1.2345"},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "V2_12345");
    fs::create_directories(dir_ / "V2_12345");
    // Starts from the plain record so that only the overridden fields differ from a known-good
    // row.
    Row row = Plain(c.family);
    for (const auto& [k, v] : c.values) row.values[k] = v;
    // Channel 2 daily, so these tables never collide with the layout test's channel 1.
    Store(c.family, 2, ArchivePeriod::Daily, {row});
    ArchiveViewRequest r = Request(c.medium, 2, ArchivePeriod::Daily, c.kind);
    // Both liquid sensors are on, so Fluid cases have P and T columns to look up.
    r.info.liquidPressure = r.info.liquidTemperature = true;
    ArchiveGrid g = ArchiveView::Build(r);
    ASSERT_EQ(g.status, ArchiveViewStatus::Ok) << g.message;
    ASSERT_EQ(g.DataRows(), 1);
    // Finds the column by its header text. A missing header fails the case instead of reading a
    // wrong column.
    int col = -1;
    for (int i = 0; i < g.Columns(); ++i) {
      if (g.cells[0][i] == c.header) col = i;
    }
    ASSERT_GE(col, 0) << c.header;
    EXPECT_EQ(g.cells[1][col], c.expected);
  }
}

TEST_F(ArchiveViewTest, RowsInStoredOrderAndTheRangeFilter) {
  // Stored out of date order to show that the grid keeps the table's order and does not sort.
  Row a = Plain(TableFamily::GVRas), b = a, c = a;
  a.dt = EncodeDate(2009, 3, 9);
  b.dt = EncodeDate(2009, 3, 7);
  c.dt = EncodeDate(2009, 3, 8);
  Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly, {a, b, c});

  ArchiveViewRequest r = Request('V', 1, ArchivePeriod::Monthly);
  ArchiveGrid all = ArchiveView::Build(r);
  ASSERT_EQ(all.DataRows(), 3);
  EXPECT_EQ(all.cells[1][0], "09.03.2009");
  EXPECT_EQ(all.cells[2][0], "07.03.2009");
  EXPECT_EQ(all.cells[3][0], "08.03.2009");

  // Bounds carry a time of day: whole days are compared.
  r.rangeFilter = true;
  // Fractional days on both bounds: the 8th and 9th are kept because whole days are compared, and
  // the 7th falls outside.
  r.begin = EncodeDate(2009, 3, 8) + 0.75;
  r.end = EncodeDate(2009, 3, 9) + 0.25;
  ArchiveGrid part = ArchiveView::Build(r);
  ASSERT_EQ(part.DataRows(), 2);
  EXPECT_EQ(part.cells[1][0], "09.03.2009");
  EXPECT_EQ(part.cells[2][0], "08.03.2009");

  // A range containing no record still builds successfully.
  r.begin = r.end = EncodeDate(2010, 1, 1);
  ArchiveGrid none = ArchiveView::Build(r);
  EXPECT_EQ(none.status, ArchiveViewStatus::Ok);
  EXPECT_EQ(none.DataRows(), 0);
  // The header survives with no data rows: 8 columns for GVRas monthly.
  EXPECT_EQ(none.Columns(), 8);
}

TEST_F(ArchiveViewTest, MissingTableGivesTheDashGridAndTheFamilyNumber) {
  const struct {
    char medium, kind;
    const char* message;
  } cases[] = {
      {'A', '-', "Ошибка31: Нет архивных данных для прибора 0012345"},
      {'D', '-', "Ошибка31: Нет архивных данных для прибора 0012345"},
      {'S', 'G', "Ошибка32: Нет архивных данных для прибора 0012345"},
      {'Q', 'G', "Ошибка32: Нет архивных данных для прибора 0012345"},
      {'V', '-', "Ошибка33: Нет архивных данных для прибора 0012345"},
      {'B', '-', "Ошибка33: Нет архивных данных для прибора 0012345"},
      {'P', 'P', "Ошибка33: Нет архивных данных для прибора 0012345"},
      {'H', 'H', "Ошибка34: Нет архивных данных для прибора 0012345"},
      {'T', 'H', "Ошибка34: Нет архивных данных для прибора 0012345"},
      {'L', '-', "Ошибка35: Нет архивных данных для прибора 0012345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    // Nothing is stored for channel 3 hourly, so every medium reaches the open failure.
    ArchiveViewRequest r = Request(c.medium, 3, ArchivePeriod::Hourly, c.kind);
    // The message names imageSerial ("0012345"), not the serial used for the path.
    r.imageSerial = "0012345";
    ArchiveGrid g = ArchiveView::Build(r);
    EXPECT_EQ(g.status, ArchiveViewStatus::NoTable);
    EXPECT_EQ(g.message, c.message);
    // The dash grid is always 2 by 2, whatever the family's columns would have been.
    EXPECT_EQ(g.cells, (std::vector<std::vector<std::string>>{{"-", "-"}, {"-", "-"}}));
  }
  // A serial that cannot name a file opens nothing.
  ArchiveViewRequest r = Request('V', 1, ArchivePeriod::Monthly);
  // Even with a matching table on disk, this serial is rejected before any path is built.
  r.serial = "../12345";
  Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly, {Plain(TableFamily::GVRas)});
  EXPECT_EQ(ArchiveView::Build(r).status, ArchiveViewStatus::NoTable);
}

TEST_F(ArchiveViewTest, ChannelWithoutArchiveOpensNothing) {
  Store(TableFamily::GVRas, 4, ArchivePeriod::Monthly, {Plain(TableFamily::GVRas)});
  // Media with no view family for kind '-'. Medium 'T' is a heat family only with kind 'H', as the
  // next test's cases show.
  for (char medium : {'\xff', 'T', '\0'}) {
    ArchiveGrid g = ArchiveView::Build(Request(medium, 4, ArchivePeriod::Monthly));
    EXPECT_EQ(g.status, ArchiveViewStatus::NoFamily);
    // NoFamily carries no message, unlike NoTable.
    EXPECT_TRUE(g.message.empty());
    EXPECT_EQ(g.cells, (std::vector<std::vector<std::string>>{{"-", "-"}, {"-", "-"}}));
  }
}

TEST_F(ArchiveViewTest, ForeignColumnsStopTheFillWithErrorThirtyFive) {
  // A flowmeter channel whose table has the orifice columns (no VP).
  Row row = Plain(TableFamily::GVSU);
  Store(TableFamily::GVSU, 1, ArchivePeriod::Daily, {row, row});
  ArchiveGrid g = ArchiveView::Build(Request('V', 1, ArchivePeriod::Daily));
  EXPECT_EQ(g.status, ArchiveViewStatus::ForeignTable);
  EXPECT_EQ(g.message,
            "Ошибка35: Несоотвествующая таблица данных. Попробуйте удалить архивы прибора");
  // Both rows are present in the grid even though only the first was decoded.
  ASSERT_EQ(g.DataRows(), 2);
  EXPECT_EQ(g.cells[0][3], "VP(тыс.м3)");
  // Filled up to the missing column, nothing after it.
  EXPECT_EQ(g.cells[1][0], "07.03.2009");
  EXPECT_EQ(g.cells[1][1], "0.512");
  EXPECT_EQ(g.cells[1][2], "20.1");
  EXPECT_EQ(g.cells[1][3], "");
  // The second row is left fully blank: after the first failure no further record is decoded.
  EXPECT_EQ(g.cells[2][0], "");

  // A table of another kind altogether.
  const std::string path =
      (dir_ / "V2_12345" / ArchiveTableName("12345", 2, ArchivePeriod::Monthly));
  // A schema sharing no field with any family: it has no DT and no NPIT.
  ASSERT_TRUE(DbfTable::Create(path, {DbfField::Char("NAME", 10)}).ok());
  // Empty, it shows its header: no column was read.
  EXPECT_EQ(ArchiveView::Build(Request('V', 2, ArchivePeriod::Monthly)).status,
            ArchiveViewStatus::Ok);
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path).ok());
    DbfRecord rec = t.NewRecord();
    ASSERT_TRUE(rec.SetText("NAME", "x").ok());
    ASSERT_TRUE(t.Append(rec).ok());
  }
  // With a record present, the Date column fails first, so the whole table is reported as foreign.
  EXPECT_EQ(ArchiveView::Build(Request('V', 2, ArchivePeriod::Monthly)).status,
            ArchiveViewStatus::ForeignTable);
  // A range over a table without dates fails the same way.
  ArchiveViewRequest filtered = Request('V', 2, ArchivePeriod::Monthly);
  filtered.rangeFilter = true;
  // A range filter needs DT and also ends in ForeignTable.
  EXPECT_EQ(ArchiveView::Build(filtered).status, ArchiveViewStatus::ForeignTable);
}

TEST_F(ArchiveViewTest, StreamDecodesOnlyThePeriodAndStopsWhenAsked) {
  // Three days of hours; the middle day is the period shown.
  std::vector<Row> rows;
  // 72 hourly records over three days, of which only the 7th falls inside the range.
  for (int d = 6; d <= 8; ++d) {
    for (int h = 0; h < 24; ++h) {
      Row r = Plain(TableFamily::GVRas);
      r.dt = EncodeDate(2009, 3, d);
      r.hour = h;
      rows.push_back(r);
    }
  }
  Store(TableFamily::GVRas, 1, ArchivePeriod::Hourly, rows);
  ArchiveViewRequest r = Request('V', 1, ArchivePeriod::Hourly);
  r.rangeFilter = true;
  r.begin = r.end = EncodeDate(2009, 3, 7);

  ArchiveGrid head;
  std::vector<std::vector<std::string>> seen;
  const ArchiveStreamStats stats = ArchiveView::Stream(r, head, [&](std::vector<std::string>& c) {
    seen.push_back(c);
    return true;
  });
  // rows counts rows handed to the callback, and decoded counts records actually decoded; both
  // stay at 24, not 72.
  EXPECT_EQ(stats.rows, 24u);
  EXPECT_EQ(stats.decoded, 24u);  // the other 48 records were never decoded
  EXPECT_EQ(head.status, ArchiveViewStatus::Ok);
  // Stream's head holds only the header row; the data goes to the callback.
  ASSERT_EQ(head.cells.size(), 1u);
  const ArchiveGrid built = ArchiveView::Build(r);
  ASSERT_EQ(built.DataRows(), 24);
  EXPECT_EQ(head.cells[0], built.cells[0]);
  // Streaming yields exactly the same rows, in the same order, as Build's data rows.
  EXPECT_EQ(std::vector<std::vector<std::string>>(built.cells.begin() + 1, built.cells.end()),
            seen);
  EXPECT_EQ(seen.front()[0], "07.03.2009");
  EXPECT_EQ(seen.back()[1], "23");

  // The reader may stop early.
  size_t taken = 0;
  const ArchiveStreamStats early =
      ArchiveView::Stream(r, head, [&](std::vector<std::string>&) { return ++taken < 5; });
  EXPECT_EQ(early.rows, 5u);
  EXPECT_EQ(taken, 5u);

  // After a foreign value the rest of the period comes blank, undecoded.
  Store(TableFamily::GVSU, 2, ArchivePeriod::Daily,
        {Plain(TableFamily::GVSU), Plain(TableFamily::GVSU)});
  const ArchiveStreamStats foreign = ArchiveView::Stream(
      Request('V', 2, ArchivePeriod::Daily), head, [](std::vector<std::string>&) { return true; });
  EXPECT_EQ(head.status, ArchiveViewStatus::ForeignTable);
  // Both rows are still reported, but only the first was decoded, since it failed at VP and the
  // second came blank.
  EXPECT_EQ(foreign.rows, 2u);
  EXPECT_EQ(foreign.decoded, 1u);
}

TEST_F(ArchiveViewTest, HeatMeterReadsItsLiquidChannelAsLiquid) {
  Store(TableFamily::Fluid, 2, ArchivePeriod::Monthly, {Plain(TableFamily::Fluid)});
  // Kind H with medium L gives the liquid family, not heat, so the V column appears at index 1.
  ArchiveGrid g = ArchiveView::Build(Request('L', 2, ArchivePeriod::Monthly, 'H'));
  EXPECT_EQ(g.status, ArchiveViewStatus::Ok) << g.message;
  EXPECT_EQ(g.cells[0][1], "V(тыс.м3)");
  EXPECT_EQ(g.cells[1][1], "1.5");
}

TEST(ArchiveViewCaptions, TabAndMonitorCaptions) {
  const struct {
    char kind, medium;
    int channel;
    const char* tab;
    const char* monitor;
  } cases[] = {
      {'-', 'A', 1, "Канал 1(ВОЗДУХ (СУ)", " (ВОЗДУХ (СУ)"},
      {'-', 'B', 2, "Канал 2(ВОЗДУХ (С РАСХОДОМЕРОМ))", " (ВОЗДУХ (С РАСХОДОМЕРОМ))"},
      {'-', 'D', 3, "Канал 3(ГАЗ (СУ))", " (ГАЗ (СУ))"},
      {'-', 'V', 4, "Канал 4(ГАЗ (С РАСХОДОМЕРОМ))", " (ГАЗ (С РАСХОДОМЕРОМ))"},
      {'G', 'S', 1, "Канал 1(ПАР (СУ))", " (ПАР (СУ))"},
      {'G', 'Q', 1, "Канал 1(ПАР (С РАСХОДОМЕРОМ))", " (ПАР (С РАСХОДОМЕРОМ))"},
      {'L', 'L', 2, "Канал 2(ЖИДКОСТЬ)", " "},
      {'P', 'P', 2, "Канал 2(Сжиженый пропан)", " (Сжиженый пропан))"},
      {'-', '\xff', 3, "Канал 3", " "},
      {'H', 'H', 1, "Канал 1(ТЕПЛО (СУ))", " "},
      {'H', 'L', 2, "Канал 2", " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArchiveView::TabCaption(DeviceKind{c.kind}, c.channel, c.medium), c.tab);
    EXPECT_EQ(ArchiveView::MonitorCaption(c.medium), c.monitor);
  }
}

TEST(ArchiveViewChannelInfo, UnitsAndLiquidSensorsFromTheImage) {
  ImageBuilder b('L');
  // Channel 1 is gas and channels 2 and 3 are liquid, with the unit codes shared by the image.
  b.Medium(1, 'V').Medium(2, 'L').Medium(3, 'L').StdFlowUnit('K').FlowUnit('L');
  // These channel bytes give channel 2 both liquid sensors, and the ones set for channel 3 give it
  // neither, as the expectations below check.
  b.ChannelByte(2, 3, 'J').ChannelByte(2, 5, '8');
  b.ChannelByte(3, 3, 'D').ChannelByte(3, 5, '9');
  TDevObj obj;
  ASSERT_TRUE(obj.LoadImage(b.Bytes()));

  ArchiveChannelInfo gas = ArchiveView::ChannelInfo(obj, 1);
  EXPECT_EQ(gas.medium, 'V');
  // The flow and standard-flow unit codes become the unit texts "л" and "кг" that the column
  // headers use.
  EXPECT_EQ(gas.flowUnit, "л");
  EXPECT_EQ(gas.stdFlowUnit, "кг");
  ArchiveChannelInfo fitted = ArchiveView::ChannelInfo(obj, 2);
  EXPECT_EQ(fitted.medium, 'L');
  EXPECT_TRUE(fitted.liquidPressure);
  EXPECT_TRUE(fitted.liquidTemperature);
  ArchiveChannelInfo bare = ArchiveView::ChannelInfo(obj, 3);
  EXPECT_FALSE(bare.liquidPressure);
  EXPECT_FALSE(bare.liquidTemperature);
}

}  // namespace
}  // namespace vorn
