/*
 * Checks that ArchiveRowIndex gives the same status, message, widths, header and rows as
 * ArchiveView::Build for each request, and that it makes row text only when asked. Each test works
 * in its own temporary data folder holding a V2_12345 device folder. Store writes a dBase table
 * there under the archive table name of a channel and period. Request builds a view request for
 * serial 12345 with a given medium letter, channel, period and device kind.
 */
#include "main/archive/ArchiveRowIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// One stored record: DT (0 = blank), H and other columns by name; a text
// value goes into a column the table keeps as text.
struct Row {
  TDateTime dt;
  int hour;
  std::map<std::string, double> values;
  std::map<std::string, std::string> texts = {};
  bool deleted = false;
};

class ArchiveRowIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep separate tests, and runs with different seeds, out of
    // each other's folders.
    dir_ =
        fs::temp_directory_path() /
        ("archive_row_index_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "V2_12345");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Store(const std::vector<DbfField>& fields, int channel, ArchivePeriod period,
             const std::vector<Row>& rows) {
    const std::string path = (dir_ / "V2_12345" / ArchiveTableName("12345", channel, period));
    // Removes any earlier table of that name, so each Store starts from a new empty file.
    fs::remove(path);
    ASSERT_TRUE(DbfTable::Create(path, fields).ok());
    DbfTable t;
    ASSERT_TRUE(t.Open(path).ok());
    for (const Row& r : rows) {
      DbfRecord rec = t.NewRecord();
      // A row with DT 0 keeps a blank date; the hourly view shows it as 30.12.1899.
      if (r.dt != 0) {
        ASSERT_TRUE(rec.SetDateTime("DT", r.dt).ok());
      }
      // H is set only when the schema has an H column.
      if (rec.FieldIndex("H") >= 0) {
        ASSERT_TRUE(rec.SetNumber("H", r.hour).ok());
      }
      for (const auto& [name, v] : r.values) ASSERT_TRUE(rec.SetNumber(name, v).ok()) << name;
      for (const auto& [name, v] : r.texts) ASSERT_TRUE(rec.SetText(name, v).ok()) << name;
      uint32_t n = 0;
      ASSERT_TRUE(t.Append(rec, &n).ok());
      // The record is appended first and then marked deleted, so it holds a record number that the
      // view must still leave out.
      if (r.deleted) {
        ASSERT_TRUE(t.SetDeleted(n, true).ok());
      }
    }
  }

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

TDateTime Day(int d) { return EncodeDate(2009, 3, d); }

Row Gas(int day, int hour, double vp = 1.5, double npit = 0) {
  return {Day(day), hour, {{"P", 0.512}, {"T", 2932}, {"VP", vp}, {"VC", 2.5}, {"NPIT", npit}}};
}

// The gas schema with one column kept as text, so that a row can hold a
// value that is no number.
std::vector<DbfField> WithTextColumn(const std::string& name) {
  std::vector<DbfField> fields = ArchiveTableSchema(TableFamily::GVRas);
  for (DbfField& f : fields) {
    if (f.name == name) f = DbfField::Char(name, 12);
  }
  return fields;
}

// A gas row whose VC is kept as text.
Row TextVc(Row r, const std::string& vc) {
  r.values.erase("VC");
  r.texts["VC"] = vc;
  return r;
}

// DecodedRows is checked before any Row call, because the constructor's pass alone must make no
// text. Build's cells[0] is the header, so index row i is compared with built.cells[i + 1], and
// the rows are read last to first so that no call order is assumed.
void ExpectSameAsBuild(const ArchiveViewRequest& r) {
  const ArchiveGrid built = ArchiveView::Build(r);
  const ArchiveRowIndex index(r);
  EXPECT_EQ(index.DecodedRows(), 0u);  // the pass makes no text
  EXPECT_EQ(index.Status(), built.status);
  EXPECT_EQ(index.Head().message, built.message);
  EXPECT_EQ(index.Head().widths, built.widths);
  ASSERT_EQ(index.RowCount(), static_cast<size_t>(built.DataRows()));
  ASSERT_FALSE(built.cells.empty());
  EXPECT_EQ(index.Head().cells, std::vector<std::vector<std::string>>{built.cells[0]});
  EXPECT_EQ(index.Grid().cells, built.cells);
  // In any order: last row first.
  for (size_t i = index.RowCount(); i-- > 0;) {
    EXPECT_EQ(index.Row(i), built.cells[i + 1]) << "row " << i;
  }
}

TEST_F(ArchiveRowIndexTest, EveryViewIsTheOneBuildMakes) {
  const std::vector<DbfField> gas = ArchiveTableSchema(TableFamily::GVRas);
  Row blankDate = Gas(7, 1);
  blankDate.dt = 0;
  Row erased = Gas(8, 2, 9.9);
  erased.deleted = true;
  Store(gas, 1, ArchivePeriod::Hourly,
        {Gas(7, 0), Gas(7, 1, 0.00004), Gas(7, 2, -1), Gas(7, 3, 1.5, 240), blankDate, erased,
         Gas(9, 4, 0.00016)});
  Store(ArchiveTableSchema(TableFamily::Fluid), 2, ArchivePeriod::Monthly,
        {{Day(7), 0, {{"V", 1.5}, {"P", 0.3}, {"T", 2932}}}});
  Store(ArchiveTableSchema(TableFamily::Heat), 1, ArchivePeriod::Daily,
        {{Day(7), 0, {{"P1", 70000}, {"T1", 3532}, {"M1", 1}, {"P2", 256}, {"Q", 3}}}});
  // A foreign value in the third row of four: the row keeps the cells
  // before it, the last row is blank.
  const Row bad = TextVc(Gas(8, 0), "x"), good = TextVc(Gas(8, 1), "2.5");
  Store(WithTextColumn("VC"), 3, ArchivePeriod::Daily, {good, good, bad, good});
  // An orifice table under a flowmeter channel: VP is missing.
  Store(ArchiveTableSchema(TableFamily::GVSU), 4, ArchivePeriod::Monthly,
        {{Day(7), 0, {{"P", 0.5}, {"T", 2932}, {"VC", 2.5}}}, {Day(8), 0, {}}});
  // A table without dates, read with a range: the query cannot run.
  Store({DbfField::Char("NAME", 10)}, 4, ArchivePeriod::Daily, {{0, 0, {}, {{"NAME", "x"}}}});

  struct Case {
    const char* name;
    ArchiveViewRequest request;
  };
  std::vector<Case> cases = {
      {"gas hourly, every rule", Request('V', 1, ArchivePeriod::Hourly)},
      {"liquid with both sensors", Request('L', 2, ArchivePeriod::Monthly)},
      {"heat meter", Request('H', 1, ArchivePeriod::Daily, 'H')},
      {"foreign value mid-table", Request('V', 3, ArchivePeriod::Daily)},
      {"foreign columns", Request('D', 4, ArchivePeriod::Monthly)},
      {"orifice channel, flowmeter table", Request('V', 4, ArchivePeriod::Monthly)},
      {"no table", Request('V', 2, ArchivePeriod::Hourly)},
      {"no archive for the medium", Request('\xff', 1, ArchivePeriod::Hourly)},
      {"serial that names no file", Request('V', 1, ArchivePeriod::Hourly)},
      {"range over a table without dates", Request('V', 4, ArchivePeriod::Daily)},
      {"period in range", Request('V', 1, ArchivePeriod::Hourly)},
      {"nothing in range", Request('V', 1, ArchivePeriod::Hourly)},
  };
  // The cases are patched by index, so the order of the list matters. Case 1 turns on both liquid
  // sensors, 5 sets the short prefix, 8 uses a serial with a parent-folder step, and 9 to 11 use a
  // range filter.
  cases[1].request.info.liquidPressure = cases[1].request.info.liquidTemperature = true;
  cases[5].request.shortPrefix = true;
  cases[8].request.serial = "../12345";
  cases[9].request.rangeFilter = true;
  cases[10].request.rangeFilter = true;
  cases[10].request.begin = cases[10].request.end = Day(7) + 0.5;
  cases[11].request.rangeFilter = true;
  // Day 20 is past every stored date, so this range holds no row.
  cases[11].request.begin = cases[11].request.end = Day(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsBuild(c.request);
  }

  // What those views hold, spelled out for the cases that matter most.
  const ArchiveRowIndex hourly(Request('V', 1, ArchivePeriod::Hourly));
  // Of seven stored rows, six are shown. Row 1 (VP 0.00004) shows 0, row 2 (VP -1) shows the star
  // mask, row 4 is the blank date and row 5 (VP 0.00016) shows 0.0002.
  ASSERT_EQ(hourly.RowCount(), 6u);  // the erased row is not shown
  EXPECT_EQ(hourly.Row(1)[4], "0");
  EXPECT_EQ(hourly.Row(2)[4], "*****");
  EXPECT_EQ(hourly.Row(3)[2], "0.512");
  EXPECT_EQ(hourly.Row(3)[5], "*****");
  EXPECT_EQ(hourly.Row(4)[0], "30.12.1899");
  EXPECT_EQ(hourly.Row(5)[4], "0.0002");
  // In the foreign table the failing row 2 keeps its date-side cells but its VC cell is blank. Row
  // 3 comes after the failure and is all blank, 8 cells wide.
  const ArchiveRowIndex foreign(Request('V', 3, ArchivePeriod::Daily));
  EXPECT_EQ(foreign.Status(), ArchiveViewStatus::ForeignTable);
  EXPECT_EQ(foreign.Head().message, ArchiveView::kForeignText);
  EXPECT_EQ(foreign.Row(1)[4], "2.5");
  EXPECT_EQ(foreign.Row(2)[3], "1.5");
  EXPECT_EQ(foreign.Row(2)[4], "");
  EXPECT_EQ(foreign.Row(3), std::vector<std::string>(8));
  // Channel 2 has no hourly table, so the view is the dashes grid, with an error message that
  // names the serial.
  const ArchiveRowIndex none(Request('V', 2, ArchivePeriod::Hourly));
  EXPECT_TRUE(none.Dashes());
  EXPECT_EQ(none.Head().message, "Ошибка33: Нет архивных данных для прибора 12345");
}

// 31 days of 24 hours give 744 rows. Row 500 is 20 * 24 + 20, so day 21, hour 20, with VP 21 + 20
// * 0.01 = 21.2. Only the two rows read are counted as decoded. A row past the end returns 9 blank
// cells without being read.
TEST_F(ArchiveRowIndexTest, DecodesOnlyTheRowsAskedFor) {
  std::vector<Row> rows;
  for (int d = 1; d <= 31; ++d) {
    for (int h = 0; h < 24; ++h) rows.push_back(Gas(d, h, d + h * 0.01));
  }
  Store(ArchiveTableSchema(TableFamily::GVRas), 1, ArchivePeriod::Hourly, rows);
  const ArchiveRowIndex index(Request('V', 1, ArchivePeriod::Hourly));
  ASSERT_EQ(index.RowCount(), rows.size());
  EXPECT_EQ(index.DecodedRows(), 0u);
  const std::vector<std::string> row = index.Row(500);  // 21.03, hour 20
  EXPECT_EQ(row[0], "21.03.2009");
  EXPECT_EQ(row[1], "20");
  EXPECT_EQ(row[4], "21.2");
  EXPECT_EQ(index.Row(rows.size() - 1)[0], "31.03.2009");
  EXPECT_EQ(index.DecodedRows(), 2u);
  // Past the end: blank cells, nothing read.
  EXPECT_EQ(index.Row(rows.size()), std::vector<std::string>(9));
  EXPECT_EQ(index.DecodedRows(), 2u);

  // Rows after a foreign value are blank without being read.
  Store(WithTextColumn("VC"), 2, ArchivePeriod::Hourly,
        {TextVc(Gas(8, 0), "x"), TextVc(Gas(8, 1), "1"), TextVc(Gas(8, 2), "1")});
  // The first row holds the foreign value, so Row(2) is past failedRow_ and comes back blank
  // before any read, leaving the decoded count at 0.
  const ArchiveRowIndex foreign(Request('V', 2, ArchivePeriod::Hourly));
  EXPECT_EQ(foreign.Row(2), std::vector<std::string>(9));
  EXPECT_EQ(foreign.DecodedRows(), 0u);
}

}  // namespace
}  // namespace vorn
