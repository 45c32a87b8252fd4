// vorn2ctl modem-program: programs the modem cabled to the port (the one
// that will sit beside the device) to answer after N rings, and stores it.
#include <cstdio>

#include "cli/CliLink.h"
#include "common/Numbers.h"

namespace vorn::cli {
namespace {

int Fail(const std::string& text) {
  std::fprintf(stderr, "vorn2ctl modem-program: %s\n", text.c_str());
  return 2;
}

int ModemProgram(CliContext& ctx) {
  bool missing = false;
  const std::optional<std::string> ringsText = TakeValue(ctx.args, "--rings", &missing);
  long long rings = 1;
  if (missing || (ringsText && (!TryStrToInt(*ringsText, rings) || rings < 1 || rings > 4))) {
    return Fail("--rings takes 1 to 4");
  }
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
