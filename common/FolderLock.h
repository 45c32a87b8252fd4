#pragma once
// One writer per folder: a program that writes a folder (the program
// directory, the monitor's folder) holds an advisory flock on a lock file in
// it for as long as it writes. The kernel drops the lock with the process, so
// a killed holder leaves nothing to clean up. The holder's PID is written
// into the file so that a second writer can say who holds it.
#include <optional>
#include <string>

namespace vorn {

class FolderLock {
 public:
  static constexpr const char* kDefaultName = "vorn.lock";

  enum class Result {
    Taken,   // the lock is ours
    Busy,    // another process (or another holder in this one) has it
    Failed,  // the lock file could not be created or locked (errno in `error`)
  };

  struct Attempt {
    Result result = Result::Failed;
    long holderPid = 0;  // Busy: the PID written by the holder, 0 when unknown
    int error = 0;       // Failed: errno
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries once, never waits.
  Attempt TryAcquire(const std::string& dir, const std::string& fileName = kDefaultName);
  bool Held() const { return fd_ >= 0; }
  void Release();

  // "Папка программы <dir> занята другим процессом (PID n)"; without the
  // PID part when it is unknown.
  static std::string BusyText(const std::string& dir, long holderPid);
  // The user text of any failed attempt (Busy or Failed).
  static std::string FailureText(const std::string& dir, const Attempt& attempt);

 private:
  int fd_ = -1;
};

}  // namespace vorn
