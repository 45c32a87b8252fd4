/*
 * Checks that keys from field bytes treat as equal exactly the spellings that mean one value, that
 * the parts of a multi-field key stay apart, and that the key of a query value matches the key of
 * a row storing it. Rows are passed as raw records with a leading flag byte.
 */
#include "common/dbf/DbfKeyIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::string_literals;

// Builds a one-table layout in cp1251, shared the way a table shares it with its records.
std::shared_ptr<const DbfLayout> Layout(std::vector<DbfField> fields) {
  return std::make_shared<DbfLayout>(std::move(fields), DbfCodePage::Cp1251);
}

// The bytes of one field as this engine or another tool may have written them.
struct SameKeyCase {
  const char* what;
  DbfField field;
  std::string a, b;
  bool same;
};

// Each case pairs two spellings of one field and says whether they must give one key: padding,
// sign of zero, exponents, NUL padding and other tools' logical letters do not matter, while
// blankness, leading blanks and letter case do.
TEST(DbfKeyIndexKeys, FieldBytesThatMeanTheSameValueGiveOneKey) {
  const SameKeyCase cases[] = {
      {"number padded otherwise", DbfField::Num("N", 6, 2), "  1.50", "   1.5", true},
      {"negative zero", DbfField::Num("N", 6, 2), "  0.00", " -0.00", true},
      {"blank is not zero", DbfField::Num("N", 6, 2), "      ", "  0.00", false},
      {"float with exponent", DbfField{"F", DbfType::Float, 6, 2, 0}, "1.5E+0", "  1.50", true},
      {"zeros are the empty date", DbfField::DateField("D"), "00000000", "        ", true},
      {"no date is not the empty date", DbfField::DateField("D"), "2009XX07", "        ", false},
      {"Y is true", DbfField::Bool("L"), "Y", "T", true},
      {"n is false", DbfField::Bool("L"), "n", "F", true},
      {"unknown is blank", DbfField::Bool("L"), "?", " ", true},
      {"true is not false", DbfField::Bool("L"), "T", "F", false},
      {"NUL padding is blank padding", DbfField::Char("C", 4), "ab\0\0"s, "ab  ", true},
      {"leading blanks count", DbfField::Char("C", 4), " ab ", "ab  ", false},
      {"letter case counts", DbfField::Char("C", 4), "AB  ", "ab  ", false},
  };
  for (const auto& c : cases) {
    auto layout = Layout({c.field});
    // A " " is put in front because field offsets start at 1, after the deletion flag.
    std::string a = DbfKeyIndex::RowKey(*layout, {0}, " " + c.a);
    std::string b = DbfKeyIndex::RowKey(*layout, {0}, " " + c.b);
    EXPECT_EQ(a == b, c.same) << c.what;
  }
}

// " abc " splits into A="ab", B="c " and " a bc" into A="a ", B="bc"; without length prefixes both
// would read "abc".
TEST(DbfKeyIndexKeys, FieldsOfAKeyDoNotRunIntoEachOther) {
  auto layout = Layout({DbfField::Char("A", 2), DbfField::Char("B", 2)});
  // "ab" + "c" and "a" + "bc"
  EXPECT_NE(DbfKeyIndex::RowKey(*layout, {0, 1}, " abc "),
            DbfKeyIndex::RowKey(*layout, {0, 1}, " a bc"));
}

// A query value against the stored bytes of a row: does the lookup find it?
struct LookupCase {
  const char* what;
  DbfField field;
  DbfValue value;
  std::string stored;
  bool found;
};

// A lookup hits only when ValueKey equals the stored row's RowKey; 1.499 misses "  1.50" because
// values are not rounded to the field.
TEST(DbfKeyIndexKeys, QueryValuesFindTheRowsHoldingThem) {
  const LookupCase cases[] = {
      {"number padded otherwise", DbfField::Num("N", 6, 2), DbfValue::Number(1.5), "   1.5", true},
      {"zero of either sign", DbfField::Num("N", 6, 2), DbfValue::Number(-0.0), "  0.00", true},
      {"not rounded to the field", DbfField::Num("N", 6, 2), DbfValue::Number(1.499), "  1.50",
       false},
      {"text and its blanks", DbfField::Char("C", 4), DbfValue::Text("ab"), "ab  ", true},
      {"date", DbfField::DateField("D"), DbfValue::Date({2009, 3, 7}), "20090307", true},
      {"logical of another tool", DbfField::Bool("L"), DbfValue::Logical(true), "y", true},
  };
  for (const auto& c : cases) {
    auto layout = Layout({c.field});
    auto key = DbfKeyIndex::ValueKey(layout, 0, c.value);
    ASSERT_TRUE(key) << c.what;
    EXPECT_EQ(*key == DbfKeyIndex::RowKey(*layout, {0}, " " + c.stored), c.found) << c.what;
  }
}

// A value too wide for the field has no key, so the engine answers such a query with no rows.
TEST(DbfKeyIndexKeys, ValueNoFieldCanHoldHasNoKey) {
  EXPECT_FALSE(DbfKeyIndex::ValueKey(Layout({DbfField::Num("N", 3)}), 0, DbfValue::Number(1000)));
  EXPECT_FALSE(DbfKeyIndex::ValueKey(Layout({DbfField::Char("C", 2)}), 0, DbfValue::Text("abc")));
}

}  // namespace
}  // namespace vorn
