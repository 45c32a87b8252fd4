/*
 * Checks CSV quoting of single cells, and the CSV of a whole table with a date, two numeric
 * fields, a text field and one deleted row.
 */
#include "common/dbf/DbfCsv.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/DbfTestSupport.h"

namespace vorn {
namespace {

TEST(DbfCsv, CellsAreQuotedOnlyWhenNeeded) {
  struct {
    const char* text;
    const char* cell;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"ООО \"Ёлка\"", "\"ООО \"\"Ёлка\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {" lead", "\" lead\""},
      {"Иванов И.И.", "Иванов И.И."},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
}

TEST(DbfCsv, TableWithDatesNumbersAndDeletedRows) {
  dbftest::TempDir dir;
  std::string path = dir.File("t.dbf");
  ASSERT_TRUE(DbfTable::Create(path, {DbfField::DateField("DT"), DbfField::Num("H", 2),
                                      DbfField::Num("P", 8, 3), DbfField::Char("OWNER", 12)}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  struct {
    DbfDate dt;
    int h;
    double p;
    const char* owner;
  } rows[] = {
      {{2009, 3, 7}, 5, 0.5, "Петров, ЧП"}, {{2009, 3, 8}, 0, -1.25, "gone"}, {{}, 23, 12, ""}};
  for (const auto& r : rows) {
    DbfRecord rec = t.NewRecord();
    ASSERT_TRUE(rec.SetDate("DT", r.dt));
    ASSERT_TRUE(rec.SetNumber("H", r.h));
    ASSERT_TRUE(rec.SetNumber("P", r.p));
    ASSERT_TRUE(rec.SetText("OWNER", r.owner));
    ASSERT_TRUE(t.Append(rec));
  }
  // Record numbers start at 0, so this deletes the second row, "gone", which must not appear in
  // the output.
  ASSERT_TRUE(t.SetDeleted(1, true));
  std::ostringstream out;
  ASSERT_TRUE(WriteCsv(t, out));
  // P has three decimals, so 0.5 and 12 print as stored, 0.500 and 12.000; the empty date and
  // empty owner give empty cells, and the comma in the owner forces quotes.
  EXPECT_EQ(out.str(),
            "DT,H,P,OWNER\n"
            "07.03.2009,5,0.500,\"Петров, ЧП\"\n"
            ",23,12.000,\n");
}

}  // namespace
}  // namespace vorn
