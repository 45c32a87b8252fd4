/*
 * Reads and moves the autostart entry between its active and parked places. A missing, unreadable
 * or empty file all read as "no entry", so both the state and the refusal to switch depend on
 * ReadWhole returning content.
 */
#include "netmon/core/Autostart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/AtomicFile.h"

namespace vorn::netmon {

namespace fs = std::filesystem;

namespace {

// Empty when missing or unreadable: both mean "no entry".
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

AutostartPaths UserAutostartPaths() {
  std::string config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::string(home ? home : ".") + "/.config";
  }
  // Example: with XDG_CONFIG_HOME unset and HOME=/home/u this gives
  // /home/u/.config/autostart/Tavlo.desktop and /home/u/.config/Tavlo/Tavlo.desktop; with HOME
  // also unset the base is ./.config.
  return {config + "/autostart/Tavlo.desktop", config + "/Tavlo/Tavlo.desktop"};
}

AutostartState ReadAutostart(const AutostartPaths& paths) {
  AutostartState s;
  s.checked = !ReadWhole(paths.active).empty();
  s.enabled = s.checked || !ReadWhole(paths.parked).empty();
  return s;
}

bool SetAutostart(const AutostartPaths& paths, bool on, std::string* error) {
  const std::string& from = on ? paths.parked : paths.active;
  const std::string& to = on ? paths.active : paths.parked;
  const std::string entry = ReadWhole(from);
  if (entry.empty()) {
    // Already where it should be counts as done.
    if (!ReadWhole(to).empty()) return true;
    if (error) *error = from + ": нет записи автозапуска";
    return false;
  }
  std::error_code ec;
  // Errors here are ignored; a parent that cannot be made shows up as the write failure just
  // below, with its reason.
  fs::create_directories(fs::path(to).parent_path(), ec);
  if (!WriteFileWhole(to, entry, Existing::Replace, error)) return false;
  // remove returns false without an error code when the source is already gone, which still counts
  // as done; only a real failure is reported, and the written destination stays.
  if (!fs::remove(from, ec) && ec) {
    if (error) *error = from + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace vorn::netmon
