#pragma once
// Commands of vorn2ctl register themselves; each lives in its own file.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn::cli {

struct CliContext {
  std::string home;               // --home DIR, empty when not given
  std::vector<std::string> args;  // arguments after the command name
  bool assumeYes = false;         // --yes: answer questions "Да"
};

using CommandFn = std::function<int(CliContext&)>;

struct CommandInfo {
  std::string usage;  // one line, shown by "vorn2ctl help"
  CommandFn run;
};

std::map<std::string, CommandInfo>& Commands();

struct RegisterCommand {
  RegisterCommand(const std::string& name, const std::string& usage, CommandFn fn) {
    Commands()[name] = CommandInfo{usage, std::move(fn)};
  }
};

// Value of "--name VALUE" or "--name=VALUE" in args (removed from args);
// none when the option is absent. "--name" as the last argument is removed
// and sets *missing.
std::optional<std::string> TakeValue(std::vector<std::string>& args, const std::string& name,
                                     bool* missing = nullptr);
// The same with `fallback` for an absent or empty value.
std::string TakeOption(std::vector<std::string>& args, const std::string& name,
                       const std::string& fallback = "");
bool TakeFlag(std::vector<std::string>& args, const std::string& name);

}  // namespace vorn::cli
