/*
 * Tests DbfRecord in several areas: formatting numbers from doubles and decimal texts, encoding
 * text into code pages with width checks, parsing and converting dates, refusing wrong field kinds
 * and names, round-tripping typed values, and the code-page helpers. Most tests run a table of
 * cases in a loop, with SCOPED_TRACE or a label so that a failure names its case. Refused writes
 * are checked to leave the field's bytes as they were.
 */
#include "common/dbf/DbfRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "common/DateTime.h"

namespace vorn {
namespace {

// Builds a shared layout so that a test can make records without a table; the default code page is
// cp1251.
std::shared_ptr<const DbfLayout> Layout(std::vector<DbfField> fields,
                                        DbfCodePage cp = DbfCodePage::Cp1251) {
  return std::make_shared<DbfLayout>(std::move(fields), cp);
}

// The record's raw bytes for one field, by the layout's offset and width, so tests can compare
// exact stored bytes including padding.
std::string FieldRaw(const DbfRecord& r, int field) {
  const DbfField& f = r.Layout()->Fields()[static_cast<size_t>(field)];
  return r.Raw().substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

// stored holds the exact field bytes expected after SetNumber; nullptr means the call must fail
// with error and leave the field unchanged.
struct NumberCase {
  double value;
  int width, decimals;
  const char* stored;  // nullptr: refused
  DbfError error;
};

TEST(DbfRecordNumbers, DoubleIsRoundedOnItsDecimalTextAndMustFit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Stored strings are right-aligned to the width with exactly the given decimals. A result that
  // needs more characters than the width is ValueTooWide, and NaN or infinity is BadValue.
  const NumberCase cases[] = {
      {0.512, 10, 5, "   0.51200", DbfError::Ok},
      {-0.000001, 10, 5, "   0.00000", DbfError::Ok},  // no "-0.00000"
      {23, 5, 0, "   23", DbfError::Ok},
      {2.675, 6, 2, "  2.68", DbfError::Ok},  // 2.675 is 2.67499.. in binary
      {-2.675, 6, 2, " -2.68", DbfError::Ok},
      {0.125, 6, 2, "  0.13", DbfError::Ok},
      {1e-7, 8, 3, "   0.000", DbfError::Ok},
      {-99, 3, 0, "-99", DbfError::Ok},
      {123456789012.5, 20, 6, " 123456789012.500000", DbfError::Ok},
      {999.995, 6, 2, nullptr, DbfError::ValueTooWide},  // rounds up to 1000.00
      {12345, 4, 0, nullptr, DbfError::ValueTooWide},
      {-100, 3, 0, nullptr, DbfError::ValueTooWide},
      {1e300, 20, 2, nullptr, DbfError::ValueTooWide},
      {nan, 10, 2, nullptr, DbfError::BadValue},
      {inf, 10, 2, nullptr, DbfError::BadValue},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in N(" << c.width << "," << c.decimals << ")");
    DbfRecord r(Layout({DbfField::Num("V", c.width, c.decimals)}));
    // A known value goes in first so that a refused SetNumber can be told apart from a blank
    // field: before holds the formatted 7.
    ASSERT_TRUE(r.SetNumberText(0, "7"));
    const std::string before = FieldRaw(r, 0);
    DbfStatus st = r.SetNumber(0, c.value);
    EXPECT_EQ(st.code, c.error) << st.text;
    if (c.stored) {
      EXPECT_EQ(FieldRaw(r, 0), c.stored);
    } else {
      EXPECT_FALSE(st.text.empty());
      EXPECT_EQ(FieldRaw(r, 0), before) << "a refused value must leave the field as it was";
    }
  }
}

struct NumberTextCase {
  const char* text;
  int width, decimals;
  const char* stored;
  DbfError error;
};

TEST(DbfRecordNumbers, TextIsCheckedAndRoundedWithoutBinaryDetour) {
  // Texts are rounded as decimals: "9.99" in N(4,1) becomes "10.0", exactly four characters, while
  // "99.95" would need "100.0", five, and is refused. An empty text, a comma, a second dot or a
  // lone sign is BadValue.
  const NumberTextCase cases[] = {
      {"12.5", 6, 2, " 12.50", DbfError::Ok},
      {" -3 ", 5, 1, " -3.0", DbfError::Ok},
      {".5", 4, 1, " 0.5", DbfError::Ok},
      {"+7", 3, 0, "  7", DbfError::Ok},
      {"9.99", 4, 1, "10.0", DbfError::Ok},
      {"-0.04", 5, 1, "  0.0", DbfError::Ok},
      {"0.1234567890123456789", 20, 18, "0.123456789012345679", DbfError::Ok},
      {"1E-6", 8, 6, "0.000001", DbfError::Ok},
      {"99.95", 4, 1, nullptr, DbfError::ValueTooWide},
      {"abc", 6, 2, nullptr, DbfError::BadValue},
      {"", 6, 2, nullptr, DbfError::BadValue},
      {"1.2.3", 6, 2, nullptr, DbfError::BadValue},
      {"-", 6, 2, nullptr, DbfError::BadValue},
      {"1,5", 6, 2, nullptr, DbfError::BadValue},
  };
  for (const NumberTextCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.text << "\" in N(" << c.width << "," << c.decimals << ")");
    DbfRecord r(Layout({DbfField::Num("V", c.width, c.decimals)}));
    DbfStatus st = r.SetNumberText("V", c.text);
    EXPECT_EQ(st.code, c.error) << st.text;
    // A fresh record is all blank, so a refused text must leave the field blank.
    if (c.stored)
      EXPECT_EQ(FieldRaw(r, 0), c.stored);
    else
      EXPECT_TRUE(r.IsBlank(0));
  }
}

// Covers the cp1251 bytes of a Cyrillic name, cutting trailing blanks on read, and two refusals. A
// 7-character name does not fit 6 bytes, and a character with no code in the page is BadValue;
// both leave the previous text in place.
TEST(DbfRecordText, CyrillicIsStoredIn1251AndMustFit) {
  DbfRecord r(Layout({DbfField::Char("NAME", 6)}));
  ASSERT_TRUE(r.SetText("NAME", "Привет"));
  EXPECT_EQ(FieldRaw(r, 0), "\xCF\xF0\xE8\xE2\xE5\xF2");
  EXPECT_EQ(r.GetText("NAME"), "Привет");

  ASSERT_TRUE(r.SetText(0, "№ 5"));
  EXPECT_EQ(FieldRaw(r, 0), "\xB9 5   ");
  EXPECT_EQ(r.GetText(0), "№ 5");  // trailing blanks cut

  DbfStatus st = r.SetText(0, "Семёнов");  // 7 characters
  EXPECT_EQ(st.code, DbfError::ValueTooWide);
  EXPECT_EQ(r.GetText(0), "№ 5");

  st = r.SetText(0, "a\xF0\x9F\x98\x80");  // an emoji has no 1251 code
  EXPECT_EQ(st.code, DbfError::BadValue);
  EXPECT_EQ(r.GetText(0), "№ 5");
}

// The same round trip with a cp866 layout, so the encoding follows the layout's code page.
TEST(DbfRecordText, Cp866LayoutEncodesIn866) {
  DbfRecord r(Layout({DbfField::Char("NAME", 4)}, DbfCodePage::Cp866));
  ASSERT_TRUE(r.SetText(0, "Ёлка"));
  EXPECT_EQ(FieldRaw(r, 0), "\xF0\xAB\xAA\xA0");
  EXPECT_EQ(r.GetText(0), "Ёлка");
}

TEST(DbfRecordDates, YmdTextsAndCalendarChecks) {
  struct {
    const char* text;
    std::optional<DbfDate> date;
  } cases[] = {
      {"20090307", DbfDate{2009, 3, 7}},  {"        ", DbfDate{}},    {"00000000", DbfDate{}},
      {"20080229", DbfDate{2008, 2, 29}}, {"20090229", std::nullopt}, {"20091301", std::nullopt},
      {"2009030x", std::nullopt},         {"2009037", std::nullopt},
  };
  // An all-space or all-zero text gives the empty date rather than nullopt. An impossible day, a
  // non-digit or a 7-character text gives nullopt.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DbfDate::FromYmd(c.text), c.date);
  }
  EXPECT_EQ(DbfDate({2009, 3, 7}).ToYmd(), "20090307");
  EXPECT_EQ(DbfDate().ToYmd(), "        ");
  EXPECT_EQ(DbfDate({2009, 3, 7}).ToDisplay(), "07.03.2009");
}

TEST(DbfRecordDates, SetAndGetThroughDateTime) {
  DbfRecord r(Layout({DbfField::DateField("DT")}));
  EXPECT_TRUE(r.IsBlank(0));
  EXPECT_EQ(r.GetDate(0), std::nullopt);

  // The fraction added to the day is dropped, so only the day is stored and read back.
  ASSERT_TRUE(r.SetDateTime("DT", EncodeDate(2009, 3, 7) + 0.75));  // the time part is dropped
  EXPECT_EQ(FieldRaw(r, 0), "20090307");
  EXPECT_EQ(r.GetDateTime(0), EncodeDate(2009, 3, 7));
  EXPECT_EQ(r.GetDisplay(0), "07.03.2009");

  EXPECT_EQ(r.SetDate(0, DbfDate{2009, 2, 30}).code, DbfError::BadValue);
  EXPECT_EQ(FieldRaw(r, 0), "20090307");

  // NaN, a huge value and a large negative value each give BadValue and leave the stored date
  // unchanged.
  for (double bad : {std::nan(""), 1e300, -1e9}) {
    EXPECT_EQ(r.SetDateTime(0, bad).code, DbfError::BadValue) << bad;
  }
  EXPECT_EQ(FieldRaw(r, 0), "20090307");

  ASSERT_TRUE(r.SetDate(0, DbfDate{}));  // the empty date is allowed
  EXPECT_TRUE(r.IsBlank(0));
}

TEST(DbfRecordErrors, WrongFieldKindOrNameIsRefused) {
  DbfRecord r(Layout({DbfField::Char("C", 4), DbfField::Num("N", 4), DbfField::DateField("D"),
                      DbfField::Bool("L")}));
  struct {
    const char* what;
    DbfStatus st;
    DbfError expected;
  } cases[] = {
      {"text into N", r.SetText("N", "1"), DbfError::TypeMismatch},
      {"number into C", r.SetNumber("C", 1), DbfError::TypeMismatch},
      {"date into N", r.SetDate("N", DbfDate{2009, 1, 1}), DbfError::TypeMismatch},
      {"logical into D", r.SetLogical("D", true), DbfError::TypeMismatch},
      {"date value into C", r.SetValue(0, DbfValue::Date({2009, 1, 1})), DbfError::TypeMismatch},
      {"unknown name", r.SetText("NOPE", "x"), DbfError::NoSuchField},
      {"index past the end", r.SetNumber(4, 1), DbfError::NoSuchField},
      {"detached record", DbfRecord().SetText(0, "x"), DbfError::BadRecord},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.st.code, c.expected) << c.what;
    EXPECT_FALSE(c.st.text.empty()) << c.what;
  }
  // One flag byte plus widths 4, 4, 8 and 1, all spaces, shows that none of the refused calls
  // wrote anything.
  EXPECT_EQ(r.Raw(), std::string(1 + 4 + 4 + 8 + 1, ' '));
}

TEST(DbfRecordValues, TypedValuesRoundTrip) {
  DbfRecord r(Layout({DbfField::Char("C", 10), DbfField::Num("N", 8, 2), DbfField::DateField("D"),
                      DbfField::Bool("L")}));
  ASSERT_TRUE(r.SetValue(0, DbfValue::Text("Ива")));
  // "3.14159" in N(8,2) is stored rounded. GetValue reads back 3.14, and GetDisplay shows the
  // stored text without its leading blanks.
  ASSERT_TRUE(r.SetValue(1, DbfValue::Text("3.14159")));
  ASSERT_TRUE(r.SetValue(2, DbfValue::Date({2010, 12, 31})));
  ASSERT_TRUE(r.SetValue(3, DbfValue::Logical(false)));
  EXPECT_EQ(r.GetValue(0).AsText(), "Ива");
  EXPECT_EQ(r.GetValue(1).AsNumber(), 3.14);
  EXPECT_EQ(r.GetValue(2).AsDate(), (DbfDate{2010, 12, 31}));
  EXPECT_EQ(r.GetValue(3).AsLogical(), false);
  EXPECT_EQ(r.GetDisplay(1), "3.14");
  EXPECT_EQ(r.GetDisplay(3), "F");
  // The empty value blanks the numeric field, which GetValue then reports as empty.
  ASSERT_TRUE(r.SetValue(1, DbfValue()));
  EXPECT_TRUE(r.GetValue(1).IsEmpty());
}

// Driver bytes from the header and .cpg texts map to code pages, and unlisted values give nullopt.
// The cpg parser accepts several spellings, extra words and a trailing line break, while UTF-8 and
// the empty text give nullopt.
TEST(DbfCodePages, DriverBytesAndCpgTexts) {
  struct {
    uint8_t driver;
    std::optional<DbfCodePage> cp;
  } drivers[] = {{0xC9, DbfCodePage::Cp1251}, {0x26, DbfCodePage::Cp866},
                 {0x65, DbfCodePage::Cp866},  {0x01, DbfCodePage::Cp437},
                 {0x00, std::nullopt},        {0x57, std::nullopt}};
  for (const auto& c : drivers) EXPECT_EQ(DbfCodePageFromDriver(c.driver), c.cp) << int(c.driver);

  struct {
    const char* text;
    std::optional<DbfCodePage> cp;
  } cpgs[] = {{"1251", DbfCodePage::Cp1251},
              {"ANSI 1251\r\n", DbfCodePage::Cp1251},
              {"windows-1251", DbfCodePage::Cp1251},
              {"CP866", DbfCodePage::Cp866},
              {"OEM 866", DbfCodePage::Cp866},
              {"437", DbfCodePage::Cp437},
              {"ASCII", DbfCodePage::Cp437},
              {"UTF-8", std::nullopt},
              {"", std::nullopt}};
  for (const auto& c : cpgs) EXPECT_EQ(DbfCodePageFromCpg(c.text), c.cp) << c.text;
}

// cp437 text is checked both ways. A letter with no cp437 code and a byte that is not valid UTF-8
// both make encoding return nullopt.
TEST(DbfCodePages, Cp437TextBothWays) {
  EXPECT_EQ(DbfDecodeText("\x80\x81 \xCE\xE1", DbfCodePage::Cp437), "Çü ╬ß");
  EXPECT_EQ(DbfEncodeText("Çü ╬ß", DbfCodePage::Cp437),
            std::optional<std::string>("\x80\x81 \xCE\xE1"));
  EXPECT_EQ(DbfEncodeText("Ж", DbfCodePage::Cp437), std::nullopt);
  EXPECT_EQ(DbfEncodeText("\xFF", DbfCodePage::Cp1251), std::nullopt) << "broken UTF-8";
}

}  // namespace
}  // namespace vorn
