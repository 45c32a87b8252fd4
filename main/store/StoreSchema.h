#pragma once
// The central database's schema: the SQL files of main/store/sql, built into
// the program (so a program can never meet its own schema files missing or
// from another version), applied in order inside one transaction and noted
// in "schema_version". A server whose schema is newer than this program knows
// is refused, never written.
#include <string>
#include <vector>

#include "main/store/PgConnection.h"

namespace vorn {

struct SchemaFile {
  int version;
  const char* name;
  const char* sql;
};

struct SchemaStatus {
  bool ok = true;
  int serverVersion = 0;  // before applying
  int appliedUpTo = 0;
  std::string text;  // user text when not ok
};

class StoreSchema {
 public:
  static const std::vector<SchemaFile>& Files();
  static int KnownVersion();
  // Applies what the server lacks. Several programs may start on an empty
  // database at once: an advisory lock lets one of them create it.
  static SchemaStatus Ensure(PgConnection& conn);
  // The server's version; 0 when it has no schema yet, -1 on a failure.
  static int ServerVersion(PgConnection& conn);
};

}  // namespace vorn
