#pragma once
// The "start with the session" switch of the monitor: an XDG autostart entry
// that is either active (in the autostart folder) or parked beside the
// monitor's other user files, where registration puts it. Switching moves
// the entry between the two places; nothing throws.
#include <string>

namespace vorn::netmon {

struct AutostartPaths {
  std::string active;  // $XDG_CONFIG_HOME/autostart/Tavlo.desktop
  std::string parked;  // $XDG_CONFIG_HOME/Tavlo/Tavlo.desktop
};

// The paths of the current user ($XDG_CONFIG_HOME, else ~/.config).
AutostartPaths UserAutostartPaths();

struct AutostartState {
  bool checked = false;  // an active entry with content
  bool enabled = false;  // an entry with content in either place
};
AutostartState ReadAutostart(const AutostartPaths& paths);

// Moves the entry to the active place (on) or the parked one (off). The
// destination is written whole before the source is removed, so a failure
// never loses the entry. False with the reason when there is nothing to
// move or a file cannot be written.
bool SetAutostart(const AutostartPaths& paths, bool on, std::string* error = nullptr);

}  // namespace vorn::netmon
