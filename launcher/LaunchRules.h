#pragma once
// The launcher's rules without windows: default paths, which chosen file
// the settings window accepts, and how a stored path is started.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/TLoadIni.h"

namespace vorn {

enum class TProgram { Vorn2a, Quarn };

// `Vorn2a` beside the launcher; `Quarn` by name from PATH.
TLoadPaths DefaultPaths(const std::string& launcherDir);

// Whether the folder of `chosen` holds the program: "Vorn2a", or "quarn"
// / "quarn.exe" in any case (a copy of a Windows install).
bool FolderHoldsProgram(TProgram program, const std::string& chosen);
// "Ошибка 1" of a refused choice.
std::string RefusalText(TProgram program, const std::string& chosen);

// The full path of an executable found on the PATH, "" when none.
using FindExecutable = std::function<std::string(const std::string& name)>;
// Looks `name` up in the directories of `pathEnv` (":"-separated; empty
// entries are skipped, so the current directory is never searched).
std::string FindOnPath(const std::string& name, std::string_view pathEnv);
// FindOnPath over this process's PATH.
std::string FindOnSystemPath(const std::string& name);

// What to start for a stored path: the program, its arguments and the
// folder it runs in. Error is the reason when nothing can be started.
struct TLaunchCommand {
  std::string Program;
  std::vector<std::string> Arguments;
  std::string WorkingDir;
  std::string Error;
  bool ok() const { return Error.empty(); }
};

// A path without "/" is looked up on the PATH; the program runs in its own
// folder with no arguments. A Windows program (".exe", any case) goes
// through wine when wine is on the PATH.
TLaunchCommand PlanStart(const std::string& path, const FindExecutable& find);

// The message of a program that could not be started.
std::string StartFailureText(const std::string& path, const std::string& reason);

}  // namespace vorn
