#pragma once
// A file that a library writes by name only (libxlsxwriter): it is built
// under a private name among the system's temporary files and then published
// whole under its real name, so a failed or killed write leaves an older
// file as it was. The scratch file goes with this object.
#include <string>

namespace vorn {

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // `stem` starts the private name; false with errno set.
  bool Create(const std::string& stem);
  const std::string& Path() const { return path_; }
  // Copies what was built to `target` in one whole write; false with the
  // system's reason in *why (an empty scratch file is a failed build).
  bool PublishAs(const std::string& target, std::string* why) const;

 private:
  std::string path_;
};

}  // namespace vorn
