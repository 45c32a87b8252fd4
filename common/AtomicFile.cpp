#include "common/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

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

void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool Fail(std::string* error, int err) {
  if (error) *error = std::strerror(err);
  errno = err;
  return false;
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

bool WriteFileWhole(const std::string& path, std::string_view bytes, Existing existing,
                    std::string* error) {
  const std::string dir = DirOf(path);
  const std::string temp = TempNameOf(path);
  bool unnamed = true;
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) {
    // No unnamed files here: the one temporary name, whatever an earlier
    // crash left under it goes first.
    unnamed = false;
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, errno);
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    if (!unnamed) ::unlink(temp.c_str());
    return Fail(error, err);
  }
  int err = 0;
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (existing == Existing::Keep) {
      // link refuses an existing name: a file made meanwhile survives.
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        err = errno;
      }
    } else {
      ::unlink(temp.c_str());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
          ::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
      }
    }
  } else if (existing == Existing::Keep) {
    if (::link(temp.c_str(), path.c_str()) != 0) {
      err = errno;
      // A file system without hard links: a rename, unless the name is taken.
      struct stat st;
      if (err != EEXIST && ::stat(path.c_str(), &st) != 0 &&
          ::rename(temp.c_str(), path.c_str()) == 0) {
        err = 0;
      }
    }
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return Fail(error, err);
  SyncDir(dir);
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
