/*
 * Runs a throwaway PostgreSQL cluster by shelling out to the installed initdb, pg_ctl and psql
 * programs. Start picks the newest program folder, makes a random folder under the temporary
 * directory (given to the postgres user when run as root), runs initdb with a short-lived password
 * file, then tries up to three free loopback ports before creating two databases. Every command is
 * wrapped by As and executed by Run, which captures output and sets error_. Stop, also run by the
 * destructor, stops the server and deletes the folder; an empty dir_ means there is nothing left
 * to clean.
 */
#include "testing/PgCluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace vorn {

namespace fs = std::filesystem;

namespace {

// The newest installed server version's programs; "" when none.
std::string FindBin() {
  // Version folders are compared by std::atoi of their names, so "16" beats "14". best holds
  // ".../16/bin", and parent_path().filename() recovers "16" for the next comparison. An iteration
  // error ends the loop, and a missing /usr/lib/postgresql gives "".
  std::error_code ec;
  std::string best;
  for (fs::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path bin = it->path() / "bin";
    if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec) &&
        (best.empty() || std::atoi(it->path().filename().c_str()) >
                             std::atoi(fs::path(best).parent_path().filename().c_str()))) {
      best = bin.string();
    }
  }
  return best;
}

// Binding port 0 lets the kernel pick a free loopback port, which getsockname reads back. The
// socket is closed before the server binds, so another process may take the port first; Start
// retries for that reason. Returns 0 on any failure.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(fd);
  return port;
}

// Single-quotes for the shell; each embedded quote becomes '\'' (close, escaped quote, reopen), so
// it's turns into 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

bool PgCluster::Available() { return !FindBin().empty(); }

std::string PgCluster::MissingText() {
  return "PostgreSQL server programs not installed (/usr/lib/postgresql/*/bin/initdb); "
         "scripts/setup installs the Debian package postgresql";
}

PgCluster::~PgCluster() { Stop(); }

// As root, the command runs as postgres, matching the ownership Start gives the cluster folder.
std::string PgCluster::As(const std::string& command) const {
  if (geteuid() != 0) return command;
  return "runuser -u postgres -- " + command;
}

// error_ is cleared first, so Error() describes only the latest command. The "2>&1" puts the
// program's diagnostics into the captured text. out is filled even when the command fails. A
// non-zero exit status stores the command and its output in error_.
bool PgCluster::Run(const std::string& command, std::string* out) {
  error_.clear();
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    error_ = "cannot run " + command;
    return false;
  }
  std::string text;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  const int status = pclose(p);
  if (out) *out = text;
  if (status != 0) {
    error_ = command + ": " + text;
    return false;
  }
  return true;
}

bool PgCluster::Start() {
  bin_ = FindBin();
  if (bin_.empty()) {
    error_ = MissingText();
    return false;
  }
  // A random_device suffix keeps concurrent test processes from sharing a folder.
  dir_ =
      (fs::temp_directory_path() / ("vorn_pg_" + std::to_string(std::random_device{}()))).string();
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    error_ = "cannot create " + dir_;
    return false;
  }
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("postgres");
    if (!pw) {
      error_ = "no user postgres to run the test cluster as";
      return false;
    }
    if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      error_ = "cannot give " + dir_ + " to postgres";
      return false;
    }
  }
  const std::string pwfile = dir_ + "/pw";
  std::ofstream(pwfile) << Password() << "\n";
  if (geteuid() == 0) {
    if (const passwd* pw = getpwnam("postgres")) {
      if (chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) return false;
    }
  }
  // Trust on the local socket lets Psql connect without a password, while TCP connections need the
  // password from pwfile.
  if (!Run(As(bin_ + "/initdb -D " + Quote(dir_ + "/data") + " -U " + User() +
              " --pwfile=" + Quote(pwfile) +
              " --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 "
              "--no-sync"))) {
    return false;
  }
  // The password file is only needed by initdb and is removed right after it.
  fs::remove(pwfile, ec);
  // Stops at the first successful StartServer (it sets running_). A zero port uses up an attempt
  // without starting anything.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    port_ = FreePort();
    if (port_ == 0) continue;
    StartServer();
  }
  if (!running_) return false;
  // Both databases are created from the "postgres" database, because "vorn" does not exist yet.
  return Psql("CREATE DATABASE vorn", nullptr, "postgres") &&
         Psql("CREATE DATABASE vorn2", nullptr, "postgres");
}

bool PgCluster::StartServer() {
  const std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ +
                           " -c listen_addresses=127.0.0.1 -c fsync=off "
                           "-c full_page_writes=off -c synchronous_commit=off";
  running_ = Run(As(bin_ + "/pg_ctl -D " + Quote(dir_ + "/data") + " -l " + Quote(dir_ + "/log") +
                    " -w -t 30 -o " + Quote(opts) + " start"));
  return running_;
}

bool PgCluster::StopServer() {
  // running_ is cleared before the stop command, so a failed stop is not retried by Stop.
  if (!running_) return true;
  running_ = false;
  return Run(As(bin_ + "/pg_ctl -D " + Quote(dir_ + "/data") + " -w -t 30 -m fast stop"));
}

void PgCluster::Stop() {
  // Running Stop after Stop, or before Start, is a no-op, so the destructor is harmless after an
  // explicit Stop.
  if (dir_.empty()) return;
  StopServer();
  std::error_code ec;
  fs::remove_all(dir_, ec);
  dir_.clear();
}

std::string PgCluster::Url(const std::string& db) const {
  return std::string("postgresql://") + User() + "@127.0.0.1:" + std::to_string(port_) + "/" + db;
}

std::string PgCluster::CreateDatabase() {
  // The static counter is shared by every PgCluster in the process. Combined with the pid, it
  // makes names unique across processes too; for example, pid 4242 on its second call gives
  // "t4242_2".
  static int n = 0;
  const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++n);
  return Psql("CREATE DATABASE " + name, nullptr, "postgres") ? name : std::string();
}

std::string PgCluster::Query(const std::string& db, const std::string& sql) {
  std::string out;
  if (!Psql(sql, &out, db)) return "";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool PgCluster::Psql(const std::string& sql, std::string* out, const std::string& db) {
  // -X skips psqlrc. ON_ERROR_STOP makes an SQL error end psql with a non-zero status, which Run
  // reports as a failure. A directory passed to -h selects the Unix socket, which the cluster
  // trusts.
  return Run(As(bin_ + "/psql -X -q -v ON_ERROR_STOP=1 -At -h " + Quote(dir_) + " -p " +
                std::to_string(port_) + " -U " + User() + " -d " + Quote(db) + " -c " + Quote(sql)),
             out);
}

}  // namespace vorn
