#pragma once
// Starting and ending a network monitor program (Tavlo, Tavlo232) for the
// main program. A monitor runs when its bus name has an owner. It is
// started by D-Bus activation, else from the executable beside ours, else
// from "../<program>/<program>" relative to the working directory. Only our
// own monitor is ended: a process of this user running our monitor
// executable, asked with Quit first and sent SIGTERM when it stays.
//
//   MonitorProcess tavlo("org.vorn.Tavlo", "Tavlo");
//   tavlo.Start();          // nothing when it runs already
//   tavlo.Stop();           // at the main program's exit
#include <sys/types.h>
#include <QString>
#include <string>
#include <vector>

namespace vorn {

struct UserProcess {
  pid_t pid = 0;
  std::string exe;  // the executable's path as /proc shows it
};

class MonitorProcess {
 public:
  MonitorProcess(QString service, std::string program);

  // Bounds of the waits for the monitor to appear and to end.
  int startWaitMs = 10000;
  int quitWaitMs = 5000;
  // Executables that count as ours, in the order Start tries them; by
  // default beside the running program, then "../<program>/<program>".
  std::vector<std::string> candidates;

  // A session bus is configured for this process (never autolaunched: a
  // program without one has no monitor to talk to).
  static bool SessionBusConfigured();

  const QString& Service() const { return service_; }
  bool Running() const;
  // Starts the monitor unless it runs; `config` asks it to show its window
  // (no activation then: activation passes no arguments). True when it runs
  // afterwards. Failures are not reported: the binding that follows does.
  bool Start(bool config = false);
  // Ends our own monitor; true when none of ours is left.
  bool Stop();

  // Processes of the current user, from a /proc-like tree.
  static std::vector<UserProcess> ListUserProcesses(const std::string& procRoot = "/proc");
  // Of those, the ones running one of `executables` (compared as canonical
  // paths).
  static std::vector<pid_t> FindOwn(const std::vector<std::string>& executables,
                                    const std::string& procRoot = "/proc");

 private:
  bool WaitForName(int ms) const;
  static bool WaitForExit(pid_t pid, int ms);

  QString service_;
  std::string program_;
};

}  // namespace vorn
