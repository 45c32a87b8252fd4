#pragma once
// One column of a dBase table.
#include <cstdint>
#include <string>

namespace vorn {

enum class DbfType : char {
  Character = 'C',
  Date = 'D',
  Numeric = 'N',
  Float = 'F',    // read like Numeric (written by other tools)
  Logical = 'L',  // read from other tools' files
  Memo = 'M',     // other tools' memo reference: read as raw text only
};

struct DbfField {
  std::string name;  // at most 10 characters, stored upper case
  DbfType type = DbfType::Character;
  int width = 1;
  int decimals = 0;
  int offset = 0;  // position in the raw record (byte 0 is the deletion flag); set by the table

  static DbfField Char(std::string name, int width) {
    return DbfField{std::move(name), DbfType::Character, width, 0, 0};
  }
  static DbfField Num(std::string name, int width, int decimals = 0) {
    return DbfField{std::move(name), DbfType::Numeric, width, decimals, 0};
  }
  static DbfField DateField(std::string name) {
    return DbfField{std::move(name), DbfType::Date, 8, 0, 0};
  }
  static DbfField Bool(std::string name) {
    return DbfField{std::move(name), DbfType::Logical, 1, 0, 0};
  }
};

}  // namespace vorn
