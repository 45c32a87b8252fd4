/*
 * Checks that ParamArchiveView rebuilds the list from a stored table. Records are built as 16 raw
 * bytes and turned into the seven stored texts by ParamRecord::Decode, as the download stores
 * them. They are written to a temporary table per test and read back through Build. The tests
 * cover every record kind, unreadable date-times, a missing or damaged file, and the two headers.
 */
#include "main/archive/ParamArchiveView.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/ParamRecord.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Packs 0..99 into two BCD digits; for example, 14 becomes 0x14.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// A 16-byte record stamped 07.03.2009 at hh:mm.
std::array<uint8_t, 16> Record(uint8_t b0, uint8_t b1, uint8_t b2, int hour = 14, int minute = 5) {
  // Bytes 0-2 select the record type. Bytes 3-7 hold the BCD stamp in the order minute, hour, day,
  // month, two-digit year. The remaining bytes stay zero for the caller to fill.
  std::array<uint8_t, 16> r{};
  r[0] = b0;
  r[1] = b1;
  r[2] = b2;
  r[3] = Bcd(minute);
  r[4] = Bcd(hour);
  r[5] = Bcd(7);
  r[6] = Bcd(3);
  r[7] = Bcd(9);
  return r;
}

// Copies the float's four bytes in the machine's byte order, starting at `at`.
void PutFloat(std::array<uint8_t, 16>& r, int at, float v) { std::memcpy(&r[at], &v, 4); }

class ParamArchiveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file is named after the running test so tests do not share a table, and any leftover
    // file is removed first.
    path_ = fs::temp_directory_path() /
            ("param_view_" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".dbf");
    fs::remove(path_);
  }
  void TearDown() override { fs::remove(path_); }

  // Creates the table and appends one record per array in the given order, which is the order
  // Build must return.
  void Store(const std::vector<std::array<std::string, 7>>& rows) {
    ASSERT_TRUE(DbfTable::Create(path_.string(), ParamTableSchema()).ok());
    DbfTable t;
    ASSERT_TRUE(t.Open(path_.string()).ok());
    static const char* names[7] = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};
    for (const auto& f : rows) {
      DbfRecord rec = t.NewRecord();
      for (int i = 0; i < 7; ++i) ASSERT_TRUE(rec.SetText(names[i], f[i]).ok()) << f[i];
      ASSERT_TRUE(t.Append(rec).ok());
    }
  }

  // Rows as the download stores them.
  std::array<std::string, 7> Decoded(const std::array<uint8_t, 16>& r) {
    ImageBuilder b('-');
    b.Medium(1, 'V');
    return ParamRecord::Decode(r.data(), b.Bytes()).fields;
  }

  fs::path path_;
};

TEST_F(ParamArchiveViewTest, EveryTypeRebuiltFromStoredRows) {
  // 'P', 0xFF, 'P' is a conditional parameter with no channel; bytes 8 and 12 carry the new and
  // previous values.
  auto baro = Record('P', 0xFF, 'P');
  PutFloat(baro, 8, 745.5f);
  PutFloat(baro, 12, 740.0f);
  auto baroNoPrev = Record('P', 0xFF, 'R', 9, 30);
  PutFloat(baroNoPrev, 8, 0.68f);
  // Four 0xFF bytes are not a number, so the second expected row shows the placeholder text as the
  // previous value.
  const uint8_t noValue[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(&baroNoPrev[12], noValue, 4);
  // A channel byte of 0x20 comes out as channel 3, and code 1 selects the sensor text of the third
  // expected row. Both floats are shown with five decimals.
  auto zero = Record('P', 0x20, 1);
  PutFloat(zero, 8, 0.01f);
  PutFloat(zero, 12, 0.0f);
  auto summer = Record('P', 0xFF, 'E');
  auto reset = Record('D', 'T', 0);
  auto clock = Record('D', 'C', 0);
  // Bytes 8-12 hold the new clock time in the stamp's order: minute 7, hour 8, day 1, month 4,
  // year 9. It is shown as "01.04.2009  8:7", while the old time is the record's own stamp.
  clock[8] = Bcd(7);
  clock[9] = Bcd(8);
  clock[10] = Bcd(1);
  clock[11] = Bcd(4);
  clock[12] = Bcd(9);
  auto contract = Record('C', 'X', 9, 0, 5);
  // Byte 12 'E' switches the contract value on, and byte 15 0x10 comes out as channel 2 in the
  // expected row.
  contract[12] = 'E';
  contract[15] = 0x10;
  auto hold = Record('H', 0, 'D');
  // With the switch letter 'D' at byte 2 the hold is switched off; byte 15 0x30 comes out as
  // channel 4.
  hold[15] = 0x30;
  auto unnamed = Record('S', 'X', 9);
  PutFloat(unnamed, 8, 12.5f);

  Store({Decoded(baro), Decoded(baroNoPrev), Decoded(zero), Decoded(summer), Decoded(reset),
         Decoded(clock), Decoded(contract), Decoded(hold), Decoded(unnamed)});
  ParamListResult r = ParamArchiveView::Build(path_);
  // An empty message list means every stored date-time parsed.
  EXPECT_TRUE(r.messages.empty());
  const std::vector<ParamListRow> expected = {
      {"07.03.2009", "14:05", "1", " Запись об изменении условно-постоянного параметра:",
       "изменение барометрического давления  Новое зн. пар.: 745.5 мм рт.ст. Зн. пар. до "
       "коррекции: 740 мм рт.ст."},
      {"07.03.2009", "09:30", "1", " Запись об изменении условно-постоянного параметра:",
       "изменение плотности природного газа при стандартных условиях  Новое зн. пар.: 0.68 кГ/м3 "
       "Зн. пар. до коррекции: Значение не определено9! кГ/м3"},
      {"07.03.2009", "14:05", "2",
       " Запись об изменении константы коррекции нуля токового датчика давления:",
       "коррекция нуля датчика малого перепада давления. Канал №3  Новое зн. пар.: 0.01000 Зн. "
       "пар. до коррекции: 0.00000"},
      {"07.03.2009", "14:05", "3",
       " Запись о переключения настройки вычислителя в \"летний\" или \"зимний\" режимы:",
       "включение настройки режима \"Лето\""},
      {"07.03.2009", "14:05", "4", " Запись о сбросе итоговых значений вычислителя:", ""},
      {"07.03.2009", "14:05", "5", " Запись об изменении календаря (часов) вычислителя.",
       " Новое значение:  01.04.2009  8:7 Предыдущее заначение:  07.03.2009 14:5"},
      // Stamped 00:05: the hour is forced to 1.
      {"07.03.2009", "01:05", "6",
       " Запись о включении и выключении контрактных значений измеряемых параметров:",
       " Канал №2  включение контрактного значения"},
      {"07.03.2009", "14:05", "7",
       " Запись о включении и выключении режима удержания мгновенных значений:",
       "Канал №4 выключение режима удержания"},
      {"07.03.2009", "14:05", "8",
       " Запись о изменении контрактных значений:", "--  Новое зн. пар.: 12.5"},
  };
  ASSERT_EQ(r.rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.rows[i], expected[i]) << i;
}

TEST_F(ParamArchiveViewTest, UnreadableTimeLeavesTheCellsEmptyAndWarnsOnce) {
  // ff is the stored text of the channel byte 0xFF, taken from the decoder itself so the first row
  // matches what KindOf compares against.
  const std::string ff = ParamRecord::Decode(Record('P', 0xFF, 'E').data(), {}).fields[1];
  // 31.02 is no real date and "garbage" has no blank, so both time parses fail. "Z","Z" is of no
  // known type and is dropped before any time check.
  Store({{"P", ff, "E", "31.02.2009 14:5", " ", " ", " "},
         {"D", "T", " ", "garbage", " ", " ", " "},
         {"D", "T", " ", "07.03.2009 14:5", " ", " ", " "},
         {"Z", "Z", " ", "07.03.2009 14:5", " ", " ", " "}});
  ParamListResult r = ParamArchiveView::Build(path_);
  ASSERT_EQ(r.rows.size(), 3u);  // the row of no known type is left out
  // Two rows with bad times still produce only one message.
  EXPECT_EQ(r.messages, std::vector<std::string>{ParamArchiveView::kBadTimeText});
  EXPECT_EQ(r.rows[0][0], "");
  EXPECT_EQ(r.rows[0][1], "");
  EXPECT_EQ(r.rows[0][2], "3");
  EXPECT_EQ(r.rows[1][0], "");
  EXPECT_EQ(r.rows[2][0], "07.03.2009");
  EXPECT_EQ(r.rows[2][1], "14:05");
}

TEST_F(ParamArchiveViewTest, MissingOrBrokenTable) {
  ParamListResult missing = ParamArchiveView::Build(path_);
  EXPECT_TRUE(missing.rows.empty());
  EXPECT_TRUE(missing.messages.empty());

  {
    // Writes bytes that do not form a table, so opening or selecting fails with a status other
    // than NotFound.
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a table", f);
    std::fclose(f);
  }
  ParamListResult broken = ParamArchiveView::Build(path_);
  EXPECT_TRUE(broken.rows.empty());
  ASSERT_EQ(broken.messages.size(), 1u);
  EXPECT_FALSE(broken.messages[0].empty());
}

TEST(ParamArchiveViewHeaders, TableAndReadingModes) {
  EXPECT_EQ(ParamArchiveView::TableHeader()[2], "Код");
  EXPECT_EQ(ParamArchiveView::ReadingHeader()[2], "№ Типа");
  EXPECT_EQ(ParamArchiveView::TableHeader()[4], "Описание");
}

}  // namespace
}  // namespace vorn
