/*
 * Wraps a DbfFile and a DbfKeyIndex over it behind a pointer to Impl, so a closed table is just a
 * null d_ and the accessors fall back to empty values. Writes pass through three Impl helpers,
 * AppendRaw, UpdateRaw and SetFlag, which change the file first and then move the row in the
 * in-memory key indexes, so that the indexes follow the live rows. Queries build a DbfQueryEngine
 * per call over the file and the indexes, with MakeRecord as the way from raw bytes back to
 * records, while Upsert and FindKey go to an index directly. Pack clears the indexes, and the next
 * keyed lookup builds them again.
 */
#include "common/dbf/DbfTable.h"

#include <string_view>
#include <utility>

#include "common/dbf/DbfFile.h"
#include "common/dbf/DbfKeyIndex.h"
#include "common/dbf/DbfQueryEngine.h"

namespace vorn {

// The file and its key indexes: every write goes to both.
struct DbfTable::Impl {
  DbfFile file;
  // Declared after file because members are built in declaration order: keys is given file in its
  // initializer, and swapping the two lines would hand it a file not yet constructed.
  mutable DbfKeyIndex keys{file};  // lookups of const methods build indexes too

  // DbfRecord lets only the table fill a record with a row's bytes.
  DbfRecord MakeRecord(std::string_view raw, uint32_t recNo) const {
    DbfRecord rec(file.Layout());
    // The record takes the whole row as read, its deletion flag byte first; Read tests that byte
    // against '*'.
    rec.raw_.assign(raw);
    rec.recNo_ = recNo;
    return rec;
  }

  // Accepts a record whose layout is this table's own, or one from another handle of the same
  // table: the same code page and, position by position, the same field names, types, widths and
  // decimals. A record with no layout, such as a default DbfRecord, fails with BadRecord.
  DbfStatus CheckRecord(const DbfRecord& rec) const {
    const DbfLayout* l = rec.Layout();
    const DbfLayout& own = *file.Layout();
    if (l == &own) return {};
    bool same = l != nullptr && l->CodePage() == own.CodePage() &&
                l->Fields().size() == own.Fields().size();
    // The loop runs only while same holds, so a null layout or a different field count stops it
    // before l is dereferenced or b is indexed past the end.
    for (size_t i = 0; same && i < l->Fields().size(); ++i) {
      const DbfField& a = l->Fields()[i];
      const DbfField& b = own.Fields()[i];
      same = a.name == b.name && a.type == b.type && a.width == b.width && a.decimals == b.decimals;
    }
    if (!same)
      return DbfStatus::Fail(DbfError::BadRecord, "Запись не подходит к таблице " + file.Name());
    return {};
  }

  // Writes the row, then puts it into the indexes, then writes the header count; recNo receives
  // the new row's number from AppendRow. The index takes the row before the count, so it agrees
  // with the file even when the count write fails.
  DbfStatus AppendRaw(std::string_view raw, uint32_t& recNo) {
    if (auto st = file.AppendRow(raw, recNo); !st) return st;
    keys.Add(recNo, raw);
    // Should this fail, the row is already whole on disk and the next open
    // takes it in.
    return file.WriteCount();
  }

  // `unchanged`: an index whose key of the row stays as it is.
  DbfStatus UpdateRaw(uint32_t recNo, std::string_view raw, const DbfKeyIndex::Index* unchanged) {
    // Old bytes are needed only to take the row's old key out of indexes other than unchanged.
    // Example: Upsert with one built index passes that index, so Size() is 1, not above 1, and the
    // read is skipped; Update passes nullptr, so any built index forces the read.
    bool otherIndexes = keys.Size() > (unchanged ? 1u : 0u);
    std::string old;
    if (otherIndexes) {
      if (auto st = file.ReadRaw(recNo, old); !st) return st;
    }
    // The file is written before any index moves, so a failed write returns with the indexes
    // untouched.
    if (auto st = file.WriteFields(recNo, raw); !st) return st;
    // Indexes are kept for live rows, so for a deleted or damaged row the bytes are written and no
    // key moves; such a row enters the indexes only if SetFlag later undeletes it, with its bytes
    // as they are then.
    if (otherIndexes && file.Live(recNo, old)) {
      keys.Remove(recNo, old, unchanged);
      keys.Add(recNo, raw, unchanged);
    }
    return {};
  }

  // Reads the row to learn its state and bytes, writes the flag only when it changes or was
  // damaged, then moves the row out of or into the indexes using the bytes just read.
  DbfStatus SetFlag(uint32_t recNo, bool deleted) {
    std::string raw;
    if (auto st = file.ReadRaw(recNo, raw); !st) return st;
    bool live = file.Live(recNo, raw);
    // Damaged means the flag is neither a live mark nor '*'; such a row is in no index, so for it
    // only the undelete branch below touches the indexes.
    bool damaged = !live && raw[0] != '*';
    // A damaged flag is always written: either way the row gets a sane one.
    if (!damaged && live != deleted) return {};
    if (auto st = file.WriteFlag(recNo, deleted); !st) return st;
    // Removal uses the bytes as read, the key the row is indexed under; the undelete adds the same
    // bytes, since the fields did not change.
    if (live) keys.Remove(recNo, raw);
    if (!deleted) keys.Add(recNo, raw);
    return {};
  }

  // Damaged rows that hold `key` in `ix`; all damaged rows are known, since
  // building the index read the whole file.
  DbfStatus DamagedWithKey(const DbfKeyIndex::Index& ix, const std::string& key,
                           std::vector<uint32_t>& rows) const {
    std::string raw;
    // Each damaged row is read again to compute its key in ix.
    for (uint32_t recNo : file.Damaged()) {
      if (auto st = file.ReadRaw(recNo, raw); !st) return st;
      if (keys.Key(ix, raw) == key) rows.push_back(recNo);
    }
    return {};
  }
};

DbfTable::DbfTable() = default;
DbfTable::~DbfTable() = default;
DbfTable::DbfTable(DbfTable&&) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&&) noexcept = default;

// Static: makes the file and leaves nothing open, so a later Open is needed to use it.
DbfStatus DbfTable::Create(const std::string& path, const std::vector<DbfField>& fields) {
  return DbfFile::Create(path, fields);
}

// Closing first means a failed Open leaves the table closed, whatever it held before; the new Impl
// is installed only once the file has opened.
DbfStatus DbfTable::Open(const std::string& path, DbfOpenMode mode) {
  Close();
  auto impl = std::make_unique<Impl>();
  if (auto st = impl->file.Open(path, mode); !st) return st;
  d_ = std::move(impl);
  return {};
}

void DbfTable::Close() { d_.reset(); }
bool DbfTable::IsOpen() const { return d_ && d_->file.IsOpen(); }

// A closed table hands out a reference to an empty function-local static instead of a member of
// d_.
const std::string& DbfTable::Path() const {
  static const std::string none;
  return d_ ? d_->file.Path() : none;
}

const std::vector<std::string>& DbfTable::Warnings() const {
  static const std::vector<std::string> none;
  return d_ ? d_->file.Warnings() : none;
}

const std::vector<DbfField>& DbfTable::Fields() const {
  static const std::vector<DbfField> none;
  return d_ ? d_->file.Layout()->Fields() : none;
}

int DbfTable::FieldIndex(std::string_view name) const {
  return d_ ? d_->file.Layout()->FieldIndex(name) : -1;
}
DbfCodePage DbfTable::CodePage() const {
  // A closed table reports Cp1251, the code page Create gives new tables.
  return d_ ? d_->file.Layout()->CodePage() : DbfCodePage::Cp1251;
}
uint32_t DbfTable::RecordCount() const { return d_ ? d_->file.Count() : 0; }
DbfRecord DbfTable::NewRecord() const { return d_ ? DbfRecord(d_->file.Layout()) : DbfRecord(); }

DbfStatus DbfTable::Read(uint32_t recNo, DbfRecord& out) const {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  std::string raw;
  if (auto st = d_->file.ReadRaw(recNo, raw); !st) return st;
  // A row flagged '*' is still handed out, its flag kept in the record; a row that is neither live
  // nor '*' is damaged and gets the file's DamagedRow status instead.
  if (raw[0] != '*' && !d_->file.Live(recNo, raw)) return d_->file.DamagedRow(recNo);
  out = d_->MakeRecord(raw, recNo);
  return {};
}

// Checks run open, writable, layout in that order, so a read-only table answers ReadOnly even for
// a record that does not fit.
DbfStatus DbfTable::Append(const DbfRecord& rec, uint32_t* recNo) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->file.CheckWritable(); !st) return st;
  if (auto st = d_->CheckRecord(rec); !st) return st;
  uint32_t n = 0;
  auto st = d_->AppendRaw(rec.Raw(), n);
  // The number is passed out before the status is looked at, so when only the count write fails,
  // the row already on disk still has its number reported.
  if (recNo) *recNo = n;
  return st;
}

DbfStatus DbfTable::Update(uint32_t recNo, const DbfRecord& rec) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->file.CheckWritable(); !st) return st;
  if (auto st = d_->CheckRecord(rec); !st) return st;
  // No index is named unchanged: a plain update may change any key, so every built index moves the
  // row.
  return d_->UpdateRaw(recNo, rec.Raw(), nullptr);
}

DbfStatus DbfTable::SetDeleted(uint32_t recNo, bool deleted) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->file.CheckWritable(); !st) return st;
  return d_->SetFlag(recNo, deleted);
}

DbfStatus DbfTable::Flush() {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  return d_->file.Sync();
}

DbfStatus DbfTable::Pack() {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->file.CheckWritable(); !st) return st;
  // Pack is refused on a read-only table like any write; the indexes cleared below are built again
  // on the next keyed lookup.
  if (auto st = d_->file.Pack(); !st) return st;
  d_->keys.Clear();  // row numbers have changed
  return {};
}

DbfStatus DbfTable::Select(const DbfQuery& q, std::vector<DbfRecord>& rows) const {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  const Impl* m = d_.get();
  // The lambda captures the Impl pointer, valid for this call, and turns each matching row into a
  // record through MakeRecord.
  DbfQueryEngine engine(m->file, m->keys, [m](std::string_view raw, uint32_t recNo) {
    return m->MakeRecord(raw, recNo);
  });
  return engine.Select(q, rows);
}

// Selects every matching row and keeps the first, so the query's own order and limit decide which
// one.
DbfStatus DbfTable::First(const DbfQuery& q, DbfRecord& row, bool& found) const {
  found = false;
  std::vector<DbfRecord> rows;
  if (auto st = Select(q, rows); !st) return st;
  if (rows.empty()) return {};
  row = std::move(rows.front());
  found = true;
  return {};
}

DbfStatus DbfTable::Last(const DbfQuery& q, DbfRecord& row, bool& found) const {
  found = false;
  DbfQuery all = q;
  // Limit 0 lifts any limit, so the last row of the whole ordering is found: with OrderBy H and
  // Limit 2 over hours 0, 2, 3 and 5, Last gives hour 5, not 2.
  all.Limit(0);
  std::vector<DbfRecord> rows;
  if (auto st = Select(all, rows); !st) return st;
  if (rows.empty()) return {};
  row = std::move(rows.back());
  found = true;
  return {};
}

// Counts by materialising every matching row.
DbfStatus DbfTable::Count(const DbfQuery& q, size_t& n) const {
  n = 0;
  std::vector<DbfRecord> rows;
  if (auto st = Select(q, rows); !st) return st;
  n = rows.size();
  return {};
}

DbfStatus DbfTable::DeleteWhere(const DbfQuery& q, size_t* deleted) {
  if (deleted) *deleted = 0;
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->file.CheckWritable(); !st) return st;
  std::vector<DbfRecord> rows;
  // All matches are collected before any flag is written; a failing SetFlag stops the loop,
  // leaving the rows before it deleted and counted in *deleted.
  if (auto st = Select(q, rows); !st) return st;
  for (const DbfRecord& r : rows) {
    if (auto st = d_->SetFlag(static_cast<uint32_t>(r.RecNo()), true); !st) return st;
    if (deleted) ++*deleted;
  }
  return {};
}

DbfStatus DbfTable::ForEachRow(const std::function<bool(const DbfRecord&)>& fn) const {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  const DbfFile& file = d_->file;
  // fn must copy the record if it keeps it, since the next row overwrites it.
  DbfRecord rec(file.Layout());
  return file.Scan([&](uint32_t recNo, std::string_view raw) {
    // Deleted and damaged rows are passed over; returning true tells Scan to go on, while a false
    // from fn ends the scan.
    if (!file.Live(recNo, raw)) return true;
    rec.raw_.assign(raw);
    rec.recNo_ = recNo;
    return fn(rec);
  });
}

DbfStatus DbfTable::ForEachRow(const DbfQuery& q,
                               const std::function<bool(const DbfRecord&)>& fn) const {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  // Rows go out as the scan meets them, so an order or a limit could not be kept, and such a query
  // is refused with BadValue.
  if (!q.Order().empty() || q.LimitCount() > 0) {
    return DbfStatus::Fail(DbfError::BadValue,
                           "Построчное чтение не упорядочивает и не ограничивает строки");
  }
  const Impl* m = d_.get();
  DbfQueryEngine engine(m->file, m->keys, [m](std::string_view raw, uint32_t recNo) {
    return m->MakeRecord(raw, recNo);
  });
  std::vector<DbfQueryEngine::Cond> conds;
  std::vector<std::pair<int, bool>> order;
  // Resolve checks field names and value types up front, so a bad query fails before any row is
  // read; order stays empty because the query has none.
  if (auto st = engine.Resolve(q, conds, order); !st) return st;
  const DbfFile& file = m->file;
  DbfRecord rec(file.Layout());
  return file.Scan([&](uint32_t recNo, std::string_view raw) {
    if (!file.Live(recNo, raw)) return true;
    rec.raw_.assign(raw);
    rec.recNo_ = recNo;
    // Every condition must match; the first that fails skips the row.
    for (const DbfQueryEngine::Cond& c : conds) {
      if (!DbfQueryEngine::Matches(rec, c)) return true;
    }
    return fn(rec);
  });
}

DbfStatus DbfTable::Upsert(const DbfRecord& rec, const std::vector<std::string>& key,
                           DbfUpsertResult* result, bool replaceExisting) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  Impl& m = *d_;
  if (auto st = m.file.CheckWritable(); !st) return st;
  if (auto st = m.CheckRecord(rec); !st) return st;
  std::vector<int> fields;
  // Key names become field numbers, then Get finds the index on those fields or builds it, reading
  // the whole file on first use.
  if (auto st = m.keys.KeyFields(key, fields); !st) return st;
  DbfKeyIndex::Index* ix = nullptr;
  if (auto st = m.keys.Get(fields, ix); !st) return st;
  const std::string k = m.keys.Key(*ix, rec.Raw());
  auto it = ix->rows.find(k);
  // Kept returns before damaged rows are looked at. A key held only by damaged rows is not in the
  // index, so even with replaceExisting false it goes on to an insert.
  if (it != ix->rows.end() && !replaceExisting) {
    if (result) *result = DbfUpsertResult::Kept;
    return {};
  }
  // Damaged rows with the key are marked deleted once the key has its new
  // row, so that other readers of the file see one row for it as well.
  std::vector<uint32_t> stale;
  // Collected before any write, while the damaged rows still hold the key; they are flagged only
  // after the new row is in.
  if (auto st = m.DamagedWithKey(*ix, k, stale); !st) return st;
  if (it == ix->rows.end()) {
    uint32_t n = 0;
    if (result) *result = DbfUpsertResult::Inserted;
    if (auto st = m.AppendRaw(rec.Raw(), n); !st) return st;
  } else {
    // A copy, because SetFlag on the duplicates below takes them out of ix and so changes the
    // vector it points into.
    std::vector<uint32_t> rows = it->second;
    // Rewrite in place first: the key never goes without a row.
    if (auto st = m.UpdateRaw(rows.front(), rec.Raw(), ix); !st) return st;
    if (result) *result = DbfUpsertResult::Updated;
    // Example: rows 0 and 2 hold the key, so row 0 is rewritten and row 2 joins the rows to be
    // marked deleted.
    stale.insert(stale.end(), rows.begin() + 1, rows.end());
  }
  // SetFlag writes '*' on each row; damaged rows are in no index, while whole duplicates also
  // leave ix.
  for (uint32_t recNo : stale) {
    if (auto st = m.SetFlag(recNo, true); !st) return st;
  }
  return {};
}

DbfStatus DbfTable::FindKey(const DbfRecord& probe, const std::vector<std::string>& key,
                            DbfRecord& row, bool& found) const {
  found = false;
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  const Impl& m = *d_;
  // The probe must fit the layout; only its key fields are read.
  if (auto st = m.CheckRecord(probe); !st) return st;
  std::vector<int> fields;
  if (auto st = m.keys.KeyFields(key, fields); !st) return st;
  DbfKeyIndex::Index* ix = nullptr;
  if (auto st = m.keys.Get(fields, ix); !st) return st;
  auto it = ix->rows.find(m.keys.Key(*ix, probe.Raw()));
  if (it == ix->rows.end()) return {};
  // The first row under the key is read in full through Read.
  if (auto st = Read(it->second.front(), row); !st) return st;
  found = true;
  return {};
}

}  // namespace vorn
