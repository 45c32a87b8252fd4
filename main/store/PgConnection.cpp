/*
 * Wraps one libpq connection: Connect opens it and silences server notices, Exec, Run and
 * RunScript send statements, and CopyBegin, CopySend and CopyEnd stream COPY data. Each failure
 * path stores a one-line text made by OneLine, and Fail also keeps the SQLSTATE of the failing
 * result. The inCopy_ flag marks a COPY that was begun but not ended. Any later statement first
 * abandons that COPY with AbortCopy, so the connection can take commands again.
 */
#include "main/store/PgConnection.h"

namespace vorn {

// Example: "ERROR:  x\nDETAIL: y\n" becomes "ERROR:  x; DETAIL: y; " and the trailing "; " is then
// cut, giving "ERROR:  x; DETAIL: y". Carriage returns are dropped, so CRLF text ends up the same
// as LF text.
std::string OneLine(const std::string& message) {
  std::string out;
  for (char c : message) {
    if (c == '\n') {
      out += "; ";
    } else if (c != '\r') {
      out += c;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == ';')) out.pop_back();
  return out;
}

PgConnection::~PgConnection() { Close(); }

void PgConnection::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

bool PgConnection::Connect(const std::string& conninfo) {
  // Closing first means a repeated Connect drops the old connection. Clearing both error fields
  // keeps a stale failure from showing after a successful reconnect.
  Close();
  error_.clear();
  sqlState_.clear();
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (!c) {
    error_ = "out of memory";
    return false;
  }
  if (PQstatus(c) != CONNECTION_OK) {
    error_ = OneLine(PQerrorMessage(c));
    // A failed PGconn still has to be freed. conn_ stays null, so IsOpen and Broken report no
    // connection.
    PQfinish(c);
    return false;
  }
  conn_ = c;
  // The server's notices ("already exists, skipping") are for people at a
  // psql prompt, not for a download's console.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // Our texts are UTF-8; the server converts for clients that want another.
  PQsetClientEncoding(conn_, "UTF8");
  return true;
}

bool PgConnection::Broken() const { return !conn_ || PQstatus(conn_) != CONNECTION_OK; }

void PgConnection::Fail(const PgResult* r) {
  // Prefers the result's own message. When there is no result, or its message is empty, it falls
  // back to the connection's message, and to "no connection" when there is none. The SQLSTATE
  // comes only from the result.
  const char* m = r && r->get() ? PQresultErrorMessage(r->get()) : "";
  error_ = OneLine(*m ? m : (conn_ ? PQerrorMessage(conn_) : "no connection"));
  sqlState_ = r ? r->SqlState() : "";
}

void PgConnection::AbortCopy() {
  inCopy_ = false;
  if (!conn_) return;
  // Ending with an error message makes the server abort the COPY. Draining every pending result
  // returns the connection to idle, so the next statement is accepted.
  PQputCopyEnd(conn_, "abandoned");
  while (PGresult* raw = PQgetResult(conn_)) PQclear(raw);
}

PgResult PgConnection::Exec(const std::string& sql,
                            const std::vector<std::optional<std::string>>& params) {
  if (!conn_) {
    error_ = "no connection";
    return PgResult();
  }
  if (inCopy_) AbortCopy();
  std::vector<const char*> values;
  values.reserve(params.size());
  // A null pointer is how PQexecParams receives SQL NULL. Null types let the server infer each
  // parameter's type, and format 0 means text results.
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PgResult r(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0));
  if (!r.Ok()) Fail(&r);
  return r;
}

bool PgConnection::Run(const std::string& sql,
                       const std::vector<std::optional<std::string>>& params) {
  return Exec(sql, params).Ok();
}

bool PgConnection::RunScript(const std::string& sql) {
  if (!conn_) {
    error_ = "no connection";
    return false;
  }
  if (inCopy_) AbortCopy();
  // PQexec, unlike PQexecParams, accepts several semicolon-separated statements, which is why a
  // script takes no parameters.
  PgResult r(PQexec(conn_, sql.c_str()));
  if (!r.Ok()) {
    Fail(&r);
    return false;
  }
  return true;
}

bool PgConnection::CopyBegin(const std::string& sql) {
  if (!conn_) {
    error_ = "no connection";
    return false;
  }
  if (inCopy_) AbortCopy();
  PgResult r(PQexec(conn_, sql.c_str()));
  // Only PGRES_COPY_IN counts as begun. Any other status, including an ordinary command success,
  // is reported through Fail.
  if (r.Status() != PGRES_COPY_IN) {
    Fail(&r);
    return false;
  }
  inCopy_ = true;
  return true;
}

bool PgConnection::CopySend(const std::string& chunk) {
  if (chunk.empty()) return true;
  // PQputCopyData returns 1 when the data was queued; any other value is a failure.
  if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) {
    error_ = OneLine(PQerrorMessage(conn_));
    return false;
  }
  return true;
}

bool PgConnection::CopyEnd() {
  // Cleared first, so a COPY whose end failed is not abandoned a second time by the next
  // statement.
  inCopy_ = false;
  if (PQputCopyEnd(conn_, nullptr) != 1) {
    error_ = OneLine(PQerrorMessage(conn_));
    return false;
  }
  bool ok = true;
  // The COPY's own result, then nothing.
  while (PGresult* raw = PQgetResult(conn_)) {
    PgResult r(raw);
    if (!r.Ok()) {
      Fail(&r);
      ok = false;
    }
  }
  return ok;
}

}  // namespace vorn
