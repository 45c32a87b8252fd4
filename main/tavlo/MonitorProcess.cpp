/*
 * Starts and stops a companion program known by a D-Bus session name and an executable name. Start
 * tries D-Bus activation for a plain start, then launches the first usable executable candidate
 * (beside this binary, then a relative sibling path), and polls until the name appears. Stop asks
 * the name's owner to quit when it runs as this user under the same file name, and sends SIGTERM
 * if it stays. It then ends any remaining processes running a candidate executable. Processes are
 * found by reading a /proc tree whose root callers may pass.
 */
#include "main/tavlo/MonitorProcess.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Poll interval of the wait loops: a wait of ms milliseconds checks about ms/100 + 1 times, so 300
// ms means checks at 0, 100, 200 and a final one.
constexpr int kStepMs = 100;

std::string Canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  // Empty means the path could not be resolved. FindOwn never matches it, because it skips empty
  // process paths first.
  return ec ? std::string() : p.string();
}

// The real uid of a /proc/<pid>/status, or -1.
long StatusUid(const fs::path& status) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      try {
        // The Uid line lists real, effective, saved and filesystem uids; stol skips the leading
        // blank, reads the first number and stops at the next tab.
        return std::stol(line.substr(4));
      } catch (...) {
        return -1;
      }
    }
  }
  return -1;
}

// Signal 0 only tests whether the process exists; EPERM means it exists under another user, so it
// still counts as alive.
bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool SameNameNoCase(const std::string& path, const std::string& program) {
  const std::string name = fs::path(path).filename().string();
  if (name.size() != program.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(program[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

MonitorProcess::MonitorProcess(QString service, std::string program)
    : service_(std::move(service)), program_(std::move(program)) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back((self.parent_path() / program_).string());
  // This relative candidate is resolved against the current working directory when it is used.
  candidates.push_back("../" + program_ + "/" + program_);
}

bool MonitorProcess::SessionBusConfigured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Without a bus address, or a socket at $XDG_RUNTIME_DIR/bus, Running and Start return false
  // before asking Qt for the session bus.
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime && fs::exists(std::string(runtime) + "/bus", ec);
}

bool MonitorProcess::Running() const {
  if (!SessionBusConfigured()) return false;
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  return bus && bus->isServiceRegistered(service_).value();
}

bool MonitorProcess::WaitForName(int ms) const {
  for (int waited = 0; waited < ms; waited += kStepMs) {
    if (Running()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
  }
  return Running();
}

bool MonitorProcess::Start(bool config) {
  if (!SessionBusConfigured()) return false;
  if (Running()) return true;
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  // Activation is tried only without --config, since startService passes no arguments; it counts
  // only when the name is registered afterwards.
  if (!config && bus && bus->startService(service_).isValid() && Running()) return true;
  for (const std::string& exe : candidates) {
    // Missing, non-executable or directory candidates are skipped. The first one that launches
    // decides the result through WaitForName, and later candidates are not tried.
    if (::access(exe.c_str(), X_OK) != 0 || fs::is_directory(exe)) continue;
    QStringList args;
    if (config) args << "--config";
    if (QProcess::startDetached(QString::fromStdString(exe), args)) return WaitForName(startWaitMs);
  }
  return false;
}

bool MonitorProcess::Stop() {
  std::vector<std::string> ours;
  for (const std::string& c : candidates) {
    const std::string p = Canonical(c);
    if (!p.empty()) ours.push_back(p);
  }
  bool ok = true;
  // The owner of the name: asked to quit when it is ours, by user and by
  // program name (installed copies live elsewhere than our candidates).
  QDBusConnection session =
      SessionBusConfigured() ? QDBusConnection::sessionBus() : QDBusConnection("vorn-no-bus");
  QDBusConnectionInterface* bus = session.isConnected() ? session.interface() : nullptr;
  if (bus && bus->isServiceRegistered(service_).value()) {
    const pid_t pid = static_cast<pid_t>(bus->servicePid(service_).value());
    bool own = false;
    for (const UserProcess& p : ListUserProcesses()) {
      // The pid is matched by file name, ignoring case, not by path, so an installed copy is also
      // asked to quit. A pid missing from this user's list leaves own false.
      if (p.pid == pid) own = SameNameNoCase(p.exe, program_);
    }
    if (own) {
      QDBusMessage quit =
          QDBusMessage::createMethodCall(service_, "/DirectIO", "org.vorn.Tavlo.Control", "Quit");
      // The call waits up to quitWaitMs for a reply. The process then gets that time again to exit
      // before SIGTERM, and once more after it.
      session.call(quit, QDBus::Block, quitWaitMs);
      if (!WaitForExit(pid, quitWaitMs)) {
        ::kill(pid, SIGTERM);
        ok = WaitForExit(pid, quitWaitMs) && ok;
      }
    }
  }
  // Our executable running without the name (a start that never got on
  // the bus) is ended too; nobody else's.
  for (pid_t pid : FindOwn(ours)) {
    ::kill(pid, SIGTERM);
    // A process that outlives SIGTERM makes Stop return false but is left running.
    ok = WaitForExit(pid, quitWaitMs) && ok;
  }
  return ok;
}

bool MonitorProcess::WaitForExit(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += kStepMs) {
    if (!Alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
  }
  return !Alive(pid);
}

std::vector<UserProcess> MonitorProcess::ListUserProcesses(const std::string& procRoot) {
  std::vector<UserProcess> out;
  const long uid = static_cast<long>(::getuid());
  std::error_code ec;
  for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only all-digit names of at most nine characters count as process directories, which also
    // keeps stol within range.
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    // Other users' processes, and those whose status cannot be read (-1), are left out.
    if (StatusUid(it->path() / "status") != uid) continue;
    std::error_code lec;
    const fs::path exe = fs::read_symlink(it->path() / "exe", lec);
    // Processes whose exe link cannot be read are skipped.
    if (lec) continue;
    out.push_back({static_cast<pid_t>(std::stol(name)), exe.string()});
  }
  return out;
}

std::vector<pid_t> MonitorProcess::FindOwn(const std::vector<std::string>& executables,
                                           const std::string& procRoot) {
  std::vector<pid_t> out;
  for (const UserProcess& p : ListUserProcesses(procRoot)) {
    const std::string exe = Canonical(p.exe);
    if (exe.empty()) continue;  // deleted or unreadable: not provably ours
    for (const std::string& e : executables) {
      // Both sides are canonical, so symlinked and relative candidates still match. The current
      // process is excluded, so a program that is itself a candidate never signals itself.
      if (Canonical(e) == exe && p.pid != ::getpid()) out.push_back(p.pid);
    }
  }
  return out;
}

}  // namespace vorn
