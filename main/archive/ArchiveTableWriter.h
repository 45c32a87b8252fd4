#pragma once
// Stores decoded archive records in the device's tables, one table per
// channel and kind ("V" + serial + channel + kind + ".dbf" in DataDir +
// "V2_" + serial). Rows are keyed by DT, and by DT and H in hourly tables.
//
// A writer lives for one channel walk: tables are opened on first use and
// kept open (their key index in memory) until Close() or destruction.
//
// Gas families (GVRas, C3H8, GVSU) compare a stored row with the new record
// first; a disagreement shows "Ошибка 18", lists the differences in the
// transfer view's In list, sets AbortCode 6 and writes nothing; the caller
// then sets its stop flag. A stored row is replaced in place when
// UpdateExisting is set and kept otherwise; a key never loses its old row
// through a failed write.
//
// Failures of WriteGVRas show their messages and set AbortCode (3 or 6).
// The other writers only return the failure: the caller treats it as a
// receive error.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Host.h"
#include "main/archive/ArchivePeriod.h"
#include "main/archive/ArchiveRecord.h"

namespace vorn {

struct ArchiveWriteKey {
  int channel = 1;  // 1..4
  ArchivePeriod kind = ArchivePeriod::Hourly;
  TDateTime date = 0;  // record date K
  int hour = 0;        // H, hourly records only (0 is stored otherwise)
};

enum class ArchiveWriteStatus {
  Inserted,   // no row had the key
  Updated,    // the stored row was replaced in place
  Kept,       // a row had the key and UpdateExisting is off
  Mismatch,   // stored gas data disagree ("Ошибка 18"); nothing written
  BadSerial,  // serial is not 1..10 digits; nothing written
  DbError,    // the table could not be opened, read or written
};

struct ArchiveWriteResult {
  ArchiveWriteStatus status = ArchiveWriteStatus::Inserted;
  std::string text;  // user text of a failure
  bool ok() const {
    return status == ArchiveWriteStatus::Inserted || status == ArchiveWriteStatus::Updated ||
           status == ArchiveWriteStatus::Kept;
  }
};

class ArchiveTableWriter {
 public:
  ArchiveTableWriter(Host& host, std::filesystem::path dataDir, std::string serial,
                     bool updateExisting);
  ~ArchiveTableWriter();
  ArchiveTableWriter(const ArchiveTableWriter&) = delete;
  ArchiveTableWriter& operator=(const ArchiveTableWriter&) = delete;

  ArchiveWriteResult WriteGVRas(const ArchiveWriteKey& key, const ArchiveRecord& rec);  // C3H8 too
  ArchiveWriteResult WriteGVSU(const ArchiveWriteKey& key, const ArchiveRecord& rec);
  ArchiveWriteResult WritePar(const ArchiveWriteKey& key, const ArchiveRecord& rec);
  ArchiveWriteResult WriteHeat(const ArchiveWriteKey& key, const ArchiveRecord& rec);
  ArchiveWriteResult WriteFluid(const ArchiveWriteKey& key, const ArchiveRecord& rec);
  // The writer of rec.family.
  ArchiveWriteResult Write(const ArchiveWriteKey& key, const ArchiveRecord& rec);

  // Rows inserted or updated in the table of a channel and kind so far.
  int RowsWritten(int channel, ArchivePeriod kind) const;
  // Flushes every table to the disk and closes it. A table whose rows may
  // not be on the disk is a failed write: its text joins Failures().
  void Close();
  // Every failed write so far (row writes and flushes), with the table and
  // the system's reason.
  const std::vector<std::string>& Failures() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn
