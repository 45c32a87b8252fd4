#pragma once
// Commands of vorn2ctl register themselves; each lives in its own file.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/archive/ArchivePeriod.h"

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

// A whole-number option "--name N" that must lie in lo..hi.
struct IntOption {
  std::optional<long long> value;  // none when absent or not usable
  bool missing = false;            // "--name" as the last argument
  // "<name> takes <lo> to <hi>[ <unit>]" when missing or not a number in
  // range; empty otherwise.
  std::string error;
  bool ok() const { return error.empty(); }
};
IntOption TakeInt(std::vector<std::string>& args, const std::string& name, long long lo,
                  long long hi, const std::string& unit = "");

// An archive table as the user names it: period letter and channel, "h1",
// "d4", "m2"; none for anything else.
struct ArchiveTableArg {
  ArchivePeriod period;
  int channel;
};
std::optional<ArchiveTableArg> ParseArchiveTable(std::string_view text);

// A command's failure: "vorn2ctl <command>: <text>" on stderr (with its
// priority when stderr is the journal); returns `code`, 2 for bad usage.
//   constexpr CommandFail Fail{"export"};  ...  return Fail("--to is before --from");
struct CommandFail {
  const char* command;
  int operator()(const std::string& text, int code = 2) const;
};

}  // namespace vorn::cli
