// vorn2ctl set-clock: sets the device clock to this computer's local time.
#include <cstdio>

#include "cli/CliLink.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"set-clock"};

int SetClock(CliContext& ctx) {
  CliLink cl(ctx);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());
  if (!cl.Open()) return 1;
  // The outcome text goes through the message window (stderr here).
  const bool ok = cl.Session().WriteClock();
  cl.Close();
  return ok ? 0 : 1;
}

RegisterCommand reg(
    "set-clock",
    "set-clock --port P [--timeout TICKS] [--verbose]   set the device clock to local time",
    SetClock);

}  // namespace
}  // namespace vorn::cli
