/*
 * Renders a DbfValue as a single-quoted literal for display in statements. Quotes inside text are
 * doubled, so it's becomes 'it''s', and logicals are written as T or F; an empty value gives ''.
 */
#include "common/dbf/DbfValue.h"

#include <string>

#include "common/Numbers.h"

namespace vorn {

std::string DbfValue::ToDisplay() const {
  std::string inner = "'";
  if (IsText()) {
    for (char c : AsText()) {
      inner += c;
      if (c == '\'') inner += '\'';
    }
  } else if (IsNumber()) {
    inner += FloatToStr(AsNumber());
  } else if (IsDate()) {
    inner += AsDate().ToDisplay();
  } else if (IsLogical()) {
    inner += AsLogical() ? "T" : "F";
  }
  inner += '\'';
  return inner;
}

}  // namespace vorn
