#pragma once
// Files written whole: the new content is complete on disk before it takes
// the file's name, so a reader or a crash sees the old file or the new one,
// never a part. The content is created unnamed (O_TMPFILE) where the file
// system allows; otherwise under the one temporary name TempNameOf(path),
// which the next write and the program start remove. Nothing throws.
#include <string>
#include <string_view>

namespace vorn {

enum class Existing {
  Replace,  // an existing file is replaced
  Keep,     // an existing file stays; the write then fails with EEXIST
};

// The new content of one file while it is written: unnamed (or under the
// temporary name) until Publish gives it the file's name. An unpublished
// file disappears with this object.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Read-write, empty; false with errno set.
  bool Open(const std::string& path, int mode = 0644);
  int Fd() const { return fd_; }
  // Flushes it to the disk and gives it the file's name; false with errno
  // set (EEXIST when `existing` is Keep and the name is taken).
  bool Publish(Existing existing);
  // The descriptor belongs to the caller from here (-1 when none).
  int Release();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool unnamed_ = false;
  bool published_ = false;
};

// False with errno's text in *error (and errno set) on failure.
bool WriteFileWhole(const std::string& path, std::string_view bytes, Existing existing,
                    std::string* error = nullptr);

// Renames a damaged file to "NAME.damaged-YYYYMMDD-HHMMSS" (local time, a
// number added when that is taken), so that it is kept but out of the way.
// Returns the new path; empty (errno set) when the rename failed.
std::string RenameAside(const std::string& path);

// Makes the names in `dir` durable (fsync of the folder); false with errno
// set when they may not be on the disk.
bool SyncDirectory(const std::string& dir);

// The temporary name of `path` when the file system has no unnamed files.
std::string TempNameOf(const std::string& path);

// Removes what interrupted writes of this program left in `dir`: names
// ending ".tmp", ".tmp" + a process number, ".new" after ".dbf" (any case),
// "Vorn2a.ini." + six characters, and ".~NAME.XXXXXX" of a dBase pack.
// Returns how many were removed.
int RemoveWriteLeftovers(const std::string& dir);

}  // namespace vorn
