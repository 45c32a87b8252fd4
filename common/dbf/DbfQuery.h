#pragma once
// Typed selection over a table: conditions joined by AND, ordering, limit.
// Values are data, never statement text; ToDisplay renders an equivalent
// statement for messages only.
#include <string>
#include <vector>

#include "common/dbf/DbfValue.h"

namespace vorn {

enum class DbfOp {
  Eq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  EqNoCase,  // text equality ignoring letter case (Cyrillic included)
};

struct DbfCondition {
  std::string field;
  DbfOp op = DbfOp::Eq;
  DbfValue value;
};

struct DbfOrder {
  std::string field;
  bool descending = false;
};

class DbfQuery {
 public:
  DbfQuery& Where(std::string field, DbfOp op, DbfValue value);
  DbfQuery& WhereEq(std::string field, DbfValue value) {
    return Where(std::move(field), DbfOp::Eq, std::move(value));
  }
  DbfQuery& WhereNe(std::string field, DbfValue value) {
    return Where(std::move(field), DbfOp::Ne, std::move(value));
  }
  // Inclusive range, e.g. dates from..to.
  DbfQuery& WhereBetween(std::string field, DbfValue from, DbfValue to);
  // Several calls order by several fields (DT, then H).
  DbfQuery& OrderBy(std::string field, bool descending = false);
  DbfQuery& Limit(size_t n);

  const std::vector<DbfCondition>& Conditions() const { return conditions_; }
  const std::vector<DbfOrder>& Order() const { return order_; }
  size_t LimitCount() const { return limit_; }  // 0: no limit

  // "select * from TABLE where DT = '07.03.2009' and H = '5' order by H"
  std::string ToDisplay(const std::string& table) const;

 private:
  std::vector<DbfCondition> conditions_;
  std::vector<DbfOrder> order_;
  size_t limit_ = 0;
};

}  // namespace vorn
