/*
 * Copies one device's local data into the central PostgreSQL tables inside one transaction. Send
 * retries SendOnce, which takes a per-device advisory lock, upserts the device row, then runs each
 * enabled part: archives, parameter changes, clock checks and settings snapshots. Each part fills
 * a Batch, a temporary table streamed by COPY in text format in chunks. Merge then upserts the
 * batch into its target table and, for a table replaced whole, deletes server rows the batch
 * lacks. MirrorResult gathers sent and changed row counts plus warnings for files that could not
 * be read, and Counted feeds the progress callback.
 */
#include "main/store/DeviceMirror.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"
#include "main/archive/ParamArchiveView.h"
#include "main/device/DeviceKind.h"
#include "main/device/ImageLayout.h"
#include "main/evidence/ClockLog.h"
#include "main/evidence/SettingsDiff.h"
#include "main/evidence/SettingsSnapshots.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// COPY data is sent each time the buffer reaches 256 KiB, which bounds memory for large archives.
constexpr size_t kChunk = 256 * 1024;

struct Column {
  const char* name;
  const char* type;
};

// Server columns of each family: the dBase columns after SERIAL, DT and H.
struct FamilyTable {
  const char* table;
  std::vector<Column> values;
};

// Built once, on first use. Each column name, uppercased, must match a dBase field name, and
// ServerRows sums the counts of every table listed here.
const std::vector<FamilyTable>& Families() {
  static const std::vector<FamilyTable> f = {
      {"archive_gvras",
       {{"p", "float8"},
        {"t", "float8"},
        {"vp", "float8"},
        {"vc", "float8"},
        {"npit", "float8"},
        {"ndat", "float8"},
        {"vizd", "float8"}}},
      {"archive_gvsu",
       {{"p", "float8"},
        {"t", "float8"},
        {"vc", "float8"},
        {"npit", "float8"},
        {"ndat", "float8"},
        {"vizd", "float8"}}},
      {"archive_par",
       {{"p", "float8"},
        {"t", "float8"},
        {"tx", "float8"},
        {"m", "float8"},
        {"vk", "float8"},
        {"q", "float8"},
        {"npit", "float8"},
        {"ndat", "float8"},
        {"vizd", "float8"}}},
      {"archive_heat",
       {{"p1", "float8"},
        {"t1", "float8"},
        {"m1", "float8"},
        {"p2", "float8"},
        {"t2", "float8"},
        {"m2", "float8"},
        {"q", "float8"},
        {"npit", "float8"},
        {"ndat", "float8"},
        {"vizd", "float8"}}},
      {"archive_fluid",
       {{"v", "float8"},
        {"p", "float8"},
        {"t", "float8"},
        {"npit", "float8"},
        {"ndat", "float8"},
        {"vizd", "float8"}}},
  };
  return f;
}

// Which family a local table holds, by its columns (propane tables have the
// GVRas columns and go with them).
int FamilyOfTable(const DbfTable& t) {
  // VP is tested before VC because GVRas tables have both columns, so only a table with VC alone
  // is GVSU. -1 means no marker column was found.
  if (t.FieldIndex("VP") >= 0) return 0;
  if (t.FieldIndex("TX") >= 0) return 2;
  if (t.FieldIndex("P1") >= 0) return 3;
  if (t.FieldIndex("V") >= 0) return 4;
  if (t.FieldIndex("VC") >= 0) return 1;
  return -1;
}

std::string Upper(std::string s) {
  // ASCII-only uppercasing, which turns server column names into dBase field names.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// COPY's text format: \N is NULL; backslash, tab and line ends escaped.
void PutText(std::string& out, std::string_view v) {
  // Used for text values only; numbers go through PutNumber and need no escaping.
  for (char c : v) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

void PutNumber(std::string& out, std::optional<double> v) {
  if (!v) {
    out += "\\N";
    return;
  }
  char buf[64];
  // to_chars writes the shortest text that reads back as the same double, whatever the locale.
  auto res = std::to_chars(buf, buf + sizeof buf, *v);
  out.append(buf, res.ptr);
}

std::string Two(int v) {
  char b[8];
  // Pads to two digits with a leading zero, so 7 becomes "07".
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

std::string DateText(TDateTime d) {
  const CivilDateTime c = DecodeDateTime(d);
  // Gives the ISO form the server's date type reads, e.g. 2009-03-05.
  return std::to_string(c.year) + "-" + Two(c.month) + "-" + Two(c.day);
}

std::string TimestampText(TDateTime d) {
  const CivilDateTime c = DecodeDateTime(d);
  char b[48];
  // Writes a timestamp with milliseconds, e.g. 2009-03-05 10:00:00.000.
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year, c.month, c.day, c.hour,
                c.minute, c.second, c.msec);
  return b;
}

std::string HostName() {
  char b[256] = {};
  // The buffer is zeroed and one byte is held back, so the name stays terminated even when cut. A
  // failure gives an empty name, which NonEmpty turns into NULL.
  if (gethostname(b, sizeof b - 1) != 0) return "";
  return b;
}

// Returns seconds since the Unix epoch of the file's last write, or -1 when the file is missing or
// unreadable.
long long ModifiedEpoch(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  if (ec) return -1;
  const auto sys = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// Empty local text is sent as NULL, so the device upsert's coalesce keeps the server's value.
std::optional<std::string> NonEmpty(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

// Rows for one server table: a temporary table filled by COPY, then merged.
struct DeviceMirror::Batch {
  std::string target;
  std::vector<Column> keys;    // after serial
  std::vector<Column> values;  // compared and updated
  // Server rows of the device whose key is not among the rows sent are
  // dropped (the local table is replaced whole).
  bool replaceAll = false;
  // Named after the target, so each target in the transaction gets its own temp table.
  std::string temp;
  std::string buf;
  // Counts the queued rows; Merge skips its insert when this is zero.
  long long rows = 0;
  // Grows by one per row, so Merge can tell which of several rows with one key came last.
  long long seq = 0;

  // Lists the keys, then the values. Every row in buf must follow this order after seq.
  std::string Columns() const {
    std::string s;
    for (const Column& c : keys) s += std::string(s.empty() ? "" : ", ") + c.name;
    for (const Column& c : values) s += std::string(", ") + c.name;
    return s;
  }
  bool Begin(PgConnection& conn) {
    temp = "vorn_in_" + target;
    // The table is dropped at commit, and on rollback it goes with the transaction.
    std::string ddl = "CREATE TEMP TABLE " + temp + " (seq bigint";
    for (const Column& c : keys) ddl += std::string(", ") + c.name + " " + c.type;
    for (const Column& c : values) ddl += std::string(", ") + c.name + " " + c.type;
    ddl += ") ON COMMIT DROP";
    // The temp table is created before COPY starts, because a connection in copy mode takes no
    // other commands.
    return conn.Run(ddl) && conn.CopyBegin("COPY " + temp + " (seq, " + Columns() + ") FROM STDIN");
  }
  // Starts a row: the caller appends its fields, each after a tab.
  void StartRow() {
    // seq starts at 1, and rows counts the same rows.
    buf += std::to_string(++seq);
    ++rows;
  }
  bool EndRow(PgConnection& conn) {
    buf += '\n';
    // A failed send makes the caller stop and return false.
    if (buf.size() < kChunk) return true;
    const bool ok = conn.CopySend(buf);
    buf.clear();
    return ok;
  }
  bool End(PgConnection& conn) {
    const bool ok = conn.CopySend(buf);
    buf.clear();
    // CopyEnd runs even after a failed send, so the connection leaves copy mode. The result is
    // false if either step failed.
    return conn.CopyEnd() && ok;
  }
};

DeviceMirror::DeviceMirror(PgConnection& conn, fs::path dataDir, fs::path devDir)
    : conn_(conn), dataDir_(std::move(dataDir)), devDir_(std::move(devDir)) {}

// Progress is reported only once read_ passes nextProgress_, and the threshold then moves
// progressRows_ further. For example, with 5000 and steps of 1024, the callback first runs at
// 5120.
void DeviceMirror::Counted(long long n) {
  read_ += n;
  if (progress_ && read_ >= nextProgress_) {
    progress_(read_);
    nextProgress_ = read_ + progressRows_;
  }
}

MirrorResult DeviceMirror::Send(const std::string& serial, const MirrorScope& scope) {
  MirrorResult r;
  // An invalid serial fails before any server work.
  if (!IsValidSerial(serial)) {
    r.ok = false;
    r.error = "Неправильный заводской номер: " + serial;
    return r;
  }
  // Every statement, including the advisory lock, uses the canonical form.
  const std::string s = CanonicalSerial(serial);
  // Two writers of the same keys can still meet in a deadlock the server
  // breaks by failing one of them: that one simply tries again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = MirrorResult();
    read_ = 0;
    nextProgress_ = progressRows_;
    if (SendOnce(s, scope, r)) return r;
    const std::string error = conn_.LastError(), state = conn_.LastSqlState();
    // The error and SQL state are read before ROLLBACK, which would replace them.
    conn_.Run("ROLLBACK");
    r.ok = false;
    // An error a step has already set is kept.
    if (r.error.empty()) r.error = error;
    // Only a deadlock (40P01) or a serialization failure (40001) is retried; any other error ends
    // the loop.
    if (state != "40P01" && state != "40001") break;
  }
  return r;
}

bool DeviceMirror::SendOnce(const std::string& serial, const MirrorScope& scope, MirrorResult& r) {
  // The advisory lock is keyed by the serial as a bigint and released at COMMIT or ROLLBACK. It
  // makes sends of one device run one after another, which Merge relies on.
  if (!conn_.Run("BEGIN") || !conn_.Run("SELECT pg_advisory_xact_lock($1::bigint)", {serial}))
    return false;
  // Archives are always sent; the other parts only when scope names them or asks for everything.
  if (!SendDevice(serial, r)) return false;
  if (!SendArchives(serial, scope, r)) return false;
  if ((scope.everything || scope.params) && !SendParams(serial, r)) return false;
  if ((scope.everything || scope.clock) && !SendClock(serial, r)) return false;
  if ((scope.everything || scope.snapshots) && !SendSnapshots(serial, r)) return false;
  // A failed step returns false with the transaction still open, and Send rolls it back.
  return conn_.Run("COMMIT");
}

bool DeviceMirror::SendDevice(const std::string& serial, MirrorResult& r) {
  // Read without a lock like every reader; the row the device list shows.
  const std::vector<RegistryRow> rows =
      DeviceRegistry::ReadRows(devDir_).value_or(std::vector<RegistryRow>{});
  // A device missing from the registry still gets a row, with NULL in the registry fields.
  const int at = DeviceRegistry::IndexOfSerial(rows, serial);
  const RegistryRow reg = at >= 0 ? rows[static_cast<size_t>(at)] : RegistryRow{};
  SettingsImage usd{};
  const bool haveImage = LoadDeviceUsd(devDir_, serial, usd).ok();
  VolumeRecord vc;
  const bool haveVc = LoadDeviceVc(devDir_, serial, vc).ok();
  std::optional<std::string> kind, contractHour, settingsDate, lastDownload;
  if (haveImage) {
    kind = std::string(1, KindLetter(DeviceKindOfImage(usd)));
    // Hours above 23 are left NULL.
    if (usd[image::kContractHour] <= 23) contractHour = std::to_string(usd[image::kContractHour]);
  }
  // A LatestDate of 1 or less is treated as no date.
  if (haveVc && vc.LatestDate > 1) settingsDate = TimestampText(vc.LatestDate);
  // Takes the later of the two files' write times. A missing file gives -1, so a device with
  // neither file sends NULL.
  const long long t =
      std::max(ModifiedEpoch(UsdPath(devDir_, serial)), ModifiedEpoch(VcPath(devDir_, serial)));
  if (t > 0) lastDownload = std::to_string(t);
  const std::string host = HostName();
  // A field this PC does not know keeps the server's value; the row is
  // written only when something changed.
  static const char* const kFields[] = {"kind",
                                        "name",
                                        "owner",
                                        "object",
                                        "telephone",
                                        "start_of_operation",
                                        "program_version",
                                        "contract_hour",
                                        "settings_date"};
  std::string sets, merged, old;
  for (const char* f : kFields) {
    // Builds, e.g. for kind, coalesce(EXCLUDED.kind, d.kind), used both in SET and in the change
    // test.
    const std::string c = std::string("coalesce(EXCLUDED.") + f + ", d." + f + ")";
    sets += std::string(f) + " = " + c + ", ";
    merged += std::string(merged.empty() ? "" : ", ") + c;
    old += std::string(old.empty() ? "" : ", ") + "d." + f;
  }
  // The update runs only when a merged field differs, the local download is newer, or the server
  // has none. pc and updated_at follow along, and Affected is 0 for an unchanged row.
  PgResult res = conn_.Exec(
      "INSERT INTO device AS d (serial, kind, name, owner, object, telephone, "
      "start_of_operation, program_version, contract_hour, settings_date, last_download, pc) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9::smallint, $10::timestamp, "
      "to_timestamp($11::bigint), $12) ON CONFLICT (serial) DO UPDATE SET " +
          sets +
          "last_download = greatest(EXCLUDED.last_download, d.last_download), "
          "pc = EXCLUDED.pc, updated_at = now() WHERE (" +
          merged + ") IS DISTINCT FROM (" + old +
          ") OR EXCLUDED.last_download > d.last_download OR "
          "(d.last_download IS NULL AND EXCLUDED.last_download IS NOT NULL)",
      {serial, kind, NonEmpty(reg.ident), NonEmpty(reg.owner), NonEmpty(reg.us),
       NonEmpty(reg.telefon), NonEmpty(reg.start), NonEmpty(reg.po), contractHour, settingsDate,
       lastDownload, NonEmpty(host)});
  if (!res.Ok()) return false;
  r.rowsChanged += res.Affected();
  return true;
}

bool DeviceMirror::SendArchives(const std::string& serial, const MirrorScope& scope,
                                MirrorResult& r) {
  struct Local {
    fs::path path;
    int channel;
    ArchivePeriod kind;
    std::optional<TDateTime> since;
  };
  // Tables are grouped by family so that each server table gets a single batch.
  std::vector<std::vector<Local>> byFamily(Families().size());
  const fs::path dir = DeviceTableDir(dataDir_, serial);
  std::error_code ec;
  // No table directory means there is nothing to send, which is not an error.
  if (!fs::is_directory(dir, ec)) return true;
  for (int channel = 1; channel <= 4; ++channel) {
    for (ArchivePeriod kind :
         {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
      std::optional<TDateTime> since;
      // Outside a full send, only the channel and period pairs listed in archiveSince are read.
      if (!scope.everything) {
        auto it = scope.archiveSince.find({channel, kind});
        if (it == scope.archiveSince.end()) continue;
        since = it->second;
      }
      const fs::path path = ArchiveTablePath(dir, serial, channel, kind);
      if (!fs::exists(path, ec)) continue;
      DbfTable t;
      // This first open only classifies the table; it is opened again when its rows are read.
      const DbfStatus st = t.Open(path.string(), DbfOpenMode::ReadOnly);
      if (!st.ok()) {
        r.warnings.push_back(path.filename().string() + ": " + st.text);
        continue;
      }
      const int family = FamilyOfTable(t);
      if (family < 0) {
        r.warnings.push_back(path.filename().string() + ": нет столбцов архива");
        continue;
      }
      byFamily[family].push_back(Local{path, channel, kind, since});
    }
  }
  for (size_t f = 0; f < byFamily.size(); ++f) {
    if (byFamily[f].empty()) continue;
    const FamilyTable& ft = Families()[f];
    Batch b;
    b.target = ft.table;
    // ON CONFLICT in Merge names serial plus these four columns, so the server needs a unique key
    // on exactly them.
    b.keys = {{"channel", "smallint"}, {"period", "char(1)"}, {"dt", "date"}, {"h", "smallint"}};
    b.values = ft.values;
    if (!b.Begin(conn_)) return false;
    bool copyOk = true;
    for (const Local& l : byFamily[f]) {
      DbfTable t;
      const DbfStatus st = t.Open(l.path.string(), DbfOpenMode::ReadOnly);
      if (!st.ok()) {
        r.warnings.push_back(l.path.filename().string() + ": " + st.text);
        continue;
      }
      const int dtField = t.FieldIndex("DT"), hField = t.FieldIndex("H");
      std::vector<int> fields;
      // A value column the table lacks gets index -1 and is sent as NULL.
      for (const Column& c : ft.values) fields.push_back(t.FieldIndex(Upper(c.name)));
      // The row continues after the seq that StartRow writes, with channel and period letter.
      const std::string prefix =
          "\t" + std::to_string(l.channel) + "\t" + PeriodLetter(l.kind) + "\t";
      long long skipped = 0, sent = 0;
      const DbfStatus rs = t.ForEachRow([&](const DbfRecord& rec) {
        const std::optional<TDateTime> dt = rec.GetDateTime(dtField);
        if (!dt) {
          ++skipped;
          return true;
        }
        // Rows before the day of since are skipped without a warning; since's time of day is
        // dropped.
        if (l.since && *dt < DateOf(*l.since)) return true;
        int h = 0;
        // Only hourly rows need H in 0..23; daily and monthly rows use hour 0.
        if (l.kind == ArchivePeriod::Hourly) {
          const std::optional<double> hv = hField >= 0 ? rec.GetNumber(hField) : std::nullopt;
          if (!hv || *hv < 0 || *hv > 23) {
            ++skipped;
            return true;
          }
          h = static_cast<int>(*hv);
        }
        b.StartRow();
        b.buf += prefix;
        b.buf += DateText(*dt);
        b.buf += '\t';
        b.buf += std::to_string(h);
        for (int fi : fields) {
          b.buf += '\t';
          PutNumber(b.buf, fi >= 0 ? rec.GetNumber(fi) : std::nullopt);
        }
        ++sent;
        // A failed send stops ForEachRow, and copyOk then makes the method return false.
        if (!b.EndRow(conn_)) {
          copyOk = false;
          return false;
        }
        // Progress goes in steps of 1024 rows, with the remainder added after the loop. For
        // example, 2500 rows give two steps and then 452.
        if ((sent & 1023) == 0) Counted(1024);
        return true;
      });
      Counted(sent & 1023);
      r.rowsSent += sent;
      if (!copyOk) return false;
      // A read error partway through keeps the rows already queued and is only a warning.
      if (!rs.ok()) r.warnings.push_back(l.path.filename().string() + ": " + rs.text);
      if (skipped > 0) {
        r.warnings.push_back(l.path.filename().string() + ": " + std::to_string(skipped) +
                             " строк без даты или часа не отправлено");
      }
    }
    if (!b.End(conn_)) return false;
    if (!Merge(b, serial, r)) return false;
  }
  return true;
}

bool DeviceMirror::SendParams(const std::string& serial, MirrorResult& r) {
  const fs::path path = ParamTablePath(DeviceTableDir(dataDir_, serial), serial);
  std::error_code ec;
  // A missing table sends nothing and leaves the server rows as they are.
  if (!fs::exists(path, ec)) return true;
  DbfTable t;
  const DbfStatus st = t.Open(path.string(), DbfOpenMode::ReadOnly);
  if (!st.ok()) {
    // Kept on the server as it was: an unreadable table replaces nothing.
    r.warnings.push_back(path.filename().string() + ": " + st.text);
    return true;
  }
  Batch b;
  b.target = "param_change";
  // row_no is the 0-based position in the table and the only key, so the server copy follows local
  // order.
  b.keys = {{"row_no", "integer"}};
  b.values = {{"f_1bait", "text"},  {"f_2bait", "text"},     {"f_3", "text"},
              {"f_4", "text"},      {"f_5", "text"},         {"f_6", "text"},
              {"f_7", "text"},      {"change_date", "text"}, {"change_time", "text"},
              {"type", "smallint"}, {"heading", "text"},     {"description", "text"}};
  // Server rows whose row_no the batch lacks, such as those past the last local row, are deleted.
  b.replaceAll = true;
  if (!b.Begin(conn_)) return false;
  static const char* kNames[7] = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};
  bool copyOk = true;
  long long rowNo = 0;
  const DbfStatus rs = t.ForEachRow([&](const DbfRecord& rec) {
    std::array<std::string, 7> f;
    for (int i = 0; i < 7; ++i) f[i] = rec.GetText(kNames[i]);
    bool badTime = false;
    // RowOf gives date, time, type, heading and description; when it returns nothing, all five go
    // as NULL.
    const std::optional<ParamListRow> row = ParamArchiveView::RowOf(f, badTime);
    b.StartRow();
    b.buf += '\t' + std::to_string(rowNo++);
    for (const std::string& v : f) {
      b.buf += '\t';
      PutText(b.buf, v);
    }
    for (int i = 0; i < 5; ++i) {
      b.buf += '\t';
      const std::string v = row ? (*row)[i] : "";
      // The third derived value fills the smallint type column. A leading integer is sent, and
      // anything else becomes NULL.
      if (i == 2) {
        int type = 0;
        const auto res = std::from_chars(v.data(), v.data() + v.size(), type);
        if (res.ec == std::errc() && !v.empty()) {
          b.buf += std::to_string(type);
        } else {
          b.buf += "\\N";
        }
      } else if (v.empty()) {
        b.buf += "\\N";
      } else {
        PutText(b.buf, v);
      }
    }
    if (!b.EndRow(conn_)) {
      copyOk = false;
      return false;
    }
    return true;
  });
  // rowNo equals the rows queued, even when a send failed partway.
  r.rowsSent += rowNo;
  Counted(rowNo);
  if (!copyOk) return false;
  if (!rs.ok()) {
    // A table cut short must not shorten the server's copy.
    r.warnings.push_back(path.filename().string() + ": " + rs.text);
    // Rows already read are still merged; only the delete is dropped.
    b.replaceAll = false;
  }
  return b.End(conn_) && Merge(b, serial, r);
}

bool DeviceMirror::SendClock(const std::string& serial, MirrorResult& r) {
  std::vector<ClockLogRow> rows;
  const ClockLogStatus st = ReadClockLog(DeviceTableDir(dataDir_, serial), serial, rows);
  // A log that reads only partly still sends the rows it gave.
  if (!st.ok) r.warnings.push_back(ClockLogName(serial) + ": " + st.text);
  if (rows.empty()) return true;
  Batch b;
  b.target = "clock_check";
  b.keys = {{"pc_time", "timestamp"}, {"n", "smallint"}};
  b.values = {{"device_time", "timestamp"},
              {"difference_s", "bigint"},
              {"threshold_s", "integer"},
              {"exceeded", "boolean"}};
  if (!b.Begin(conn_)) return false;
  // The log keeps whole seconds: a download may read the clock twice in one.
  std::map<std::string, int> inSecond;
  for (const ClockLogRow& row : rows) {
    const std::string pc = TimestampText(row.reading.pc);
    b.StartRow();
    b.buf += '\t' + pc + '\t' + std::to_string(inSecond[pc]++) + '\t' +
             TimestampText(row.reading.device) + '\t' + std::to_string(row.differenceSeconds) +
             '\t' + std::to_string(row.thresholdSeconds) + '\t' + (row.exceeded ? "t" : "f");
    if (!b.EndRow(conn_)) return false;
  }
  r.rowsSent += static_cast<long long>(rows.size());
  Counted(static_cast<long long>(rows.size()));
  return b.End(conn_) && Merge(b, serial, r);
}

bool DeviceMirror::SendSnapshots(const std::string& serial, MirrorResult& r) {
  const std::vector<SettingsSnapshot> snaps = ListSnapshots(devDir_, serial);
  if (snaps.empty()) return true;
  Batch b;
  b.target = "settings_snapshot";
  b.keys = {{"taken_at", "timestamp"}};
  b.values = {{"image", "bytea"}, {"description", "text"}};
  if (!b.Begin(conn_)) return false;
  static const char* kHex = "0123456789abcdef";
  for (const SettingsSnapshot& s : snaps) {
    SettingsImage image{};
    const DeviceFileStatus st = ReadUsd(s.path, image);
    if (!st.ok()) {
      r.warnings.push_back(s.path.filename().string() + ": " + st.text);
      // An unreadable snapshot is skipped with a warning.
      continue;
    }
    std::string description;
    // One line per item, each ending in a newline that PutText escapes.
    for (const std::string& line : DescribeSettingsImage(image)) description += line + "\n";
    b.StartRow();
    // The backslash is doubled for COPY, which reads it back as \x, the bytea hex prefix. Each
    // byte then becomes two lowercase hex digits, so 0x3A becomes 3a.
    b.buf += '\t' + TimestampText(s.taken) + "\t\\\\x";
    for (uint8_t byte : image) {
      b.buf += kHex[byte >> 4];
      b.buf += kHex[byte & 15];
    }
    b.buf += '\t';
    PutText(b.buf, description);
    if (!b.EndRow(conn_)) return false;
    ++r.rowsSent;
  }
  return b.End(conn_) && Merge(b, serial, r);
}

bool DeviceMirror::Merge(Batch& b, const std::string& serial, MirrorResult& r) {
  // keys lists the target's key columns with serial first. sel selects the same from the temp
  // table, with $1 standing for the serial the temp table does not have.
  std::string keys = "serial", sel = "$1", sets, old, neu;
  for (const Column& c : b.keys) {
    keys += std::string(", ") + c.name;
    sel += std::string(", ") + c.name;
  }
  std::string distinct;
  for (const Column& c : b.keys) distinct += std::string(distinct.empty() ? "" : ", ") + c.name;
  for (const Column& c : b.values) {
    sel += std::string(", ") + c.name;
    sets += std::string(sets.empty() ? "" : ", ") + c.name + " = EXCLUDED." + c.name;
    old += std::string(old.empty() ? "" : ", ") + "t." + c.name;
    neu += std::string(neu.empty() ? "" : ", ") + "EXCLUDED." + c.name;
  }
  // Deletes the device's server rows whose key no batch row has. This also runs for an empty
  // batch, which then removes all of the device's rows.
  if (b.replaceAll) {
    std::string on;
    for (const Column& c : b.keys) {
      on += std::string(on.empty() ? "" : " AND ") + "i." + c.name + " = t." + c.name;
    }
    PgResult del = conn_.Exec("DELETE FROM " + b.target +
                                  " t WHERE t.serial = $1 AND NOT EXISTS "
                                  "(SELECT 1 FROM " +
                                  b.temp + " i WHERE " + on + ")",
                              {serial});
    if (!del.Ok()) return false;
    r.rowsChanged += del.Affected();
  }
  if (b.rows == 0) return true;
  // A table without rows of the device (a first sync) takes plain inserts;
  // no other writer adds any while the device's lock is held.
  PgResult has =
      conn_.Exec("SELECT EXISTS (SELECT 1 FROM " + b.target + " WHERE serial = $1)", {serial});
  if (!has.Ok()) return false;
  // With no server rows for the device no conflict can occur, so ON CONFLICT is left out.
  const bool empty = has.Text(0, 0) == "f";
  // Key order everywhere, so two writers lock rows in the same order; the
  // last of several local rows with one key wins, as it does locally.
  PgResult ins =
      conn_.Exec("INSERT INTO " + b.target + " AS t (" + keys + ", " +
                     [&] {
                       std::string v;
                       for (const Column& c : b.values)
                         v += std::string(v.empty() ? "" : ", ") + c.name;
                       return v;
                     }() +
                     ") SELECT " + sel + " FROM (SELECT DISTINCT ON (" + distinct + ") * FROM " +
                     b.temp + " ORDER BY " + distinct + ", seq DESC) i ORDER BY " + distinct +
                     (empty ? std::string()
                            : " ON CONFLICT (" + keys + ") DO UPDATE SET " + sets + " WHERE (" +
                                  old + ") IS DISTINCT FROM (" + neu + ")"),
                 {serial});
  if (!ins.Ok()) return false;
  r.rowsChanged += ins.Affected();
  return true;
}

bool DeviceMirror::ServerRows(const std::string& serial, DeviceRowCounts& counts) {
  std::string archive;
  // The archive rows of all families add up to one count, joined by " + ".
  for (const FamilyTable& f : Families()) {
    archive += std::string(archive.empty() ? "" : " + ") + "(SELECT count(*) FROM " + f.table +
               " WHERE serial = $1)";
  }
  PgResult res = conn_.Exec("SELECT " + archive +
                                ", (SELECT count(*) FROM param_change WHERE serial = $1), "
                                "(SELECT count(*) FROM clock_check WHERE serial = $1), "
                                "(SELECT count(*) FROM settings_snapshot WHERE serial = $1)",
                            {CanonicalSerial(serial)});
  if (!res.Ok() || res.Rows() != 1) return false;
  counts.archive = res.Int(0, 0);
  counts.params = res.Int(0, 1);
  counts.clock = res.Int(0, 2);
  counts.snapshots = res.Int(0, 3);
  return true;
}

DeviceRowCounts DeviceMirror::LocalRows(const fs::path& dataDir, const fs::path& devDir,
                                        const std::string& serial) {
  DeviceRowCounts c;
  const fs::path dir = DeviceTableDir(dataDir, serial);
  std::error_code ec;
  auto count = [](const fs::path& p) -> long long {
    DbfTable t;
    // A table that does not open counts as 0 rows.
    if (!t.Open(p.string(), DbfOpenMode::ReadOnly).ok()) return 0;
    size_t n = 0;
    t.Count(DbfQuery(), n);
    return static_cast<long long>(n);
  };
  for (int channel = 1; channel <= 4; ++channel) {
    for (ArchivePeriod kind :
         {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
      const fs::path p = ArchiveTablePath(dir, serial, channel, kind);
      if (fs::exists(p, ec)) c.archive += count(p);
    }
  }
  const fs::path params = ParamTablePath(dir, serial);
  if (fs::exists(params, ec)) c.params = count(params);
  std::vector<ClockLogRow> rows;
  // The read status is not checked; the count is of the rows returned.
  ReadClockLog(dir, serial, rows);
  c.clock = static_cast<long long>(rows.size());
  // Snapshots are counted by listing them, without reading. The send skips unreadable ones, so the
  // two counts can differ.
  c.snapshots = static_cast<long long>(ListSnapshots(devDir, serial).size());
  return c;
}

}  // namespace vorn
