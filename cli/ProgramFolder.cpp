/*
 * Resolves the program directory and reads its settings for commands that only read, and checks
 * whether an output path may be written. Each problem is printed to stderr after the command name.
 */
#include "cli/ProgramFolder.h"

#include <cstdio>

#include "main/session/OutputPath.h"
#include "main/session/ProgramStart.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {

bool ReadProgramFolder(const CliContext& ctx, const char* me, std::string& dir, TIniRecord& ini) {
  const ProgramDirResult resolved = ProgramDir::Resolve(ctx.home);
  if (!resolved.ok()) {
    std::fprintf(stderr, "%s: %s\n", me, resolved.message.c_str());
    return false;
  }
  dir = resolved.dir;
  const ProgramStart read = ReadProgramSettings(dir, ini);
  // Notes from reading the settings are only printed; they never make the call fail.
  for (const std::string& m : read.messages) std::fprintf(stderr, "%s: %s\n", me, m.c_str());
  return true;
}

bool OutputAllowed(const char* me, const std::string& output, const std::string& dir,
                   const TIniRecord& ini, bool force) {
  const std::optional<std::string> why = OutputPathProblem(output, dir, ini, force);
  if (!why) return true;
  // The --force hint is added only when the problem text says the file already exists.
  const bool exists = why->find("уже существует") != std::string::npos;
  std::fprintf(stderr, "%s: %s%s\n", me, why->c_str(), exists ? " (--force заменяет его)" : "");
  return false;
}

}  // namespace vorn::cli
