/*
 * Collects the conditions, ordering and limit of a query in the order the calls are made, and
 * renders them as statement-like text for messages; the text is never executed.
 */
#include "common/dbf/DbfQuery.h"

namespace vorn {

DbfQuery& DbfQuery::Where(std::string field, DbfOp op, DbfValue value) {
  conditions_.push_back(DbfCondition{std::move(field), op, std::move(value)});
  return *this;
}

DbfQuery& DbfQuery::WhereBetween(std::string field, DbfValue from, DbfValue to) {
  // The name is copied into the first condition because the second call moves it.
  Where(field, DbfOp::Ge, std::move(from));
  return Where(std::move(field), DbfOp::Le, std::move(to));
}

DbfQuery& DbfQuery::OrderBy(std::string field, bool descending) {
  order_.push_back(DbfOrder{std::move(field), descending});
  return *this;
}

DbfQuery& DbfQuery::Limit(size_t n) {
  limit_ = n;
  return *this;
}

// EqNoCase never reaches this from ToDisplay, which renders it separately; the return after the
// switch covers values outside the enum.
static const char* OpText(DbfOp op) {
  switch (op) {
    case DbfOp::Eq:
      return " = ";
    case DbfOp::Ne:
      return " <> ";
    case DbfOp::Lt:
      return " < ";
    case DbfOp::Le:
      return " <= ";
    case DbfOp::Gt:
      return " > ";
    case DbfOp::Ge:
      return " >= ";
    case DbfOp::EqNoCase:
      return " = ";
  }
  return " = ";
}

std::string DbfQuery::ToDisplay(const std::string& table) const {
  std::string s = "select * from " + table;
  for (size_t i = 0; i < conditions_.size(); ++i) {
    const DbfCondition& c = conditions_[i];
    s += i == 0 ? " where " : " and ";
    // Case-blind equality is shown as upper() on both sides.
    if (c.op == DbfOp::EqNoCase) {
      s += "upper(" + c.field + ") = upper(" + c.value.ToDisplay() + ")";
    } else if (c.value.IsEmpty() && (c.op == DbfOp::Eq || c.op == DbfOp::Ne)) {
      s += c.field + (c.op == DbfOp::Eq ? " is null" : " is not null");
    } else {
      s += c.field + OpText(c.op) + c.value.ToDisplay();
    }
  }
  for (size_t i = 0; i < order_.size(); ++i) {
    // The first order field opens "order by", and later ones follow with commas in the order they
    // were added.
    s += i == 0 ? " order by " : ", ";
    s += order_[i].field;
    if (order_[i].descending) s += " desc";
  }
  return s;
}

}  // namespace vorn
