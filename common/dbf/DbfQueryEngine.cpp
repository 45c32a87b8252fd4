/*
 * Answers a DbfQuery over one table file. Resolve turns field names into field numbers and checks
 * each value against its field's type. Select then reads candidate rows, either from a cached key
 * index over the equality fields or by scanning the whole file. Each live row becomes a record
 * through makeRecord_ and must pass every condition, so the index only narrows the rows read. The
 * result is then stable-sorted and cut to the limit.
 */
#include "common/dbf/DbfQueryEngine.h"

#include <algorithm>

#include "common/dbf/DbfFile.h"
#include "common/dbf/DbfKeyIndex.h"
#include "common/dbf/DbfText.h"

namespace vorn {

DbfQueryEngine::DbfQueryEngine(const DbfFile& file, DbfKeyIndex& keys, MakeRecord makeRecord)
    : file_(file), keys_(keys), makeRecord_(std::move(makeRecord)) {}

DbfStatus DbfQueryEngine::Select(const DbfQuery& q, std::vector<DbfRecord>& rows) const {
  // Cleared first, so a call reusing the vector never returns rows from an earlier query.
  rows.clear();
  std::vector<Cond> conds;
  std::vector<std::pair<int, bool>> order;
  if (auto st = Resolve(q, conds, order); !st) return st;
  // Deleted and damaged rows are skipped before a record is made; every condition is checked again
  // here, including the equalities the index already used.
  auto keep = [&](uint32_t recNo, std::string_view raw) {
    if (!file_.Live(recNo, raw)) return;
    DbfRecord rec = makeRecord_(raw, recNo);
    for (const Cond& c : conds) {
      if (!Matches(rec, c)) return;
    }
    rows.push_back(std::move(rec));
  };
  // Equality conditions are answered from an index over their fields.
  std::vector<int> eqFields;
  for (const Cond& c : conds) {
    // Only non-empty equalities can use the index; a query whose only equalities are against
    // blanks scans the whole file.
    if (c.op == DbfOp::Eq && !c.value.IsEmpty()) eqFields.push_back(c.field);
  }
  // Sorting and removing duplicates makes the same set of fields, written in any order, hit one
  // cached index.
  std::sort(eqFields.begin(), eqFields.end());
  eqFields.erase(std::unique(eqFields.begin(), eqFields.end()), eqFields.end());
  if (!eqFields.empty()) {
    DbfKeyIndex::Index* ix = nullptr;
    if (auto st = keys_.Get(eqFields, ix); !st) return st;
    std::string key;
    bool possible = true;
    for (int f : eqFields) {
      // With two equalities on one field the first decides; the filter checks both.
      auto c = std::find_if(conds.begin(), conds.end(), [&](const Cond& x) {
        return x.field == f && x.op == DbfOp::Eq && !x.value.IsEmpty();
      });
      auto part = DbfKeyIndex::ValueKey(file_.Layout(), f, c->value);
      // A value the field cannot hold matches no row, so the result stays empty and nothing is
      // read.
      if (!part) {
        possible = false;
        break;
      }
      key += *part;
    }
    if (possible) {
      // Row lists in the index are ascending, so unsorted results come out in file order, as a
      // scan would give them.
      auto it = ix->rows.find(key);
      if (it != ix->rows.end()) {
        std::string raw;
        for (uint32_t recNo : it->second) {
          if (auto st = file_.ReadRaw(recNo, raw); !st) return st;
          keep(recNo, raw);
        }
      }
    }
  } else {
    auto st = file_.Scan([&](uint32_t recNo, std::string_view raw) {
      keep(recNo, raw);
      return true;
    });
    if (!st) return st;
  }
  if (!order.empty()) {
    // stable_sort keeps file order among rows that compare equal on every order field; the fields
    // are tried in turn, so H breaks ties of DT.
    std::stable_sort(rows.begin(), rows.end(), [&](const DbfRecord& a, const DbfRecord& b) {
      for (auto [f, desc] : order) {
        int c = CompareValues(a.GetValue(f), b.GetValue(f));
        if (c != 0) return desc ? c > 0 : c < 0;
      }
      return false;
    });
  }
  // The limit is applied after sorting, so it keeps the first n rows of the ordered result; 0
  // means no limit.
  if (q.LimitCount() > 0 && rows.size() > q.LimitCount()) rows.resize(q.LimitCount());
  return {};
}

DbfStatus DbfQueryEngine::Resolve(const DbfQuery& q, std::vector<Cond>& conds,
                                  std::vector<std::pair<int, bool>>& order) const {
  // Resolve stops at the first bad condition or order field, leaving `conds` and `order` partly
  // filled.
  if (!file_.IsOpen()) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  const DbfLayout& layout = *file_.Layout();
  for (const DbfCondition& c : q.Conditions()) {
    Cond r;
    r.field = layout.FieldIndex(c.field);
    r.op = c.op;
    r.value = c.value;
    if (r.field < 0)
      return DbfStatus::Fail(DbfError::NoSuchField,
                             "Нет поля " + c.field + " в таблице " + file_.Name());
    const DbfField& f = layout.Fields()[static_cast<size_t>(r.field)];
    const DbfValue& v = c.value;
    bool ok = false;
    bool isText = f.type == DbfType::Character || f.type == DbfType::Memo;
    // A blank text with =, <> or case-blind = becomes "is blank" or "is not blank". For example,
    // WhereEq("OWNER", Text("  ")) finds rows with an empty OWNER field.
    if (isText && v.IsText() && dbftext::TrimRight(v.AsText()).empty() && c.op != DbfOp::Lt &&
        c.op != DbfOp::Le && c.op != DbfOp::Gt && c.op != DbfOp::Ge) {
      // A blank text is stored as a blank field: compare as such.
      r.value = DbfValue();
      r.op = c.op == DbfOp::Ne ? DbfOp::Ne : DbfOp::Eq;
      ok = true;
    } else if (v.IsEmpty()) {
      // A condition on an empty value only makes sense as = or <>; ordering against nothing is a
      // type mismatch.
      ok = c.op == DbfOp::Eq || c.op == DbfOp::Ne;
    } else if (c.op == DbfOp::EqNoCase) {
      ok = v.IsText() && (f.type == DbfType::Character || f.type == DbfType::Memo);
    } else {
      switch (f.type) {
        case DbfType::Character:
        case DbfType::Memo:
          ok = v.IsText();
          // The value is trimmed on the right so it compares with trimmed field text.
          if (ok) r.value = DbfValue::Text(std::string(dbftext::TrimRight(v.AsText())));
          break;
        case DbfType::Numeric:
        case DbfType::Float:
          if (v.IsText()) {
            // Statements quote numbers too: '5' compares as 5.
            auto n = dbftext::ParseNumber(v.AsText());
            if (n) r.value = DbfValue::Number(*n);
            ok = n.has_value();
          } else {
            ok = v.IsNumber();
          }
          break;
        case DbfType::Date:
          ok = v.IsDate();
          break;
        case DbfType::Logical:
          ok = v.IsLogical();
          break;
      }
    }
    if (!ok) {
      return DbfStatus::Fail(DbfError::TypeMismatch,
                             "Значение " + v.ToDisplay() + " не подходит к полю " + c.field);
    }
    conds.push_back(std::move(r));
  }
  // Order fields are resolved after all conditions, so a bad condition is reported before a bad
  // order field.
  for (const DbfOrder& o : q.Order()) {
    int f = layout.FieldIndex(o.field);
    if (f < 0)
      return DbfStatus::Fail(DbfError::NoSuchField,
                             "Нет поля " + o.field + " в таблице " + file_.Name());
    order.emplace_back(f, o.descending);
  }
  return {};
}

int DbfQueryEngine::CompareValues(const DbfValue& a, const DbfValue& b) {
  // An empty value sorts before any value, and two empty values compare equal.
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
  if (a.IsNumber() && b.IsNumber())
    return a.AsNumber() < b.AsNumber() ? -1 : a.AsNumber() > b.AsNumber() ? 1 : 0;
  if (a.IsDate() && b.IsDate())
    return a.AsDate() < b.AsDate() ? -1 : a.AsDate() > b.AsDate() ? 1 : 0;
  if (a.IsLogical() && b.IsLogical())
    return static_cast<int>(a.AsLogical()) - static_cast<int>(b.AsLogical());
  if (a.IsText() && b.IsText()) {
    // Text is compared byte by byte after trailing padding is dropped; leading blanks and letter
    // case count.
    int c = dbftext::TrimRight(a.AsText()).compare(dbftext::TrimRight(b.AsText()));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // Values of different kinds compare equal, which leaves their order to the sort's stability.
  return 0;
}

bool DbfQueryEngine::Matches(const DbfRecord& rec, const Cond& c) {
  DbfValue fv = rec.GetValue(c.field);
  // Against an empty value, = holds only for an empty field and <> only for a filled one.
  if (c.value.IsEmpty()) return (c.op == DbfOp::Eq) == fv.IsEmpty();
  // An empty field fails every comparison with a real value, <> included.
  if (fv.IsEmpty()) return false;
  if (c.op == DbfOp::EqNoCase) {
    // Both sides are trimmed on the right and folded to one case, so "Ёлка" matches "ЁЛКА  ".
    return dbftext::FoldCase(dbftext::TrimRight(fv.AsText())) ==
           dbftext::FoldCase(dbftext::TrimRight(c.value.AsText()));
  }
  int r = CompareValues(fv, c.value);
  switch (c.op) {
    case DbfOp::Eq:
      return r == 0;
    case DbfOp::Ne:
      return r != 0;
    case DbfOp::Lt:
      return r < 0;
    case DbfOp::Le:
      return r <= 0;
    case DbfOp::Gt:
      return r > 0;
    case DbfOp::Ge:
      return r >= 0;
    case DbfOp::EqNoCase:
      break;
  }
  return false;
}

}  // namespace vorn
