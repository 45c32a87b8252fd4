#pragma once
// Where the main program keeps its settings, tables and reports. In order:
// the --home option, VORN2A_HOME, the executable's folder when it is
// writable and holds Vorn2a.ini (portable install), else
// $XDG_DATA_HOME/Vorn2a (default ~/.local/share/Vorn2a).
#include <string>

namespace vorn {

enum class ProgramDirError {
  None = 0,
  NoLocation,    // neither an option nor a usable home directory
  CreateFailed,  // a directory of the layout could not be created
};

struct ProgramDirResult {
  ProgramDirError code = ProgramDirError::None;
  std::string dir;      // absolute, without the trailing "/"
  std::string message;  // user text; empty on success
  bool ok() const { return code == ProgramDirError::None; }
};

// Everything the choice depends on, so that it can be tested without
// touching the process environment.
struct ProgramDirInputs {
  std::string homeOption;     // --home DIR
  std::string envHome;        // VORN2A_HOME
  std::string executableDir;  // folder of the running executable
  std::string xdgDataHome;    // XDG_DATA_HOME
  std::string userHome;       // HOME
};

class ProgramDir {
 public:
  // Inputs from this process: its environment and /proc/self/exe.
  static ProgramDirInputs FromEnvironment(const std::string& homeOption);
  static std::string ExecutableDir();
  // Chooses the directory; creates nothing.
  static ProgramDirResult Resolve(const ProgramDirInputs& in);
  // Resolve(FromEnvironment(homeOption)).
  static ProgramDirResult Resolve(const std::string& homeOption);
  // A writable folder that holds Vorn2a.ini.
  static bool IsPortable(const std::string& dir);
  // dir + "/Vorn2a.ini"
  static std::string IniPath(const std::string& dir);
};

}  // namespace vorn
