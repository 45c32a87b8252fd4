#pragma once
// The program directory of --home and its settings record for commands that
// only read: the directories as the program itself would use them (a copied
// folder's taken under the folder in use), with nothing written.
#include <string>

#include "cli/CliCommand.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {

// Fills `dir` and `ini`; notes on the record go to stderr after `me`. False,
// with the reason printed, when no program directory can be chosen.
bool ReadProgramFolder(const CliContext& ctx, const char* me, std::string& dir, TIniRecord& ini);

// False, with the reason printed after `me`, when `output` must not be
// written: a file of the program directory's data, or an existing file
// without --force (`force`).
bool OutputAllowed(const char* me, const std::string& output, const std::string& dir,
                   const TIniRecord& ini, bool force);

}  // namespace vorn::cli
