/*
 * Exercises FolderLock on real lock files in a temporary folder. A second holder in the same
 * process gets Busy with the first holder's PID. A forked child killed with SIGKILL frees the lock
 * with nothing to clean up. A missing folder reports Failed with ENOENT.
 */
#include "common/FolderLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/TempDir.h"

namespace vorn {
namespace {

TEST(FolderLock, SecondHolderIsToldThePidUntilTheFirstReleases) {
  TempDir dir;
  FolderLock first;
  ASSERT_EQ(first.TryAcquire(dir.path.string()).result, FolderLock::Result::Taken);

  FolderLock second;
  const FolderLock::Attempt busy = second.TryAcquire(dir.path.string());
  EXPECT_EQ(busy.result, FolderLock::Result::Busy);
  // Both holders are in this process, so the PID read back from the file is our own; flock binds
  // to each open, so the second open still conflicts.
  EXPECT_EQ(busy.holderPid, static_cast<long>(::getpid()));
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(FolderLock::FailureText("/x", busy),
            "Папка программы /x занята другим процессом (PID " + std::to_string(::getpid()) + ")");

  first.Release();
  EXPECT_EQ(second.TryAcquire(dir.path.string()).result, FolderLock::Result::Taken);
}

TEST(FolderLock, KilledHolderFreesItAtOnce) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FolderLock lock;
    const bool taken = lock.TryAcquire(dir.path.string()).result == FolderLock::Result::Taken;
    // The pipe byte tells the parent that the child holds the lock (or failed to), so the parent's
    // attempt cannot run before the child's.
    [[maybe_unused]] ssize_t w = ::write(ready[1], taken ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  FolderLock mine;
  const FolderLock::Attempt busy = mine.TryAcquire(dir.path.string());
  EXPECT_EQ(busy.result, FolderLock::Result::Busy);
  EXPECT_EQ(busy.holderPid, static_cast<long>(child));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL leaves the child no chance to release, and waitpid ensures it is gone; the lock is
  // free only because the kernel drops it with the process.
  EXPECT_EQ(mine.TryAcquire(dir.path.string()).result, FolderLock::Result::Taken);
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(FolderLock, MissingFolderIsAFailureWithItsReason) {
  FolderLock lock;
  const FolderLock::Attempt a = lock.TryAcquire("/nonexistent/vorn-folder");
  EXPECT_EQ(a.result, FolderLock::Result::Failed);
  EXPECT_EQ(a.error, ENOENT);
  EXPECT_NE(FolderLock::FailureText("/nonexistent/vorn-folder", a).find("недоступна для записи"),
            std::string::npos);
}

}  // namespace
}  // namespace vorn
