#pragma once
// The options the evidence commands share: --serial S, --from and --to
// (dd.mm.yyyy), and the program directory's data and device folders.
#include <string>

#include "cli/CliCommand.h"
#include "common/DateTime.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {

struct EvidenceArgs {
  std::string serial;  // canonical
  TDateTime from = 0;
  TDateTime to = 0;
  std::string dataDir, devDir;
  std::string programDir;
  TIniRecord settings;  // as the program would read it

  // Takes the options from ctx.args; prints the problem and returns false
  // when they are wrong. With `serialRequired` false a missing --serial is
  // left empty.
  bool Take(CliContext& ctx, const char* me, bool serialRequired = true);
};

}  // namespace vorn::cli
