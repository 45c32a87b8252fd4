#pragma once
// A dBase III table file: create, open (dBase III/IV files of other tools as
// well), read, append, update in place, delete flag, pack, typed queries and
// upsert by key. Row numbers are 0-based. Nothing throws: every operation
// returns a DbfStatus.
//
// Crash safety: an append writes the record (and the end marker) before the
// header's count; opening reconciles the count with the file size, cutting a
// torn last record when opened for writing.
//
// A row whose deletion flag is neither ' ' nor '*' is damaged: no read sees
// it, and the first read that meets it lists it in Warnings(). An upsert of
// its key marks it deleted; Pack drops it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbf/DbfCodePage.h"
#include "common/dbf/DbfError.h"
#include "common/dbf/DbfField.h"
#include "common/dbf/DbfLayout.h"
#include "common/dbf/DbfQuery.h"
#include "common/dbf/DbfRecord.h"

namespace vorn {

enum class DbfOpenMode { ReadOnly, ReadWrite };

enum class DbfUpsertResult {
  Inserted,  // no row had the key: appended
  Updated,   // the row with the key was rewritten in place
  Kept,      // a row had the key and replaceExisting was false
};

class DbfTable {
 public:
  DbfTable();
  ~DbfTable();
  DbfTable(DbfTable&&) noexcept;
  DbfTable& operator=(DbfTable&&) noexcept;
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  // New empty table (code page 1251, language driver 0xC9). Refuses to replace
  // an existing file, also one whose name differs only in letter case.
  static DbfStatus Create(const std::string& path, const std::vector<DbfField>& fields);

  // The file name is matched without regard to case when the exact one is
  // missing. Problems that were survived (torn tail, wrong count) are listed
  // in Warnings(); reads add damaged rows they meet.
  DbfStatus Open(const std::string& path, DbfOpenMode mode = DbfOpenMode::ReadWrite);
  void Close();
  bool IsOpen() const;
  const std::string& Path() const;  // the file actually opened
  const std::vector<std::string>& Warnings() const;

  const std::vector<DbfField>& Fields() const;
  int FieldIndex(std::string_view name) const;  // -1 when unknown
  DbfCodePage CodePage() const;
  uint32_t RecordCount() const;  // rows in the file, deleted ones included
  DbfRecord NewRecord() const;   // blank record of this table's layout

  DbfStatus Read(uint32_t recNo, DbfRecord& out) const;  // BadRecord for a damaged row
  DbfStatus Append(const DbfRecord& rec, uint32_t* recNo = nullptr);
  DbfStatus Update(uint32_t recNo, const DbfRecord& rec);  // keeps the row's deletion flag
  DbfStatus SetDeleted(uint32_t recNo, bool deleted);
  // Rewrites the table without deleted and damaged rows (temporary file +
  // rename); row numbers change.
  DbfStatus Pack();
  DbfStatus Flush();  // to the disk (fsync)

  // Queries see the rows that are neither deleted nor damaged.
  DbfStatus Select(const DbfQuery& q, std::vector<DbfRecord>& rows) const;
  // First / last row in the query's order (file order when it has none).
  DbfStatus First(const DbfQuery& q, DbfRecord& row, bool& found) const;
  DbfStatus Last(const DbfQuery& q, DbfRecord& row, bool& found) const;
  DbfStatus Count(const DbfQuery& q, size_t& n) const;
  DbfStatus DeleteWhere(const DbfQuery& q, size_t* deleted = nullptr);
  // Calls fn with each row a query would see, in file order, until fn returns
  // false. The file is read in chunks and one record is reused, so memory
  // does not grow with the table.
  DbfStatus ForEachRow(const std::function<bool(const DbfRecord&)>& fn) const;
  // The same for the rows that meet the query's conditions; rows that do not
  // are never handed out. The query may have no order and no limit.
  DbfStatus ForEachRow(const DbfQuery& q, const std::function<bool(const DbfRecord&)>& fn) const;

  // key: field names whose values in rec identify the row (e.g. {"DT", "H"}).
  // Keeps one row per key: the first row with the key is rewritten in place,
  // further rows with the same key, damaged ones too, are marked deleted; with
  // no row to rewrite the record is appended. Lookups go through an
  // index held in memory, built on first use.
  DbfStatus Upsert(const DbfRecord& rec, const std::vector<std::string>& key,
                   DbfUpsertResult* result = nullptr, bool replaceExisting = true);
  DbfStatus FindKey(const DbfRecord& probe, const std::vector<std::string>& key, DbfRecord& row,
                    bool& found) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The path itself when it exists, else an existing path whose components
// match without regard to letter case (ASCII and Cyrillic), else the path.
std::string FindPathNoCase(const std::string& path);

}  // namespace vorn
