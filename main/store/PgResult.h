/*
 * Owns one PGresult and frees it with PQclear on destruction or move-assignment. A move hands over
 * the pointer and leaves the source null, and copies are forbidden, so each result is cleared
 * once. The status and count accessors treat a null result as a fatal error with no rows.
 */
#pragma once
// Owns one libpq result; frees it when it goes.
#include <libpq-fe.h>

#include <string>
#include <utility>

namespace vorn {

class PgResult {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* r) : r_(r) {}
  ~PgResult() { PQclear(r_); }
  PgResult(PgResult&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  PgResult& operator=(PgResult&& o) noexcept {
    if (this != &o) {
      PQclear(r_);
      r_ = std::exchange(o.r_, nullptr);
    }
    return *this;
  }
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  PGresult* get() const { return r_; }
  // A default-built or null result reads as PGRES_FATAL_ERROR, so Ok() is false for it.
  ExecStatusType Status() const { return r_ ? PQresultStatus(r_) : PGRES_FATAL_ERROR; }
  bool Ok() const { return Status() == PGRES_COMMAND_OK || Status() == PGRES_TUPLES_OK; }
  int Rows() const { return r_ ? PQntuples(r_) : 0; }
  bool IsNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  std::string Text(int row, int col) const { return PQgetvalue(r_, row, col); }
  long long Int(int row, int col) const { return std::stoll(PQgetvalue(r_, row, col)); }
  // Rows an INSERT/UPDATE/DELETE touched.
  long long Affected() const {
    const char* n = r_ ? PQcmdTuples(r_) : "";
    // PQcmdTuples gives "" for commands without a row count, which reads as 0. An UPDATE of three
    // rows gives "3", which reads as 3.
    return *n ? std::stoll(n) : 0;
  }
  std::string SqlState() const {
    const char* s = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
  }

 private:
  PGresult* r_ = nullptr;
};

}  // namespace vorn
