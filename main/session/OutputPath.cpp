/*
 * Checks an output path in four steps. It resolves the target and refuses it if it lies inside the
 * data, device or "sourse" directories. It then refuses the program's own files by
 * case-insensitive name when they sit directly in either program directory. Finally it refuses an
 * existing directory, and an existing regular file unless replacing is allowed.
 */
#include "main/session/OutputPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "main/shell/ExtraSettings.h"
#include "main/shell/ProgramDir.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Symbolic links and ".." resolved as far as the path exists.
fs::path Resolved(const std::string& path) {
  std::error_code ec;
  // lexically_normal drops "." and ".." before anything is looked up, so "Report/../Vorn2a.ini"
  // compares as the program folder's own file even when Report does not exist.
  fs::path p = fs::absolute(path, ec).lexically_normal();
  // "dir/" names the folder itself.
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  const fs::path real = fs::weakly_canonical(p, ec);
  // weakly_canonical resolves symbolic links for the part that exists; if it reports an error, the
  // normalized path is used as it is.
  return ec ? p : real;
}

// Compares whole components, so "/p/Data" holds "/p/Data/x" and "/p/Data" itself but not
// "/p/DataX"; an empty directory holds nothing.
bool Inside(const fs::path& path, const fs::path& dir) {
  if (dir.empty()) return false;
  auto p = path.begin();
  for (const fs::path& part : dir) {
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<std::string> OutputPathProblem(const std::string& output,
                                             const std::string& programDir, const TIniRecord& ini,
                                             bool replaceExisting) {
  const fs::path target = Resolved(output);
  const std::string refused = "Файл " + output + " относится к данным программы (";
  const std::string choose = "); выберите для вывода другой файл";
  // The directory the ini names takes precedence over the caller's; the "sourse" folder is looked
  // for under it.
  const std::string prog = ini.ProgDir().empty() ? programDir : ini.ProgDir();
  for (const std::string& dir :
       {ini.DataDir(), ini.DevDir(), (fs::path(prog) / "sourse").string()}) {
    // Both sides are resolved, so a path reaching the data through a symbolic link is refused too.
    if (!dir.empty() && Inside(target, Resolved(dir))) return refused + dir + choose;
  }
  // Files of the program directory itself; names from a Windows install
  // may differ in case.
  const std::vector<std::string> own = {TIniRecord::kFileName, "ports.ini",
                                        ExtraSettings::kFileName, "DEVPROG.REP"};
  for (const std::string& dir : {programDir, prog}) {
    // Only files directly in the directory are matched by name; deeper paths are left to the
    // directory checks above.
    if (target.parent_path() != Resolved(dir)) continue;
    const std::string name = Lower(target.filename().string());
    for (const std::string& n : own) {
      if (name == Lower(n)) return refused + dir + choose;
    }
  }
  struct stat st {};
  // stat follows links; a path that does not exist passes, and a device such as "/dev/null" is
  // neither directory nor regular file, so it passes too.
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "Путь " + output + " указывает на каталог, а не на файл";
    if (S_ISREG(st.st_mode) && !replaceExisting) {
      return "Файл " + output + " уже существует";
    }
  }
  return std::nullopt;
}

}  // namespace vorn
