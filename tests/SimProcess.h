#pragma once
// A vorn2sim process on a pseudo-terminal in a private temporary directory,
// for end-to-end tests and benchmarks. The link path is what a host opens.
//
//   SimProcess sim;
//   ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", "15.03.2026 12:20:00"}))
//       << sim.Error();
//   DirectPortSettings s; s.PortName = sim.Link();
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vorn::e2e {

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Runs the simulator with `args` and --pty <dir>/line, and waits (at most
  // 10 s) for its start line. False with Error() set when it did not start.
  bool Start(const std::vector<std::string>& args);
  // The same on a free TCP port of 127.0.0.1 (or on `port` when given, e.g.
  // a server that comes back where it was); Link() is then
  // "tcp://127.0.0.1:PORT".
  bool StartTcp(const std::vector<std::string>& args, int port = 0);
  // Ends it with SIGTERM and waits; returns its exit status (-1 when it was
  // not running). Stderr() and Usage() are then available.
  int Stop();

  const std::string& Link() const { return link_; }
  const std::string& StartLine() const { return startLine_; }
  const std::string& Error() const { return error_; }
  const std::string& Stderr() const { return stderr_; }
  // CPU time of the finished process.
  const rusage& Usage() const { return usage_; }
  const std::string& Directory() const { return dir_; }

  // The built simulator.
  static std::string Binary();

 private:
  bool Launch(const std::vector<std::string>& where, const std::vector<std::string>& args);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string dir_;
  std::string link_;
  std::string startLine_;
  std::string error_;
  std::string stderr_;
  rusage usage_{};
};

// Runs a program to its end (at most timeoutMs), collecting stdout and
// stderr (what they held before is dropped); returns the exit status, or -1 when it could not run
// or was killed after the timeout.
int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err,
               int timeoutMs = 30000);

}  // namespace vorn::e2e
