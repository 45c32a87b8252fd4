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

// False with errno's text in *error (and errno set) on failure.
bool WriteFileWhole(const std::string& path, std::string_view bytes, Existing existing,
                    std::string* error = nullptr);

// The temporary name of `path` when the file system has no unnamed files.
std::string TempNameOf(const std::string& path);

// Removes what interrupted writes of this program left in `dir`: names
// ending ".tmp", ".tmp" + a process number, ".new" after ".dbf" (any case),
// "Vorn2a.ini." + six characters, and ".~NAME.XXXXXX" of a dBase pack.
// Returns how many were removed.
int RemoveWriteLeftovers(const std::string& dir);

}  // namespace vorn
