/*
 * Holds one query comparison value as a variant of nothing, UTF-8 text, a double, a DbfDate or a
 * bool. Values are built through the static factories, which all route through Make. The Is* tests
 * tell which kind is held. Each As* accessor uses std::get, so calling one that does not match the
 * held kind throws std::bad_variant_access.
 */
#pragma once
// A typed value to compare table fields with in queries.
#include <string>
#include <utility>
#include <variant>

#include "common/DateTime.h"
#include "common/dbf/DbfDate.h"

namespace vorn {

class DbfValue {
 public:
  DbfValue() = default;  // the empty value (blank field)
  static DbfValue Text(std::string utf8) { return Make<std::string>(std::move(utf8)); }
  static DbfValue Number(double v) { return Make<double>(v); }
  static DbfValue Date(DbfDate d) { return Make<DbfDate>(d); }
  static DbfValue DateOf(TDateTime dt) { return Date(DbfDate::FromDateTime(dt)); }
  static DbfValue Logical(bool b) { return Make<bool>(b); }

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(data_); }
  bool IsText() const { return std::holds_alternative<std::string>(data_); }
  bool IsNumber() const { return std::holds_alternative<double>(data_); }
  bool IsDate() const { return std::holds_alternative<DbfDate>(data_); }
  bool IsLogical() const { return std::holds_alternative<bool>(data_); }
  const std::string& AsText() const { return std::get<std::string>(data_); }
  double AsNumber() const { return std::get<double>(data_); }
  const DbfDate& AsDate() const { return std::get<DbfDate>(data_); }
  bool AsLogical() const { return std::get<bool>(data_); }

  // Shown in statements quoted for display: '07.03.2009', '5', 'text'.
  std::string ToDisplay() const;

 private:
  using Data = std::variant<std::monostate, std::string, double, DbfDate, bool>;
  // emplace<T> names the alternative explicitly, so the kind that gets stored never depends on the
  // variant's converting rules.
  template <class T, class A>
  static DbfValue Make(A&& a) {
    DbfValue v;
    v.data_.emplace<T>(std::forward<A>(a));
    return v;
  }
  Data data_;
};

}  // namespace vorn
