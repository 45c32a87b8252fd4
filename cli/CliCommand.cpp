/*
 * Implements the command registry and the argument helpers shared by vorn2ctl commands. Each Take
 * function finds an option in the argument vector, removes what it consumed and returns the value,
 * so whatever is left can be reported as unexpected. TakeOption and TakeInt build on TakeValue.
 * ParseArchiveTable turns a table name into a period and a channel. CommandFail logs a prefixed
 * error line and hands back the exit code.
 */
#include "cli/CliCommand.h"

#include "cli/JournalLog.h"
#include "common/Numbers.h"

namespace vorn::cli {

std::map<std::string, CommandInfo>& Commands() {
  // A function-local static is built on first use, so RegisterCommand objects in other files can
  // insert into it during static initialization, whatever order those files are initialized in.
  static std::map<std::string, CommandInfo> commands;
  return commands;
}

std::optional<std::string> TakeValue(std::vector<std::string>& args, const std::string& name,
                                     bool* missing) {
  for (size_t i = 0; i < args.size(); ++i) {
    // The iterator is taken before anything is erased, and each branch returns right after its
    // erase, so it is never used once it is invalid.
    const auto at = args.begin() + static_cast<long>(i);
    if (args[i] == name) {
      if (i + 1 == args.size()) {
        args.erase(at);
        if (missing) *missing = true;
        return std::nullopt;
      }
      std::string v = args[i + 1];
      args.erase(at, at + 2);
      return v;
    }
    // rfind at position 0 is a prefix test: "--depth=60" yields "60", and "--depth=" yields an
    // empty string, which TakeOption replaces with its fallback.
    if (args[i].rfind(name + "=", 0) == 0) {
      std::string v = args[i].substr(name.size() + 1);
      args.erase(at);
      return v;
    }
  }
  return std::nullopt;
}

std::string TakeOption(std::vector<std::string>& args, const std::string& name,
                       const std::string& fallback) {
  const std::optional<std::string> v = TakeValue(args, name);
  return v && !v->empty() ? *v : fallback;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

IntOption TakeInt(std::vector<std::string>& args, const std::string& name, long long lo,
                  long long hi, const std::string& unit) {
  IntOption o;
  const std::optional<std::string> text = TakeValue(args, name, &o.missing);
  // An absent option returns no value and no error, so ok() holds. A trailing name, or text that
  // does not parse or lies outside lo..hi, gives the range message, e.g. "--depth takes 1 to 60
  // days".
  if (!text && !o.missing) return o;
  long long v = 0;
  if (o.missing || !TryStrToInt(*text, v) || v < lo || v > hi) {
    o.error = name + " takes " + std::to_string(lo) + " to " + std::to_string(hi) +
              (unit.empty() ? "" : " " + unit);
    return o;
  }
  o.value = v;
  return o;
}

std::optional<ArchiveTableArg> ParseArchiveTable(std::string_view text) {
  // The text must be exactly two characters, the second a digit 1..4, so "h12", "h0", "h5" and "h"
  // are refused before the letter is looked at.
  if (text.size() != 2 || text[1] < '1' || text[1] > '4') return std::nullopt;
  const std::optional<ArchivePeriod> period = PeriodFromLetter(text[0]);
  if (!period) return std::nullopt;
  return ArchiveTableArg{*period, text[1] - '0'};
}

int CommandFail::operator()(const std::string& text, int code) const {
  LogLine(LogPriority::Error, "vorn2ctl " + std::string(command) + ": " + text);
  return code;
}

}  // namespace vorn::cli
