#pragma once
// What "--regserver" and "--unregserver" install and remove for a user: the
// D-Bus activation file of org.vorn.Tavlo and the start-at-login entry. The
// entry is "parked" until the monitor's options switch it on: the active one
// lives in the autostart folder, the parked copy beside the monitor's other
// settings.
#include <string>

namespace vorn {

struct TavloRegistrationPaths {
  std::string serviceFile;     // $XDG_DATA_HOME/dbus-1/services/org.vorn.Tavlo.service
  std::string autostartEntry;  // $XDG_CONFIG_HOME/autostart/Tavlo.desktop (active)
  std::string parkedEntry;     // $XDG_CONFIG_HOME/Tavlo/Tavlo.desktop (parked)
};

class TavloRegistration {
 public:
  static constexpr const char* kServiceName = "org.vorn.Tavlo";

  // From XDG_DATA_HOME / XDG_CONFIG_HOME, else ~/.local/share and ~/.config.
  static TavloRegistrationPaths UserPaths();

  explicit TavloRegistration(TavloRegistrationPaths paths) : paths_(std::move(paths)) {}

  // Writes the activation file and the parked entry for `executable` (an
  // absolute path); an active entry is left as it is. False with `error`.
  bool Register(const std::string& executable, std::string* error = nullptr) const;
  // Removes the activation file and both entries; true when none is left.
  bool Unregister(std::string* error = nullptr) const;

  // Exec= value of both files: the path quoted when it needs it.
  static std::string ExecLine(const std::string& executable);

 private:
  TavloRegistrationPaths paths_;
};

}  // namespace vorn
