/*
 * Table-driven checks of the engine's two static helpers. CompareValues is run over pairs of typed
 * values, and each pair is tried both ways round, so the sign must flip. Matches is run over one
 * filled and one all-blank record built on a four-field layout. Each case carries a label that is
 * printed when it fails.
 */
#include "common/dbf/DbfQueryEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vorn {
namespace {

// One ordering case: expected is -1, 0 or 1 for a against b, and the loop also requires -expected
// for b against a.
struct CompareCase {
  const char* what;
  DbfValue a, b;
  int expected;
};

TEST(DbfQueryEngineCompare, ValuesOfOneKindInOrderTheEmptyFirst) {
  const CompareCase cases[] = {
      {"empty and empty", DbfValue(), DbfValue(), 0},
      {"empty before a number", DbfValue(), DbfValue::Number(-5), -1},
      {"empty before a text", DbfValue(), DbfValue::Text("a"), -1},
      {"numbers by value, not as text", DbfValue::Number(2), DbfValue::Number(10), -1},
      {"zero of either sign", DbfValue::Number(-0.0), DbfValue::Number(0), 0},
      {"dates by year first", DbfValue::Date({2010, 1, 1}), DbfValue::Date({2009, 12, 31}), 1},
      {"false before true", DbfValue::Logical(false), DbfValue::Logical(true), -1},
      {"trailing blanks do not count", DbfValue::Text("ab  "), DbfValue::Text("ab"), 0},
      {"leading blanks do", DbfValue::Text(" ab"), DbfValue::Text("ab"), -1},
      {"letter case counts", DbfValue::Text("a"), DbfValue::Text("A"), 1},
      // Kinds that differ are not ordered: a sort leaves them in file order.
      {"number and text", DbfValue::Number(5), DbfValue::Text("4"), 0},
      {"date and number", DbfValue::Date({2009, 3, 7}), DbfValue::Number(1), 0},
  };
  // Swapping the operands must negate the result, so a pair of different kinds has to give 0 both
  // ways and cannot be ordered on one side only.
  for (const auto& c : cases) {
    EXPECT_EQ(DbfQueryEngine::CompareValues(c.a, c.b), c.expected) << c.what;
    EXPECT_EQ(DbfQueryEngine::CompareValues(c.b, c.a), -c.expected) << c.what << ", swapped";
  }
}

// One match case: which of the two records to test, a field index into the layout below, the
// operator and the value already in the field's kind.
struct MatchCase {
  const char* what;
  bool blankRow;
  int field;
  DbfOp op;
  DbfValue value;  // as the engine resolves it for the field
  bool expected;
};

TEST(DbfQueryEngineMatches, BlankFieldsMeetOnlyConditionsOnTheEmptyValue) {
  // Field indices follow this list: 0 is text of width 8, 1 is numeric of width 5 with one
  // decimal, 2 is a date and 3 is a logical. The cp1251 page must be able to encode the Cyrillic
  // name stored in field 0.
  auto layout = std::make_shared<DbfLayout>(
      std::vector<DbfField>{DbfField::Char("S", 8), DbfField::Num("N", 5, 1),
                            DbfField::DateField("DT"), DbfField::Bool("B")},
      DbfCodePage::Cp1251);
  // A record built from the layout alone starts with every field blank, so only filled needs
  // setters and blank stays as constructed.
  DbfRecord filled(layout), blank(layout);
  // ASSERT stops the test if a setup value is refused, since every case below relies on these
  // stored values.
  ASSERT_TRUE(filled.SetText(0, "Иванов"));
  ASSERT_TRUE(filled.SetNumber(1, 2.5));
  ASSERT_TRUE(filled.SetDate(2, {2009, 3, 7}));
  ASSERT_TRUE(filled.SetLogical(3, true));
  const MatchCase cases[] = {
      {"equal number", false, 1, DbfOp::Eq, DbfValue::Number(2.5), true},
      {"less by value", false, 1, DbfOp::Lt, DbfValue::Number(10), true},
      {"greater by value", false, 1, DbfOp::Gt, DbfValue::Number(10), false},
      {"date up to itself", false, 2, DbfOp::Le, DbfValue::Date({2009, 3, 7}), true},
      {"date before itself", false, 2, DbfOp::Lt, DbfValue::Date({2009, 3, 7}), false},
      {"logical other than itself", false, 3, DbfOp::Ne, DbfValue::Logical(true), false},
      {"text", false, 0, DbfOp::Eq, DbfValue::Text("Иванов"), true},
      {"text in other case", false, 0, DbfOp::Eq, DbfValue::Text("ИВАНОВ"), false},
      {"case ignored", false, 0, DbfOp::EqNoCase, DbfValue::Text("ИВАНОВ"), true},
      {"case ignored, blanks too", false, 0, DbfOp::EqNoCase, DbfValue::Text("иванов  "), true},
      {"case ignored, still whole", false, 0, DbfOp::EqNoCase, DbfValue::Text("Иван"), false},
      {"filled is not empty", false, 1, DbfOp::Eq, DbfValue(), false},
      {"filled is other than empty", false, 1, DbfOp::Ne, DbfValue(), true},
      {"blank is empty", true, 1, DbfOp::Eq, DbfValue(), true},
      {"blank is not other than empty", true, 1, DbfOp::Ne, DbfValue(), false},
      {"blank is not other than a number", true, 1, DbfOp::Ne, DbfValue::Number(3), false},
      {"blank is not less than a number", true, 1, DbfOp::Lt, DbfValue::Number(3), false},
      {"blank text, case ignored", true, 0, DbfOp::EqNoCase, DbfValue::Text("a"), false},
  };
  for (const auto& c : cases) {
    // The Cond is built directly, without Resolve, so the value must already be of the field's
    // kind as the table supplies it.
    DbfQueryEngine::Cond cond{c.field, c.op, c.value};
    EXPECT_EQ(DbfQueryEngine::Matches(c.blankRow ? blank : filled, cond), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace vorn
