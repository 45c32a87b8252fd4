#pragma once
// Internal to the dBase engine, not for its users (they have DbfTable).
// One table file: header parsing and reconciliation, raw rows, pack, fsync.
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbf/DbfError.h"
#include "common/dbf/DbfField.h"
#include "common/dbf/DbfLayout.h"
#include "common/dbf/DbfTable.h"

namespace vorn {

class DbfFile {
 public:
  DbfFile() = default;
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  // As DbfTable::Create and DbfTable::Open; Open is for a fresh object.
  static DbfStatus Create(const std::string& path, const std::vector<DbfField>& fields);
  DbfStatus Open(const std::string& path, DbfOpenMode mode);

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::string Name() const;  // the file name alone, for messages
  const std::shared_ptr<const DbfLayout>& Layout() const { return layout_; }
  uint32_t Count() const { return count_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // Whether a row read from the file counts: ' ' yes, '*' (deleted) no. Any
  // other flag byte is damage: such a row does not count either, and the
  // first time it is seen it is listed in Damaged() and in Warnings().
  bool Live(uint32_t recNo, std::string_view raw) const;
  // Damaged rows seen so far; all of them once the whole file was scanned.
  const std::set<uint32_t>& Damaged() const { return damaged_; }

  DbfStatus IoFail(const std::string& what) const;  // with the file name and errno's text
  DbfStatus CheckWritable() const;

  DbfStatus ReadRaw(uint32_t recNo, std::string& raw) const;
  DbfStatus DamagedRow(uint32_t recNo) const;  // the failure of reading a damaged row
  // Calls fn(recNo, raw) for every row in file order until fn returns false.
  template <class Fn>
  DbfStatus Scan(Fn fn) const;

  // Writes the row (not deleted) and the end marker after the last row and
  // counts it; the count reaches the header only through WriteCount, so a
  // crash in between leaves a row that the next open takes in.
  DbfStatus AppendRow(std::string_view raw, uint32_t& recNo);
  DbfStatus WriteCount();  // with today's date as the last update
  DbfStatus WriteFields(uint32_t recNo, std::string_view raw);  // the deletion flag stays
  DbfStatus WriteFlag(uint32_t recNo, bool deleted);            // a damaged row is mended by it
  // Rewrites the file without deleted and damaged rows (temporary file +
  // rename); row numbers change.
  DbfStatus Pack();
  DbfStatus Sync();

 private:
  static constexpr size_t kScanChunk = 1 << 20;

  off_t RowOffset(uint32_t recNo) const {
    return static_cast<off_t>(headerLen_) + static_cast<off_t>(recNo) * recLen_;
  }
  DbfStatus NoRow(uint32_t recNo) const;
  DbfStatus ReadRows(uint32_t first, uint32_t n, std::string& buf) const;
  DbfStatus ParseHeader(const std::string& hdr, std::vector<DbfField>& fields) const;
  DbfStatus Reconcile(uint64_t fileSize, uint32_t headerCount);

  int fd_ = -1;
  std::string path_;
  DbfOpenMode mode_ = DbfOpenMode::ReadOnly;
  std::shared_ptr<const DbfLayout> layout_;
  uint32_t headerLen_ = 0;
  uint32_t recLen_ = 0;
  uint32_t count_ = 0;
  // Reads find damage too, and reads are const.
  mutable std::vector<std::string> warnings_;
  mutable std::set<uint32_t> damaged_;
};

template <class Fn>
DbfStatus DbfFile::Scan(Fn fn) const {
  const uint32_t perChunk = std::max<uint32_t>(1, static_cast<uint32_t>(kScanChunk / recLen_));
  std::string buf;
  for (uint32_t first = 0; first < count_; first += perChunk) {
    uint32_t n = std::min(perChunk, count_ - first);
    if (auto st = ReadRows(first, n, buf); !st) return st;
    for (uint32_t i = 0; i < n; ++i) {
      if (!fn(first + i, std::string_view(buf).substr(static_cast<size_t>(i) * recLen_, recLen_)))
        return {};
    }
  }
  return {};
}

}  // namespace vorn
