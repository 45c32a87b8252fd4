#pragma once
// Internal to the dBase engine, not for its users (they have DbfTable).
// Query evaluation: conditions checked against the fields, rows filtered
// (through a key index when there are equalities), ordered and limited.
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dbf/DbfError.h"
#include "common/dbf/DbfQuery.h"
#include "common/dbf/DbfRecord.h"
#include "common/dbf/DbfValue.h"

namespace vorn {

class DbfFile;
class DbfKeyIndex;

class DbfQueryEngine {
 public:
  // A condition with its field found and its value made of the field's kind.
  struct Cond {
    int field = -1;
    DbfOp op = DbfOp::Eq;
    DbfValue value;
  };
  // Record of a row's bytes: only the table may fill a record with them.
  using MakeRecord = std::function<DbfRecord(std::string_view raw, uint32_t recNo)>;

  DbfQueryEngine(const DbfFile& file, DbfKeyIndex& keys, MakeRecord makeRecord);

  // The rows neither deleted nor damaged that meet every condition, in the
  // query's order (file order among equals), at most the query's limit.
  DbfStatus Select(const DbfQuery& q, std::vector<DbfRecord>& rows) const;

  // -1, 0 or 1. The empty value comes first, texts compare without their
  // trailing blanks, and values of different kinds are equal.
  static int CompareValues(const DbfValue& a, const DbfValue& b);
  // A blank field meets only a condition on the empty value, not even Ne.
  static bool Matches(const DbfRecord& rec, const Cond& c);

  // The query's conditions and order with their fields found; fails on an
  // unknown field or a value that does not fit its field.
  DbfStatus Resolve(const DbfQuery& q, std::vector<Cond>& conds,
                    std::vector<std::pair<int, bool>>& order) const;

 private:
  const DbfFile& file_;
  DbfKeyIndex& keys_;
  MakeRecord makeRecord_;
};

}  // namespace vorn
