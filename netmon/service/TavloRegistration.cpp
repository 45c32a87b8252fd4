/*
 * Writes and removes a user's D-Bus activation file and start-at-login desktop entries under the
 * XDG data and config folders. UserPaths builds the three paths from the environment. Register
 * writes the activation file and then the parked entry, each through a temporary file renamed over
 * the target. Unregister removes all three, and ExecLine gives both written files the same Exec=
 * value.
 */
#include "netmon/service/TavloRegistration.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vorn {

namespace fs = std::filesystem;

namespace {

// The variable counts only when it is an absolute path; otherwise the fallback goes under HOME, or
// under "." when HOME is unset or empty. Example: XDG_CONFIG_HOME unset and HOME=/home/u give
// /home/u/.config.
std::string BaseDir(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  // Relative values are invalid by the XDG rules and are ignored.
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // The text goes to path.tmp first and is then renamed over the target, so the target is either
  // the old file or the whole new one.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      if (error) *error = "не удалось записать " + temp;
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, path, ec);
  if (ec) {
    if (error) *error = path + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

TavloRegistrationPaths TavloRegistration::UserPaths() {
  const std::string data = BaseDir("XDG_DATA_HOME", ".local/share");
  const std::string config = BaseDir("XDG_CONFIG_HOME", ".config");
  return {data + "/dbus-1/services/" + kServiceName + ".service",
          config + "/autostart/Tavlo.desktop", config + "/Tavlo/Tavlo.desktop"};
}

std::string TavloRegistration::ExecLine(const std::string& executable) {
  bool plain = !executable.empty();
  for (char c : executable) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '-' ||
          c == '_' || c == '+')) {
      plain = false;
    }
  }
  // Only a non-empty path made entirely of letters, digits and / . - _ + is left bare; any other
  // path, the empty one included, is wrapped in double quotes.
  if (plain) return executable;
  std::string q = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

bool TavloRegistration::Register(const std::string& executable, std::string* error) const {
  const std::string exec = ExecLine(executable);
  const std::string service =
      std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + exec + "\n";
  const std::string entry =
      "[Desktop Entry]\nType=Application\nName=Tavlo\nComment=Ворн-2 RS-485 network monitor\n"
      "Exec=" +
      exec + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return WriteWhole(paths_.serviceFile, service, error) &&
         WriteWhole(paths_.parkedEntry, entry, error);
}

bool TavloRegistration::Unregister(std::string* error) const {
  bool ok = true;
  for (const std::string& p : {paths_.serviceFile, paths_.autostartEntry, paths_.parkedEntry}) {
    std::error_code ec;
    // A file that is already absent is not an error; when several removals fail, error keeps the
    // message of the last one.
    fs::remove(p, ec);
    if (ec) {
      if (error) *error = p + ": " + ec.message();
      ok = false;
    }
  }
  return ok;
}

}  // namespace vorn
