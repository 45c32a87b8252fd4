// A table file as a disk, another program or a crash may leave it: open it
// for writing (which mends torn tails), read every row, query, upsert, pack.
#include <sstream>

#include "common/dbf/DbfCsv.h"
#include "common/dbf/DbfTable.h"
#include "fuzz/FuzzSupport.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchDir() + "/T.DBF";
  fuzz::WriteWhole(path, data, size);
  DbfTable t;
  if (!t.Open(path, DbfOpenMode::ReadWrite)) return 0;

  std::ostringstream csv;
  (void)WriteCsv(t, csv);
  DbfRecord first;
  bool found = false;
  if (!t.First(DbfQuery(), first, found) || !found || t.Fields().empty()) return 0;

  const std::string key = t.Fields().front().name;
  for (const DbfField& f : t.Fields()) {
    std::vector<DbfRecord> rows;
    DbfQuery q;
    q.Where(f.name, DbfOp::Ge, first.GetValue(t.FieldIndex(f.name))).OrderBy(f.name, true);
    (void)t.Select(q, rows);
    for (const DbfRecord& r : rows) (void)r.GetDisplay(0);
  }
  size_t n = 0;
  (void)t.Count(DbfQuery().WhereEq(key, first.GetValue(0)), n);
  (void)t.Upsert(first, {key});
  (void)t.SetDeleted(0, true);
  (void)t.Pack();
  return 0;
}
