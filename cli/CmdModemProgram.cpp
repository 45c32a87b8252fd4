// vorn2ctl modem-program: programs the modem cabled to the port (the one
// that will sit beside the device) to answer after N rings, and stores it.
#include <cstdio>

#include "cli/CliLink.h"
#include "common/Numbers.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"modem-program"};

int ModemProgram(CliContext& ctx) {
  const IntOption ringsOption = TakeInt(ctx.args, "--rings", 1, 4);
  if (!ringsOption.ok()) return Fail(ringsOption.error);
  const long long rings = ringsOption.value.value_or(1);
  CliLink cl(ctx);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());
  // The outcome goes through the message window (stderr here).
  const bool ok = cl.Session().ProgramModem(static_cast<int>(rings));
  cl.Close();
  return ok ? 0 : 1;
}

RegisterCommand reg("modem-program",
                    "modem-program --port P [--rings N] [--verbose]   program the modem on the "
                    "port to answer after N (1-4, default 1) rings",
                    ModemProgram);

}  // namespace
}  // namespace vorn::cli
