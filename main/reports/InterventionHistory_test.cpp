/*
 * Checks the history lines against exact expected strings, using records decoded the way the
 * report reads them and a period of March 2021. Record-only tests run without an image, so no
 * current values or switches appear. The fixture tests load a gas-flowmeter settings image to
 * cover the modes, sensor rows and stored overrides. The last test writes a real parameter table
 * and reads it through Build.
 */
#include "main/reports/InterventionHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "common/dbf/DbfTable.h"
#include "main/device/TDevObj.h"
#include "testing/ImageBuilder.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

using Fields = ParamChange::Fields;

// Rows as the table stores them, decoded as the report reads them.
std::vector<ParamChange> Decoded(const std::vector<Fields>& rows) {
  // Decodes each stored row as the report would, keeping the stored order.
  std::vector<ParamChange> out;
  for (const Fields& f : rows) out.push_back(ParamChange::Decode(f));
  return out;
}

// The period is 1 to 31 March 2021, both ends inclusive. startText follows the "hh:mm  dd-mm-yyyy"
// layout that Rebuild slices by position.
HistoryRequest Period(HistoryMode mode = HistoryMode::Text) {
  HistoryRequest r;
  r.mode = mode;
  r.begin = EncodeDate(2021, 3, 1);
  r.end = EncodeDate(2021, 3, 31);
  r.startText = "10:00  05-01-2020";
  return r;
}

// Matches whole lines only, so padding and spacing must be exact.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// One record of each kind inside the period and one after it.
const std::vector<Fields> kRecords = {
    {"P", "я", "P", "02.03.2021 10:5", "745", "750", " "},
    {"P", "я", "R", "15.02.2021  9:0", "0.68", "0.7", " "},
    {"P", "я", "T", "03.03.2021  8:1", "20", "", " "},
    {"P", "2", "1", "31.03.2021 11:0", "0.01", "0.02", " "},
    {"P", "1", "0", "01.04.2021 11:0", "0.03", "0.04", " "},
    {"P", "я", "E", "28.03.2021  2:0", " ", " ", " "},
    {"P", "я", "D", "31.10.2021  3:0", " ", " ", " "},
    {"S", "м3/ч", " ", "04.03.2021 12:30", "15", "1", "Qp"},
    {"C", " ", " ", "E", " ", "05.03.2021 13:0", "Qp"},
    {"C", " ", " ", "D", " ", "06.03.2021 13:0", "Qp"},
    {"D", "C", " ", "07.03.2021 14:00", "07.03.2021 15:00", " ", " "},
    {"H", " ", "E", "08.03.2021 16:0", "3", " ", " "},
    {"H", " ", "D", "09.04.2021 16:0", "3", " ", " "},
};

TEST(InterventionHistoryTest, TextsOfEveryRecordKind) {
  // No image is given, so current values are empty and table_ stays empty for the switching block.
  HistoryResult r = InterventionHistory::Build(Period(), Decoded(kRecords));
  const auto& l = r.lines;
  // Contract values: the last record of each parameter, whatever its date.
  EXPECT_TRUE(Has(l, "  Pб       |745 мм рт.ст.   |02.03.2021 10:5"));
  EXPECT_TRUE(Has(l, "  R        |0.68 кГ/м3      |15.02.2021  9:0"));
  EXPECT_TRUE(Has(l, "  Txв      |20 *C           |03.03.2021  8:1"));
  // Zero corrections: on the last day listed, the day after not.
  EXPECT_TRUE(Has(l, "Коррекция нуля за период:с 01.03.2021 по 31.03.2021"));
  EXPECT_TRUE(Has(l, "  31.03.2021 11:0  коррекция нуля датчика малого перепада давления"));
  EXPECT_TRUE(Has(l, "  Канал №2  Новое зн. пар.: 0.01 Зн. пар. до коррекции: 0.02"));
  EXPECT_FALSE(Has(l, "  Канал №1  Новое зн. пар.: 0.03 Зн. пар. до коррекции: 0.04"));
  // Conditional parameters: the February change is outside the period.
  EXPECT_TRUE(Has(l, "  Параметр|Новое значение  |Предыдущее значение|Дата последнего изменения"));
  EXPECT_TRUE(Has(l, "    P     |745 мм рт.ст    |750 мм рт.ст       |02.03.2021 10:5"));
  EXPECT_TRUE(Has(l, "    Txв    |20 *C           |Значение не определ|03.03.2021  8:1"));
  EXPECT_FALSE(Has(l, "    R     |0.68 кГ/м3      |0.7 кГ/м3          |15.02.2021  9:0"));
  // Contract value change, switching, clock, hold, summer/winter.
  EXPECT_TRUE(Has(l, "  Qp                      |15м3/ч          |04.03.2021 12:30"));
  EXPECT_TRUE(Has(l, "История изменения даты за период:с 01.03.2021 по 31.03.2021"));
  EXPECT_TRUE(Has(l, "  07.03.2021 14:00   |07.03.2021 15:00  "));
  EXPECT_TRUE(Has(l, "  08.03.2021 16:0    Канал №3  включение режима удержания"));
  EXPECT_FALSE(Has(l, "  09.04.2021 16:0    Канал №3  выключение режима удержания"));
  EXPECT_TRUE(Has(l, "  28.03.2021  2:0      включение настройки режима \"Лето\""));
  EXPECT_FALSE(Has(l, "  31.10.2021  3:0      включение настройки режима \"Зима\""));
  // Without a settings image there is no contract value table to switch.
  EXPECT_TRUE(Has(l, "  Включений и выключений контрактных значений за период не было"));
}

// With no records, each section takes its "none at all" text. The contract-change and clock
// sections share their text, hence the count of 2.
TEST(InterventionHistoryTest, EmptyTableTexts) {
  HistoryResult r = InterventionHistory::Build(Period(), {});
  const auto& l = r.lines;
  // The zero-correction section uses one text for both empty cases, and only that section emits
  // it.
  EXPECT_EQ(Count(l, "  Коррекция нуля не производилась"), 1u);
  EXPECT_TRUE(Has(l, "  Изменений условно-постоянных параметров не производилось"));
  EXPECT_EQ(Count(l, "  Изменений не производилось"), 2u);  // contract values and clock
  EXPECT_TRUE(Has(l, "  Включений и выключений не производилось"));
  EXPECT_TRUE(Has(l, "  Удержаний за период не было"));
  EXPECT_TRUE(Has(l, "  Переключений не производилось"));
}

TEST(InterventionHistoryTest, NothingInPeriodTexts) {
  HistoryRequest req = Period();
  // A one-day period in 2022 leaves every record kind present but none inside. Each section then
  // takes its "in the period" text.
  req.begin = req.end = EncodeDate(2022, 1, 1);
  HistoryResult r = InterventionHistory::Build(req, Decoded(kRecords));
  const auto& l = r.lines;
  EXPECT_EQ(Count(l, "  Коррекция нуля не производилась"), 1u);
  EXPECT_TRUE(Has(l, "  Изменений условно-постоянных параметров за период не производилось"));
  EXPECT_TRUE(Has(l, "  Изменений контрактных значений за период не было"));
  EXPECT_TRUE(Has(l, "  Изменений даты за период не было"));
  EXPECT_TRUE(Has(l, "  переключений зима/лето  за период не было"));
}

TEST(InterventionHistoryTest, WithoutParamArchiveOnlyCurrentValues) {
  // Without the archive flag in Text mode, the contract table and all dated sections are skipped.
  // With no image, only the three lines Run adds itself remain.
  HistoryRequest req = Period();
  req.printParamArchive = false;
  HistoryResult r = InterventionHistory::Build(req, Decoded(kRecords));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"", "Контрактные значения", "  Текущие значения"}));
}

class HistoryImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loads a gas-flowmeter settings image for serial "12345" into the device object the tests
    // pass as the image.
    ImageBuilder b = ImageBuilder::GasFlowmeter("12345");
    ASSERT_TRUE(image.LoadImage(b.Bytes()));
  }
  TDevObj image;
};

TEST_F(HistoryImageTest, ContractValuesModeHasOnlyItsBlock) {
  HistoryRequest req = Period(HistoryMode::ContractValues);
  req.printParamArchive = false;
  req.image = &image;
  HistoryResult r = InterventionHistory::Build(req, Decoded(kRecords));
  ASSERT_GE(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[1], "Контрактные значения:");
  EXPECT_FALSE(Has(r.lines, "  Текущие значения"));
  EXPECT_FALSE(Has(r.lines, "  Коррекция нуля не производилась"));
  EXPECT_TRUE(Has(r.lines, "  Pб       |745 мм рт.ст.   |02.03.2021 10:5"));
}

TEST_F(HistoryImageTest, ChannelModeListsOneChannelWithoutCaption) {
  HistoryRequest req = Period(HistoryMode::Channel);
  req.channel = 2;
  req.image = &image;
  req.vcTotal = 12345.6;
  req.volumeDate = EncodeDate(2021, 3, 15) + EncodeTime(10, 0, 0);
  HistoryResult r = InterventionHistory::Build(req, {});
  ASSERT_GE(r.lines.size(), 5u);
  EXPECT_EQ(r.lines[0], " Итоговый объем газа Vc(м3)=12346 На 15.03.2021 10:00:00");
  EXPECT_EQ(r.lines[2], "Контрактные значения");
  EXPECT_EQ(r.lines[3], "  Текущие значения");
  // Cut pads the description to 40 characters, so the row starts with the description followed by
  // blanks.
  EXPECT_EQ(r.lines[4].rfind("  Датчик объемного расхода  ", 0), 0u) << r.lines[4];
  for (const std::string& l : r.lines) EXPECT_EQ(l.find("  Канал  "), std::string::npos) << l;
  EXPECT_TRUE(r.messages.empty());
}

TEST_F(HistoryImageTest, SensorRowsOfFlowmeterAndStoredOverride) {
  std::vector<SensorRow> rows;
  // Channel 1 is a flowmeter channel, so its rows are slots 2, 0 and 1: flow, pressure, then
  // temperature.
  ASSERT_TRUE(InterventionHistory::SensorRows(image, 1, rows));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].shortName, "Qp");
  EXPECT_EQ(rows[0].unit, " м3/ч");
  EXPECT_EQ(rows[1].shortName, "P");
  EXPECT_EQ(rows[1].unit, " МПа");
  EXPECT_EQ(rows[2].description, "Датчик температуры");
  EXPECT_EQ(rows[2].unit, " гр.C");

  // A stored record keyed like the flow sensor replaces its value; the
  // switching history then shows the value of the last contract change.
  std::vector<Fields> recs = {
      {"X", " ", rows[0].key, "01.03.2021 1:0", "77", " ", " "},
      {"S", " м3/ч", " ", "04.03.2021 12:30", "15", "3", "Qp"},
      {"C", " ", " ", "E", " ", "05.03.2021 13:0", "Qp"},
  };
  // The override record uses the flow sensor's own key, so its "77" replaces the image value. The
  // switch then shows the channel "3" and value "15" of the contract change stored before it.
  HistoryRequest req = Period();
  req.image = &image;
  HistoryResult r = InterventionHistory::Build(req, Decoded(recs));
  EXPECT_TRUE(Has(r.lines, "  Канал  1:   ГАЗ (С РАСХОДОМЕРОМ)"));
  EXPECT_TRUE(Has(r.lines, "  Канал  3:   СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)"));
  EXPECT_TRUE(
      Has(r.lines, "  " + InterventionHistory::Cut("Датчик объемного расхода", 40) + "77 м3/ч"));
  EXPECT_TRUE(Has(r.lines, "05.03.2021 13:0     |Qp      |3     |15 м3/ч             |вкл"));
}

TEST(InterventionHistoryTest, ReadsTheStoredTable) {
  TempDir dir;
  // The file name follows the "V" + serial + "0A.dbf" pattern the request documents.
  const std::string path = dir.File("V123450A.dbf");
  // Seven character fields, in the order ParamChange::FieldNames lists them.
  std::vector<DbfField> fields = {DbfField::Char("F_1BAIT", 2), DbfField::Char("F_2BAIT", 6),
                                  DbfField::Char("F_3", 2),     DbfField::Char("F_4", 20),
                                  DbfField::Char("F_5", 20),    DbfField::Char("F_6", 20),
                                  DbfField::Char("F_7", 120)};
  ASSERT_TRUE(DbfTable::Create(path, fields).ok());
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadWrite).ok());
    DbfRecord rec = t.NewRecord();
    const Fields& f = kRecords[10];  // clock change
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(rec.SetText(ParamChange::FieldNames()[i], f[i]).ok());
    ASSERT_TRUE(t.Append(rec).ok());
  }
  HistoryRequest req = Period();
  req.paramTable = path;
  HistoryResult r = InterventionHistory::Build(req);
  EXPECT_TRUE(Has(r.lines, "  07.03.2021 14:00   |07.03.2021 15:00  "));

  // A damaged table is a message, not a failure of the report.
  { std::ofstream(path, std::ios::trunc) << "garbage"; }
  // Overwriting the file with bytes that are not a table makes the read fail. The report still
  // builds, with a message and the no-records texts.
  r = InterventionHistory::Build(req);
  EXPECT_FALSE(r.messages.empty());
  EXPECT_TRUE(Has(r.lines, "  Изменений не производилось"));
}

}  // namespace
}  // namespace vorn
