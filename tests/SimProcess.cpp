/*
 * Runs the simulator and other programs as child processes for end-to-end tests. Start and
 * StartTcp make a private temporary folder, then Launch forks the simulator with stdout on a pipe
 * and stderr in a file there, and waits for its first stdout line; Stop sends SIGTERM, reaps the
 * child with a time limit and loads the stderr file, and the destructor stops the child and
 * removes the folder's files. Reap serves both Stop and RunProgram, which collects a program's
 * stdout and stderr through two pipes until it ends or its time runs out.
 */
#include "tests/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vorn::e2e {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The pointers point into `args`, so `args` must outlive the vector; the trailing null ends the
// list as execv requires.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// Waits for a child, killing it when it has not ended within limitMs.
int Reap(pid_t pid, int limitMs, rusage* usage) {
  int status = 0;
  // Polls with WNOHANG every 10 ms; after the deadline the child is killed and waited for without
  // limit, and -1 stands for a kill, a signal death or a wait failure.
  const int64_t deadline = NowMs() + limitMs;
  for (;;) {
    const pid_t r = wait4(pid, &status, WNOHANG, usage);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return -1;
    if (NowMs() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, usage);
      return -1;
    }
    poll(nullptr, 0, 10);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string SimProcess::Binary() { return VORN2SIM_PATH; }

SimProcess::~SimProcess() {
  Stop();
  if (!dir_.empty()) {
    unlink((dir_ + "/stderr.txt").c_str());
    if (link_.rfind("tcp://", 0) != 0) unlink(link_.c_str());
    rmdir(dir_.c_str());
  }
}

bool SimProcess::Start(const std::vector<std::string>& args) {
  char tmpl[] = "/tmp/vorn-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  dir_ = tmpl;
  // The simulator creates the pseudo-terminal link at this path, which a host then opens as its
  // port.
  link_ = dir_ + "/line";
  return Launch({"--pty", link_}, args);
}

bool SimProcess::StartTcp(const std::vector<std::string>& args, int port) {
  char tmpl[] = "/tmp/vorn-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return false;
  }
  dir_ = tmpl;
  if (!Launch({"--tcp", std::to_string(port)}, args)) return false;
  const size_t at = startLine_.find("tcp://");
  if (at == std::string::npos) {
    error_ = "no TCP address in the start line: " + startLine_;
    Stop();
    return false;
  }
  const size_t end = startLine_.find(';', at);
  link_ = startLine_.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return true;
}

bool SimProcess::Launch(const std::vector<std::string>& where,
                        const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  // Stderr goes to a file rather than a pipe, so the simulator can log freely while nobody reads
  // and Stop can load it afterwards.
  const int errFile =
      open((dir_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> all = {Binary()};
  all.insert(all.end(), where.begin(), where.end());
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    // dup2 leaves the new descriptors 1 and 2 without close-on-exec, so only they survive execv;
    // the pipe's and file's own descriptors close.
    dup2(out[1], 1);
    dup2(errFile, 2);
    auto argv = Argv(all);
    execv(argv[0], argv.data());
    // Status 127 tells an exec failure apart in the exit status; _exit skips the parent's copied
    // atexit handlers and stdio buffers.
    _exit(127);
  }
  // The parent must close its write end, or a read would never see end-of-file when the child dies
  // before writing.
  close(out[1]);
  close(errFile);
  if (pid < 0) {
    close(out[0]);
    error_ = "fork failed";
    return false;
  }
  pid_ = pid;
  outFd_ = out[0];
  // Reads until the first newline within 10 s; bytes after it are dropped, and an early
  // end-of-file means the child exited.
  std::string line;
  const int64_t deadline = NowMs() + 10000;
  while (line.find('\n') == std::string::npos) {
    const int64_t left = deadline - NowMs();
    pollfd p{outFd_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      error_ = "no start line from vorn2sim within 10 s";
      Stop();
      return false;
    }
    char buf[512];
    const ssize_t n = read(outFd_, buf, sizeof buf);
    if (n <= 0) {
      Stop();
      error_ = "vorn2sim ended before it listened: " + stderr_;
      return false;
    }
    line.append(buf, static_cast<size_t>(n));
  }
  startLine_ = line.substr(0, line.find('\n'));
  return true;
}

// Returns -1 without doing anything when no child runs, so calling it twice, or from the
// destructor after a test's own call, is harmless.
int SimProcess::Stop() {
  if (pid_ < 0) return -1;
  kill(pid_, SIGTERM);
  const int status = Reap(pid_, 5000, &usage_);
  pid_ = -1;
  if (outFd_ >= 0) close(outFd_);
  outFd_ = -1;
  // Read only after the child was reaped, so the file holds everything it wrote.
  std::ifstream f(dir_ + "/stderr.txt");
  std::stringstream ss;
  ss << f.rdbuf();
  stderr_ = ss.str();
  return status;
}

// Both pipes are drained in one poll loop, so a child filling one of them cannot block while the
// other is read.
int RunProgram(const std::vector<std::string>& args, std::string* out, std::string* err,
               int timeoutMs) {
  if (out) out->clear();
  if (err) err->clear();
  int o[2], e[2];
  if (pipe2(o, O_CLOEXEC) != 0) return -1;
  if (pipe2(e, O_CLOEXEC) != 0) {
    close(o[0]);
    close(o[1]);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    auto argv = Argv(args);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(o[1]);
  close(e[1]);
  if (pid < 0) {
    close(o[0]);
    close(e[0]);
    return -1;
  }
  std::string* sinks[2] = {out, err};
  int fds[2] = {o[0], e[0]};
  const int64_t deadline = NowMs() + timeoutMs;
  int open = 2;
  while (open > 0) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] >= 0) {
        which[n] = i;
        p[n++] = {fds[i], POLLIN, 0};
      }
    }
    // A timeout or an interrupted poll goes back to the deadline check at the top of the loop.
    if (poll(p, static_cast<nfds_t>(n), static_cast<int>(left)) <= 0) continue;
    for (int k = 0; k < n; ++k) {
      if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int i = which[k];
      char buf[4096];
      const ssize_t r = read(fds[i], buf, sizeof buf);
      if (r > 0) {
        if (sinks[i]) sinks[i]->append(buf, static_cast<size_t>(r));
      } else {
        close(fds[i]);
        fds[i] = -1;
        --open;
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  rusage usage;
  // When the deadline left a stream open, the limit of 0 kills the child after its first
  // unfinished wait check; otherwise a child that closed its output still gets the full timeout to
  // exit.
  return Reap(pid, open > 0 ? 0 : timeoutMs, &usage);
}

}  // namespace vorn::e2e
