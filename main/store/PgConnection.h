#pragma once
// One connection to the central PostgreSQL server over libpq's C API.
// Values always travel as bound parameters or COPY data, never inside the
// statement text. Errors are kept as one line of text without the password
// (libpq never puts it into its messages).
#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

#include "main/store/PgResult.h"

namespace vorn {

class PgConnection {
 public:
  PgConnection() = default;
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // `conninfo` is a postgresql:// URL or key=value list. The password comes
  // from ~/.pgpass or PGPASSWORD as libpq finds them.
  bool Connect(const std::string& conninfo);
  bool IsOpen() const { return conn_ != nullptr; }
  void Close();

  // One statement; `params` bound as text ($1, $2 ...; nullopt is NULL).
  PgResult Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
  // Runs `sql` and fails with its error text unless it succeeded.
  bool Run(const std::string& sql, const std::vector<std::optional<std::string>>& params = {});
  // Several statements without parameters (a schema file).
  bool RunScript(const std::string& sql);

  // COPY ... FROM STDIN: begin, send chunks, end. False with LastError() on
  // a failure; the transaction is then aborted.
  bool CopyBegin(const std::string& sql);
  bool CopySend(const std::string& chunk);
  bool CopyEnd();

  // Text of the last failure, one line.
  const std::string& LastError() const { return error_; }
  // SQLSTATE of the last failed statement ("" when none or not known).
  const std::string& LastSqlState() const { return sqlState_; }
  // True when the connection itself is lost (not just a statement refused).
  bool Broken() const;

 private:
  void Fail(const PgResult* r);
  // Ends a COPY left open by a failure, so the next statement can run.
  void AbortCopy();

  PGconn* conn_ = nullptr;
  std::string error_;
  std::string sqlState_;
  bool inCopy_ = false;
};

// libpq's message made one line: newlines to "; ", trailing blanks cut.
std::string OneLine(const std::string& message);

}  // namespace vorn
