/*
 * Chooses the program directory: Resolve(inputs) takes the first usable source in a fixed order
 * and normalises it, while FromEnvironment collects those sources from the environment and
 * /proc/self/exe. Resolve(string) chains the two for the running process, so the choice itself can
 * be tested on plain inputs. Nothing is created here.
 */
#include "main/shell/ProgramDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "main/shell/TIniRecord.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Absolute, normalised, without a trailing "/" (except for the root).
std::string Normalise(const std::string& p) {
  // An absolute path relative to the current directory; if that fails, the path is used as given.
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(p), ec);
  if (ec) abs = fs::path(p);
  std::string s = abs.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::string ProgramDir::ExecutableDir() {
  std::error_code ec;
  // A Linux link to the running executable; on failure the folder is empty, so IsPortable refuses
  // it.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

ProgramDirInputs ProgramDir::FromEnvironment(const std::string& homeOption) {
  ProgramDirInputs in;
  in.homeOption = homeOption;
  in.envHome = Env("VORN2A_HOME");
  in.executableDir = ExecutableDir();
  in.xdgDataHome = Env("XDG_DATA_HOME");
  in.userHome = Env("HOME");
  return in;
}

bool ProgramDir::IsPortable(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  // The error_code keeps a failed check from throwing; no ini file means not portable.
  if (!fs::is_regular_file(IniPath(dir), ec)) return false;
  // The folder must also be writable by this process.
  return ::access(dir.c_str(), W_OK) == 0;
}

std::string ProgramDir::IniPath(const std::string& dir) {
  std::string s = dir;
  // Avoids a double slash; an empty dir gives "/Vorn2a.ini".
  if (s.empty() || s.back() != '/') s += '/';
  return s + TIniRecord::kFileName;
}

ProgramDirResult ProgramDir::Resolve(const ProgramDirInputs& in) {
  // An explicit option or environment variable wins even if the path does not exist yet.
  if (!in.homeOption.empty()) return {ProgramDirError::None, Normalise(in.homeOption), {}};
  if (!in.envHome.empty()) return {ProgramDirError::None, Normalise(in.envHome), {}};
  if (IsPortable(in.executableDir)) {
    return {ProgramDirError::None, Normalise(in.executableDir), {}};
  }
  // A relative XDG_DATA_HOME is invalid and is ignored.
  if (!in.xdgDataHome.empty() && in.xdgDataHome.front() == '/') {
    return {ProgramDirError::None, Normalise(in.xdgDataHome + "/Vorn2a"), {}};
  }
  // The fallback when XDG_DATA_HOME is empty or relative.
  if (!in.userHome.empty()) {
    return {ProgramDirError::None, Normalise(in.userHome + "/.local/share/Vorn2a"), {}};
  }
  // No source at all: no directory, and a message naming both ways to set one.
  return {ProgramDirError::NoLocation,
          {},
          "Не удалось определить каталог программы: задайте --home или VORN2A_HOME"};
}

ProgramDirResult ProgramDir::Resolve(const std::string& homeOption) {
  return Resolve(FromEnvironment(homeOption));
}

}  // namespace vorn
