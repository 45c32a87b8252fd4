#pragma once
// Sends one device's local tables to the central database in one
// transaction: its registry row and settings (table "device"), the archive
// tables of every channel and period, the parameter changes, the clock
// checks and the settings copies. Rows go by COPY into temporary tables and
// one merge per table, keyed as the dBase tables plus serial and channel;
// only rows whose values differ are written, so sending twice changes
// nothing. Rows are read in chunks, so memory does not grow with the tables.
//
// Two programs sending the same device take turns (a lock per device held to
// the end of the transaction); different devices never wait for each other.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"
#include "main/store/PgConnection.h"

namespace vorn {

// What to send. A download sends the archive rows from the first key it
// wrote on; anything else (a pending device, a sync) sends everything.
struct MirrorScope {
  bool everything = true;
  std::map<std::pair<int, ArchivePeriod>, TDateTime> archiveSince;  // (channel, kind) -> first DT
  bool params = false;
  bool clock = false;
  bool snapshots = false;
};

struct MirrorResult {
  bool ok = true;
  std::string error;          // user text when not ok
  long long rowsSent = 0;     // local rows sent
  long long rowsChanged = 0;  // server rows inserted or changed
  // Local tables that could not be read and rows without a usable key:
  // they were left out, the rest was sent.
  std::vector<std::string> warnings;
};

// Rows of a device on either side, per table kind.
struct DeviceRowCounts {
  long long archive = 0;
  long long params = 0;
  long long clock = 0;
  long long snapshots = 0;
  long long Total() const { return archive + params + clock + snapshots; }
};

class DeviceMirror {
 public:
  DeviceMirror(PgConnection& conn, std::filesystem::path dataDir, std::filesystem::path devDir);

  // Called every `progressRows` rows read with the running count.
  void SetProgress(std::function<void(long long rows)> fn, long long progressRows = 100000) {
    progress_ = std::move(fn);
    progressRows_ = progressRows;
  }

  MirrorResult Send(const std::string& serial, const MirrorScope& scope);
  // Rows the server holds for the device; false with LastError() on failure.
  bool ServerRows(const std::string& serial, DeviceRowCounts& counts);
  static DeviceRowCounts LocalRows(const std::filesystem::path& dataDir,
                                   const std::filesystem::path& devDir, const std::string& serial);

 private:
  struct Batch;
  bool SendOnce(const std::string& serial, const MirrorScope& scope, MirrorResult& r);
  bool SendDevice(const std::string& serial, MirrorResult& r);
  bool SendArchives(const std::string& serial, const MirrorScope& scope, MirrorResult& r);
  bool SendParams(const std::string& serial, MirrorResult& r);
  bool SendClock(const std::string& serial, MirrorResult& r);
  bool SendSnapshots(const std::string& serial, MirrorResult& r);
  bool Merge(Batch& b, const std::string& serial, MirrorResult& r);
  void Counted(long long n);

  PgConnection& conn_;
  std::filesystem::path dataDir_, devDir_;
  std::function<void(long long)> progress_;
  long long progressRows_ = 100000;
  long long read_ = 0, nextProgress_ = 0;
};

}  // namespace vorn
