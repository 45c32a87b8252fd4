/*
 * Path rules for the launcher, built on std::filesystem and POSIX access(): default paths, whether
 * a chosen file's folder holds the expected program, PATH lookup, and planning a start. PlanStart
 * receives its lookup as a FindExecutable so tests can replace the PATH search. It resolves the
 * path, refuses a missing file or a folder, and runs the program in its own folder. A name ending
 * in ".exe" is rerouted through wine when the lookup finds wine.
 */
#include "launcher/LaunchRules.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Lowers ASCII letters only; other bytes, such as UTF-8 Cyrillic, pass through unchanged, so
// "QUARN.EXE" becomes "quarn.exe".
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

bool EndsWithExe(const std::string& path) {
  return path.size() >= 4 && Lower(path.substr(path.size() - 4)) == ".exe";
}

// A directory, or a file this process may not execute, is passed over, so the lookup goes on to
// the next PATH entry.
bool IsExecutableFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

TLoadPaths DefaultPaths(const std::string& launcherDir) {
  return {(fs::path(launcherDir) / "Vorn2a").string(), "quarn"};
}

bool FolderHoldsProgram(TProgram program, const std::string& chosen) {
  const fs::path folder = fs::path(chosen).parent_path();
  std::error_code ec;
  // Vorn2a must match in exact case and be a regular file; a folder of that name does not count.
  if (program == TProgram::Vorn2a) return fs::is_regular_file(folder / "Vorn2a", ec);
  // The Windows program may come with any case of its name.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Lower(it->path().filename().string());
    std::error_code fileEc;
    if ((name == "quarn" || name == "quarn.exe") && it->is_regular_file(fileEc)) return true;
  }
  return false;
}

std::string RefusalText(TProgram program, const std::string& chosen) {
  // Named as the programs are named here, without a Windows suffix.
  const char* file = program == TProgram::Vorn2a ? "Vorn2a" : "quarn";
  return std::string("Ошибка 1: Файла ") + file + " в папке " + chosen + " не найдено";
}

std::string FindOnPath(const std::string& name, std::string_view pathEnv) {
  // A name with a slash is a path, not a PATH lookup, and an empty name never matches.
  if (name.empty() || name.find('/') != std::string::npos) return {};
  while (true) {
    // Entries are walked left to right: for "::/a:/b" the two empty entries are skipped, then /a
    // and /b are tried, and the first executable hit wins.
    const size_t colon = pathEnv.find(':');
    const std::string_view dir = pathEnv.substr(0, colon);
    if (!dir.empty()) {
      const fs::path candidate = fs::path(std::string(dir)) / name;
      if (IsExecutableFile(candidate)) return candidate.string();
    }
    if (colon == std::string_view::npos) return {};
    pathEnv.remove_prefix(colon + 1);
  }
}

std::string FindOnSystemPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  return FindOnPath(name, path ? path : "");
}

TLaunchCommand PlanStart(const std::string& path, const FindExecutable& find) {
  TLaunchCommand cmd;
  if (path.empty()) {
    cmd.Error = "путь к программе не задан";
    return cmd;
  }
  fs::path program;
  if (path.find('/') == std::string::npos) {
    program = find(path);
    if (program.empty()) {
      cmd.Error = "программа не найдена в PATH";
      return cmd;
    }
  } else {
    // A path with a slash is made absolute against the current directory and normalised, so
    // "d/../d/./run.sh" becomes cwd/d/run.sh.
    program = fs::absolute(fs::path(path)).lexically_normal();
  }
  std::error_code ec;
  // status follows symlinks, so a link to a folder is refused as a folder; these checks run before
  // the .exe test, so a folder named "x.exe" is refused, not sent to wine.
  const fs::file_status st = fs::status(program, ec);
  if (!fs::exists(st)) {
    cmd.Error = "файл не найден";
    return cmd;
  }
  if (fs::is_directory(st)) {
    cmd.Error = "это папка, а не файл";
    return cmd;
  }
  // The working folder comes from the program itself before any wine swap, so wine runs in the
  // .exe's folder; without wine the .exe is planned as it is.
  cmd.WorkingDir = program.parent_path().string();
  cmd.Program = program.string();
  if (EndsWithExe(cmd.Program)) {
    const std::string wine = find("wine");
    if (!wine.empty()) {
      cmd.Arguments = {cmd.Program};
      cmd.Program = wine;
    }
  }
  return cmd;
}

std::string StartFailureText(const std::string& path, const std::string& reason) {
  return "Не удалось запустить программу " + path + ": " + reason;
}

}  // namespace vorn
