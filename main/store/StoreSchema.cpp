/*
 * Brings the central database's schema up to the newest built-in file. Ensure first reads the
 * server's version outside any transaction and returns at once when it matches. Otherwise it
 * begins a transaction, takes an advisory lock and rereads the version. It then runs each newer
 * file followed by its schema_version row and commits once. Every failure after BEGIN goes through
 * the fail lambda, which rolls back, so no file's changes are committed unless all of them
 * succeed.
 */
#include "main/store/StoreSchema.h"

namespace vorn {
namespace {

// The included list must be in ascending version order: KnownVersion takes the last entry's
// version, and Ensure applies the files in list order.
const std::vector<SchemaFile> kFiles = {
#include "main/store/StoreSchemaFiles.inc"
};

// Distinct from every device lock (those are serials, never negative).
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(-7201)";

std::string Newer(int server) {
  return "Схема центральной базы новее, чем знает эта программа (версия " + std::to_string(server) +
         ", известна " + std::to_string(StoreSchema::KnownVersion()) + "): обновите программу";
}

}  // namespace

const std::vector<SchemaFile>& StoreSchema::Files() { return kFiles; }

// With no files built in, the known version is 0, the same as an empty server.
int StoreSchema::KnownVersion() { return kFiles.empty() ? 0 : kFiles.back().version; }

int StoreSchema::ServerVersion(PgConnection& conn) {
  // to_regclass yields null for a missing table instead of raising an error, so a fresh database
  // reads as version 0 rather than as a failure.
  PgResult has = conn.Exec("SELECT to_regclass('schema_version') IS NOT NULL");
  if (!has.Ok()) return -1;
  if (has.Text(0, 0) != "t") return 0;
  PgResult v = conn.Exec("SELECT coalesce(max(version), 0) FROM schema_version");
  if (!v.Ok()) return -1;
  return static_cast<int>(v.Int(0, 0));
}

SchemaStatus StoreSchema::Ensure(PgConnection& conn) {
  SchemaStatus st;
  bool begun = false;
  auto fail = [&](const std::string& text) {
    if (begun) conn.Run("ROLLBACK");
    st.ok = false;
    st.text = text;
    return st;
  };
  int server = ServerVersion(conn);
  if (server < 0) return fail(conn.LastError());
  st.serverVersion = server;
  if (server > KnownVersion()) return fail(Newer(server));
  if (server == KnownVersion()) {
    st.appliedUpTo = server;
    return st;
  }
  begun = conn.Run("BEGIN");
  // The transaction-level lock is released by COMMIT or ROLLBACK. A second program starting at the
  // same moment waits here until the first one finishes.
  if (!begun || !conn.Run(kSchemaLock)) return fail(conn.LastError());
  // Another program may have applied it while we waited for the lock.
  if (!conn.Run("CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY, "
                "file text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now())")) {
    return fail(conn.LastError());
  }
  // Example: the known version is 5, the first read gave 3, and another program reached 5 while
  // this one waited. This read then gives 5, the loop skips every file, and only the COMMIT runs.
  server = ServerVersion(conn);
  if (server < 0) return fail(conn.LastError());
  if (server > KnownVersion()) return fail(Newer(server));
  for (const SchemaFile& f : kFiles) {
    if (f.version <= server) continue;
    if (!conn.RunScript(f.sql)) return fail(std::string(f.name) + ": " + conn.LastError());
    if (!conn.Run("INSERT INTO schema_version (version, file) VALUES ($1, $2)",
                  {std::to_string(f.version), std::string(f.name)})) {
      return fail(conn.LastError());
    }
  }
  if (!conn.Run("COMMIT")) return fail(conn.LastError());
  st.appliedUpTo = KnownVersion();
  return st;
}

}  // namespace vorn
