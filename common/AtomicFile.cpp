#include "common/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "common/SystemError.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

std::string DirOf(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

namespace {

bool Fail(std::string* error, int err) {
  if (error) *error = SystemErrorText(err);
  errno = err;
  return false;
}

// Puts `from` under the name `to` unless `to` exists; `from` may stay behind.
// link() is atomic; file systems without hard links get a rename that
// refuses to replace, or at last a checked plain rename.
bool LinkNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (::access(to.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool IsLeftover(std::string_view name) {
  if (EndsWith(name, ".tmp") && name.size() > 4) return true;
  // ".tmp" + a process number, as earlier versions named them.
  const size_t at = name.rfind(".tmp");
  if (at != std::string_view::npos && at > 0 && at + 4 < name.size() &&
      name.find_first_not_of("0123456789", at + 4) == std::string_view::npos) {
    return true;
  }
  if (name.size() > 8) {
    std::string lower(name.substr(name.size() - 8));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".dbf.new") return true;
  }
  if (name.size() == 17 && name.substr(0, 11) == "Vorn2a.ini.") return true;
  // A dBase pack: ".~" + table name + "." + six characters.
  return name.size() > 9 && name.substr(0, 2) == ".~" && name[name.size() - 7] == '.';
}

}  // namespace

std::string TempNameOf(const std::string& path) { return path + ".tmp"; }

std::string RenameAside(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string aside = path + ".damaged-" + stamp;
  struct stat st;
  for (int n = 2; ::lstat(aside.c_str(), &st) == 0; ++n) {
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), aside.c_str()) != 0) return {};
  SyncDirectory(DirOf(path));
  return aside;
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!published_ && !unnamed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

bool PendingFile::Open(const std::string& path, int mode) {
  path_ = path;
  temp_ = TempNameOf(path);
  fd_ = ::open(DirOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  unnamed_ = fd_ >= 0;
  if (unnamed_) return true;
  // No unnamed files here: the one temporary name; whatever an earlier
  // crash left under it goes first.
  ::unlink(temp_.c_str());
  fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd_ < 0 && errno == ENOENT) {
    // A folder that exists but takes no new files (/proc, /sys) says "no
    // such file" for the temporary name; the user needs the real reason.
    const std::string dir = DirOf(path);
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = ::access(dir.c_str(), W_OK) != 0 ? errno : EACCES;
    } else {
      errno = ENOENT;
    }
  }
  return fd_ >= 0;
}

bool PendingFile::Publish(Existing existing) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (::fsync(fd_) != 0) return false;
  int err = 0;
  if (unnamed_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (existing == Existing::Keep) {
      // link refuses an existing name: a file made meanwhile survives.
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        err = errno;
      }
    } else {
      ::unlink(temp_.c_str());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
          ::rename(temp_.c_str(), path_.c_str()) != 0) {
        err = errno;
        ::unlink(temp_.c_str());
      }
    }
  } else if (existing == Existing::Keep) {
    if (!LinkNoReplace(temp_, path_)) err = errno;
    ::unlink(temp_.c_str());
  } else if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    err = errno;
  }
  if (err != 0) {
    errno = err;
    return false;
  }
  published_ = true;
  // The new name may not survive a crash: the write has not been made safe.
  return SyncDirectory(DirOf(path_));
}

int PendingFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, Existing existing,
                    std::string* error) {
  PendingFile file;
  if (!file.Open(path) || !WriteAll(file.Fd(), bytes) || !file.Publish(existing)) {
    return Fail(error, errno);
  }
  const int fd = file.Release();
  if (::close(fd) != 0) return Fail(error, errno);
  return true;
}

int RemoveWriteLeftovers(const std::string& dir) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !IsLeftover(it->path().filename().string())) continue;
    if (fs::remove(it->path(), ec)) ++removed;
  }
  return removed;
}

}  // namespace vorn
