#include "common/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn {

FolderLock::~FolderLock() { Release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  // Closing drops the flock; the file stays so that its inode is shared
  // with the next holder (unlinking it could let two holders lock two files).
  ::close(fd_);
  fd_ = -1;
}

namespace {

long ReadPid(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(buf, &end, 10);
  return pid > 0 ? pid : 0;
}

}  // namespace

FolderLock::Attempt FolderLock::TryAcquire(const std::string& dir, const std::string& fileName) {
  Release();
  Attempt a;
  const std::string path = dir + "/" + fileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    a.error = errno;
    return a;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      a.result = Result::Busy;
      a.holderPid = ReadPid(fd);
    } else {
      a.error = err;
    }
    ::close(fd);
    return a;
  }
  const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  // The PID is only a courtesy for the message; a failed write keeps the lock.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  fd_ = fd;
  a.result = Result::Taken;
  return a;
}

std::string FolderLock::BusyText(const std::string& dir, long holderPid) {
  std::string text = "Папка программы " + dir + " занята другим процессом";
  if (holderPid > 0) text += " (PID " + std::to_string(holderPid) + ")";
  return text;
}

std::string FolderLock::FailureText(const std::string& dir, const Attempt& attempt) {
  if (attempt.result == Result::Busy) return BusyText(dir, attempt.holderPid);
  return "Папка программы " + dir + " недоступна для записи: " + std::strerror(attempt.error);
}

}  // namespace vorn
