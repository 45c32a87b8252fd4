/*
 * Tests ParamChange decoding. One table-driven case per stored record kind checks every field
 * taken by meaning. Further tests cover the parameter letter, the sensor number, and reading a
 * real table in stored order with its padding blanks removed.
 */
#include "main/archive/ParamChange.h"

#include <gtest/gtest.h>

#include "common/dbf/DbfTable.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

using Kind = ParamChangeKind;
using Fields = ParamChange::Fields;

// Each record type takes its texts from other columns: a column mixed up
// shows a wrong value in the report and the list.
TEST(ParamChangeTest, EveryStoredTypeByMeaning) {
  // Expected fields for each stored row. "я" is the code page 1251 byte 0xFF as UTF-8, the
  // no-channel marker. code is not listed because it must always equal the third stored column.
  const struct {
    Fields stored;
    Kind kind;
    std::string when, channel, newValue, oldValue, unit, name;
    ParamSwitch switched;
  } kCases[] = {
      {{"P", "я", "P", "02.03.2021 10:5", "745", "750", ""},
       Kind::ConditionalParam,
       "02.03.2021 10:5",
       "",
       "745",
       "750",
       "",
       "",
       ParamSwitch::None},
      {{"P", "2", "1", "31.03.2021 11:0", "0.01", "0.02", ""},
       Kind::ZeroCorrection,
       "31.03.2021 11:0",
       "2",
       "0.01",
       "0.02",
       "",
       "",
       ParamSwitch::None},
      {{"P", "я", "E", "28.03.2021  2:0", "", "", ""},
       Kind::SummerWinter,
       "28.03.2021  2:0",
       "",
       "",
       "",
       "",
       "",
       ParamSwitch::On},
      {{"P", "я", "D", "31.10.2021  3:0", "", "", ""},
       Kind::SummerWinter,
       "31.10.2021  3:0",
       "",
       "",
       "",
       "",
       "",
       ParamSwitch::Off},
      {{"D", "T", "", "01.01.2021  1:0", "", "", ""},
       Kind::TotalsReset,
       "01.01.2021  1:0",
       "",
       "",
       "",
       "",
       "",
       ParamSwitch::None},
      {{"D", "C", "", "07.03.2021 14:00", "07.03.2021 15:00", "", ""},
       Kind::ClockChange,
       "07.03.2021 14:00",
       "",
       "07.03.2021 15:00",
       "",
       "",
       "",
       ParamSwitch::None},
      // The switch letter sits in F_4, the time in F_6.
      {{"C", "", "", "E", "2", "05.03.2021 13:0", "Qp"},
       Kind::ContractSwitch,
       "05.03.2021 13:0",
       "2",
       "",
       "",
       "",
       "Qp",
       ParamSwitch::On},
      {{"H", "", "D", "09.04.2021 16:0", "3", "", ""},
       Kind::Hold,
       "09.04.2021 16:0",
       "3",
       "",
       "",
       "",
       "",
       ParamSwitch::Off},
      {{"S", " м3/ч", "V0", "04.03.2021 12:30", "15", "1", "Qp Канал №1"},
       Kind::ContractValue,
       "04.03.2021 12:30",
       "1",
       "15",
       "",
       " м3/ч",
       "Qp Канал №1",
       ParamSwitch::None},
      // 0xFF in the channel column with another letter is no known type.
      {{"P", "я", "X", "01.01.2021  1:0", "5", "", ""},
       Kind::Unknown,
       "01.01.2021  1:0",
       "",
       "5",
       "",
       "",
       "",
       ParamSwitch::None},
  };
  // where names a failing case by its first three stored columns.
  for (const auto& c : kCases) {
    const ParamChange p = ParamChange::Decode(c.stored);
    const std::string where = c.stored[0] + c.stored[1] + c.stored[2];
    EXPECT_EQ(p.kind, c.kind) << where;
    EXPECT_EQ(p.when, c.when) << where;
    EXPECT_EQ(p.channel, c.channel) << where;
    EXPECT_EQ(p.newValue, c.newValue) << where;
    EXPECT_EQ(p.oldValue, c.oldValue) << where;
    EXPECT_EQ(p.unit, c.unit) << where;
    EXPECT_EQ(p.name, c.name) << where;
    EXPECT_EQ(p.switched, c.switched) << where;
    EXPECT_EQ(p.code, c.stored[2]) << where;
  }
}

TEST(ParamChangeTest, ParameterLetterAndSensorNumber) {
  EXPECT_EQ(ParamChange::Decode({"P", "я", "T", "", "", "", ""}).Parameter(), 'T');
  // "V0" has two characters, so Parameter() gives '\0'.
  EXPECT_EQ(ParamChange::Decode({"S", "", "V0", "", "", "", ""}).Parameter(), '\0');
  EXPECT_EQ(ParamChange::Decode({"P", "1", "3", "", "", "", ""}).Sensor(), 3);
  // An empty or non-numeric code gives -1.
  EXPECT_EQ(ParamChange::Decode({"P", "1", "", "", "", "", ""}).Sensor(), -1);
  EXPECT_EQ(ParamChange::Decode({"P", "1", "x", "", "", "", ""}).Sensor(), -1);
}

TEST(ParamChangeTest, ReadsTheTableInStoredOrder) {
  TempDir dir;
  const std::string path = dir.File("V123450A.dbf");
  // Starts non-empty to show that ReadTable clears out even when the table is missing.
  std::vector<ParamChange> rows{ParamChange{}};
  // No table: NotFound and no rows.
  EXPECT_EQ(ParamChange::ReadTable(path, rows).code, DbfError::NotFound);
  EXPECT_TRUE(rows.empty());

  // These column widths belong to this test's own table.
  ASSERT_TRUE(DbfTable::Create(path, {DbfField::Char("F_1BAIT", 2), DbfField::Char("F_2BAIT", 6),
                                      DbfField::Char("F_3", 2), DbfField::Char("F_4", 20),
                                      DbfField::Char("F_5", 20), DbfField::Char("F_6", 20),
                                      DbfField::Char("F_7", 120)})
                  .ok());
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadWrite).ok());
    // " " stands for an empty column; the table pads every text with blanks when storing it.
    for (const Fields& f :
         {Fields{"H", " ", "E", "08.03.2021 16:0", "3", " ", " "},
          Fields{"D", "C", " ", "07.03.2021 14:00", "07.03.2021 15:00", " ", " "}}) {
      DbfRecord rec = t.NewRecord();
      for (size_t i = 0; i < f.size(); ++i) {
        ASSERT_TRUE(rec.SetText(ParamChange::FieldNames()[i], f[i]).ok());
      }
      ASSERT_TRUE(t.Append(rec).ok());
    }
  }
  ASSERT_TRUE(ParamChange::ReadTable(path, rows).ok());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, Kind::Hold);
  // Blanks the table pads with are not part of the texts.
  EXPECT_EQ(rows[0].channel, "3");
  EXPECT_EQ(rows[1].kind, Kind::ClockChange);
  EXPECT_EQ(rows[1].newValue, "07.03.2021 15:00");
}

}  // namespace
}  // namespace vorn
