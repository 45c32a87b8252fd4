/*
 * Builds a file under a unique name among the temporary files and publishes it elsewhere. Create
 * reserves the name, the caller's library writes to Path(), PublishAs copies the bytes whole to
 * the target, and the destructor deletes the scratch file.
 */
#include "common/ScratchFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/AtomicFile.h"
#include "common/SystemError.h"

namespace vorn {

ScratchFile::~ScratchFile() {
  if (!path_.empty()) std::remove(path_.c_str());
}

bool ScratchFile::Create(const std::string& stem) {
  std::error_code ec;
  std::string name = (std::filesystem::temp_directory_path(ec) / (stem + "-XXXXXX")).string();
  // When the temporary folder can't be found, /tmp is used.
  if (ec) name = "/tmp/" + stem + "-XXXXXX";
  // mkstemp replaces the six X's in `name` in place and creates the file, so the name is unique.
  const int fd = mkstemp(name.data());
  if (fd < 0) return false;
  // Only the path is kept; the writer opens the file itself.
  close(fd);
  path_ = name;
  return true;
}

bool ScratchFile::PublishAs(const std::string& target, std::string* why) const {
  // errno is cleared so that a failure without a system reason is reported as EIO.
  errno = 0;
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file counts as a failed build, and the target is left alone.
  if (!in.is_open() || in.bad() || bytes.empty()) {
    if (why) *why = SystemErrorText(errno ? errno : EIO);
    return false;
  }
  return WriteFileWhole(target, bytes, Existing::Replace, why);
}

}  // namespace vorn
