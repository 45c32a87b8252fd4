#pragma once
// A private PostgreSQL cluster for tests: initdb in a temporary folder and a
// server on a free port of 127.0.0.1, stopped and removed at the end. Run
// by root (as CI does) the cluster belongs to the "postgres" user and its
// programs run through runuser. Connections over TCP need the password
// Password() (scram-sha-256); the local socket in the folder trusts.
//
//   PgCluster pg;
//   if (!PgCluster::Available()) GTEST_SKIP() << PgCluster::MissingText();
//   ASSERT_TRUE(pg.Start()) << pg.Error();
//   setenv("PGPASSWORD", PgCluster::Password(), 1);
//   conn.Connect(pg.Url("vorn"));
#include <string>

namespace vorn {

class PgCluster {
 public:
  PgCluster() = default;
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // Debian's server programs (/usr/lib/postgresql/<version>/bin) are there.
  static bool Available();
  static std::string MissingText();
  static const char* Password() { return "vorn-test-secret"; }
  static const char* User() { return "vorn"; }

  // initdb (a superuser User() with Password()), databases "vorn" and
  // "vorn2", then the server. False with Error() set.
  bool Start();
  // The server only, the cluster stays (a server that goes down and back).
  bool StopServer();
  bool StartServer();
  void Stop();  // server down and folder removed

  int Port() const { return port_; }
  // "postgresql://vorn@127.0.0.1:PORT/<db>" (no password in it).
  std::string Url(const std::string& db = "vorn") const;
  // Runs psql on `db` as User() through the local socket; the output of
  // "-At" (unaligned, tuples only). False with Error() on a failure.
  bool Psql(const std::string& sql, std::string* out = nullptr, const std::string& db = "vorn");
  // A new empty database with a name no other test uses; "" on a failure.
  std::string CreateDatabase();
  // Psql's output without the final line end ("" on a failure, see Error()).
  std::string Query(const std::string& db, const std::string& sql);
  const std::string& Error() const { return error_; }
  const std::string& Directory() const { return dir_; }

 private:
  bool Run(const std::string& command, std::string* out = nullptr);
  std::string As(const std::string& command) const;

  std::string bin_;
  std::string dir_;
  int port_ = 0;
  bool running_ = false;
  std::string error_;
};

}  // namespace vorn
