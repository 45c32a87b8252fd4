// A broken disk for tests, loaded with LD_PRELOAD: the Nth write-side call
// on a file (write, pwrite, fsync, fdatasync, rename, link, linkat,
// renameat2, ftruncate of a file under VORN_FAIL_UNDER) fails with the chosen
// error. Calls on terminals, pipes and sockets (the serial line, the
// console) are neither counted nor failed.
//
//   VORN_FAIL_CALL=N        the call to fail (1-based); 0 or unset: none
//   VORN_FAIL_ERRNO=ENOSPC  or EIO, EROFS, EDQUOT (default ENOSPC)
//   VORN_FAIL_UNDER=/dir    only paths and files below this folder
//   VORN_FAIL_LOG=FILE      appends "failed N CALL PATH" when a call is
//                           failed and "calls N" at the process's end
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::atomic<long> calls{0};

long Target() {
  static const long n = [] {
    const char* v = std::getenv("VORN_FAIL_CALL");
    return v ? std::atol(v) : 0L;
  }();
  return n;
}

int Errno() {
  static const int e = [] {
    const char* v = std::getenv("VORN_FAIL_ERRNO");
    if (!v || !std::strcmp(v, "ENOSPC")) return ENOSPC;
    if (!std::strcmp(v, "EIO")) return EIO;
    if (!std::strcmp(v, "EROFS")) return EROFS;
    if (!std::strcmp(v, "EDQUOT")) return EDQUOT;
    return ENOSPC;
  }();
  return e;
}

const char* Under() {
  static const char* u = std::getenv("VORN_FAIL_UNDER");
  return u;
}

void Log(const std::string& line) {
  const char* path = std::getenv("VORN_FAIL_LOG");
  if (!path) return;
  // Written with the real calls: the log must never count itself.
  using OpenFn = int (*)(const char*, int, ...);
  using WriteFn = ssize_t (*)(int, const void*, size_t);
  static auto realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  static auto realWrite = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  const int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  (void)realWrite(fd, text.data(), text.size());
  ::close(fd);
}

bool PathCounts(const char* path) {
  if (!path) return false;
  // The folder lock's PID is a courtesy for a second writer's message, not
  // data: a failed write of it loses nothing.
  const std::string_view name(path);
  if (name.size() >= 10 && name.substr(name.size() - 10) == "/vorn.lock") return false;
  const char* under = Under();
  if (!under || !*under) return true;
  char resolved[PATH_MAX];
  std::string p = path;
  if (p[0] != '/' && ::getcwd(resolved, sizeof resolved)) p = std::string(resolved) + "/" + p;
  return p.rfind(under, 0) == 0;
}

// Files and folders only: the serial line and the console go through.
bool FdCounts(int fd, std::string* name) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return Under() == nullptr;
  target[n] = '\0';
  *name = target;
  return PathCounts(target);
}

// True when this call is the one to fail (errno is then set).
bool FailNow(const char* what, const std::string& name) {
  const long n = ++calls;
  if (n != Target()) return false;
  Log("failed " + std::to_string(n) + " " + what + " " + name);
  errno = Errno();
  return true;
}

bool FdCall(const char* what, int fd) {
  std::string name;
  return FdCounts(fd, &name) && FailNow(what, name);
}

bool PathCall(const char* what, const char* path) {
  return PathCounts(path) && FailNow(what, path);
}

template <typename Fn>
Fn Real(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

struct Report {
  ~Report() {
    if (std::getenv("VORN_FAIL_LOG")) Log("calls " + std::to_string(calls.load()));
  }
} report;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (FdCall("write", fd)) return -1;
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (FdCall("pwrite", fd)) return -1;
  return real(fd, buf, n, off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (FdCall("pwrite", fd)) return -1;
  return real(fd, buf, n, off);
}

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (FdCall("fsync", fd)) return -1;
  return real(fd);
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  if (FdCall("fdatasync", fd)) return -1;
  return real(fd);
}

int ftruncate(int fd, off_t len) {
  static auto real = Real<int (*)(int, off_t)>("ftruncate");
  if (FdCall("ftruncate", fd)) return -1;
  return real(fd, len);
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  if (PathCall("rename", to)) return -1;
  return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  if (PathCall("renameat2", to)) return -1;
  return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("link");
  if (PathCall("link", to)) return -1;
  return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (PathCall("linkat", to)) return -1;
  return real(fromDir, from, toDir, to, flags);
}

}  // extern "C"
