#pragma once
// "Vorn2Load.ini": the two program paths of the launcher, section `Dir`,
// keys `Vorn2a` and `Quarn`, in an ordinary INI text file beside the
// launcher. Written whole through a temporary file, so a crash leaves the
// old file or the new one. Other sections and keys of the file are kept.
#include <string>
#include <string_view>

namespace vorn {

struct TLoadPaths {
  std::string Vorn2aPath;
  std::string QuarnPath;
  bool operator==(const TLoadPaths&) const = default;
};

class TLoadIni {
 public:
  static constexpr const char* kFileName = "Vorn2Load.ini";
  // Larger files are refused rather than read into memory.
  static constexpr size_t kMaxSize = 64 * 1024;

  enum class LoadResult {
    Loaded,        // read from the existing file
    Created,       // there was none: the defaults, written at once
    CreateFailed,  // there was none: the defaults, but the write failed
    ReadFailed,    // the file is there but cannot be read: the defaults
  };

  // `dir` is the launcher's own folder.
  explicit TLoadIni(std::string dir);

  const std::string& Path() const { return path_; }

  // Reads the paths; a missing key reads as "". Without a file the
  // defaults are taken and written. *error names the reason of a failure.
  LoadResult Load(const TLoadPaths& defaults, TLoadPaths& paths, std::string* error = nullptr);
  // Writes both paths into section `Dir`, creating the file when needed.
  bool Save(const TLoadPaths& paths, std::string* error = nullptr) const;

  // The text's paths (UTF-8; a file that is not UTF-8 is read as
  // Windows-1251). Sections and keys match without regard to case, the
  // first occurrence counts, blanks around a value and one pair of quotes
  // enclosing it are dropped, as the Windows INI functions do.
  static TLoadPaths Parse(std::string_view text);
  // `old` with both keys of section `Dir` set (added when missing), the
  // section added at the end when there is none. Values that the reading
  // rules would change are written in double quotes.
  static std::string Render(std::string_view old, const TLoadPaths& paths);
  // A path that an INI line cannot hold (a line break in it).
  static bool Storable(std::string_view value);

 private:
  bool ReadFile(std::string& text, std::string* error) const;

  std::string path_;
};

}  // namespace vorn
