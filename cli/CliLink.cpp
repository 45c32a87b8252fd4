#include "cli/CliLink.h"

#include <cstdio>

#include "common/Numbers.h"
#include "common/serial/PortNames.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {

namespace {
bool TakeVerbose(CliContext& ctx) { return TakeFlag(ctx.args, "--verbose"); }
}  // namespace

CliLink::CliLink(CliContext& ctx)
    : dialogs_(ctx.assumeYes ? 1 : 0),
      view_(stderr, TakeVerbose(ctx)),
      host_{SystemClock::Instance(), pump_, dialogs_, view_},
      link_(host_, fields_) {
  port_ = TakeOption(ctx.args, "--port");
  const std::string timeout = TakeOption(ctx.args, "--timeout");
  DirectPortSettings s;
  if (port_.empty())
    optionError_ = "--port P is required (COM number, device path or tcp://host:port)";
  if (!timeout.empty()) {
    long long ticks = 0;
    if (!TryStrToInt(timeout, ticks) || ticks < 1 || ticks > 1000) {
      optionError_ = "--timeout takes 1 to 1000 ticks of 55 ms";
    } else {
      s.ResponseTimeout = static_cast<int>(ticks);
    }
  }
  if (!ctx.args.empty() && optionError_.empty())
    optionError_ = "unexpected argument " + ctx.args[0];
  // A COM number is bound through ports.ini in the program directory.
  const ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  s.ProgramDir = dir.ok() ? dir.dir : (ctx.home.empty() ? std::string(".") : ctx.home);
  s.PortName = port_;
  link_.SetPortSettings(s);
}

CliLink::~CliLink() { Close(); }

bool CliLink::Open() {
  link_.BeginTransfer();
  if (link_.OpenLink()) return true;
  view_.Finish();
  const std::string name = ResolvePortName(port_, link_.PortSettings().ProgramDir);
  std::fprintf(stderr, "vorn2ctl: cannot use port %s: %s\n", name.c_str(),
               link_.LastOpenError.empty() ? "the port could not be configured"
                                           : link_.LastOpenError.c_str());
  return false;
}

void CliLink::Close() {
  if (closed_) return;
  closed_ = true;
  view_.Finish();
  link_.CloseLink();
}

}  // namespace vorn::cli
