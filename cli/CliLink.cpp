#include "cli/CliLink.h"

#include <cstdio>

#include "common/Numbers.h"
#include "common/serial/PortNames.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {

namespace {
bool TakeVerbose(CliContext& ctx) { return TakeFlag(ctx.args, "--verbose"); }
}  // namespace

CliLink::CliLink(CliContext& ctx, TIniRecord* settings, const std::string& programDir)
    : dialogs_(ctx.assumeYes ? 1 : 0),
      view_(stderr, TakeVerbose(ctx)),
      host_{SystemClock::Instance(), pump_, dialogs_, view_} {
  port_ = TakeOption(ctx.args, "--port");
  const std::string timeout = TakeOption(ctx.args, "--timeout");
  std::optional<int> ticks;
  if (port_.empty() && !settings)
    optionError_ = "--port P is required (COM number, device path or tcp://host:port)";
  if (!timeout.empty()) {
    long long t = 0;
    if (!TryStrToInt(timeout, t) || t < 1 || t > 1000) {
      optionError_ = "--timeout takes 1 to 1000 ticks of 55 ms";
    } else {
      ticks = static_cast<int>(t);
    }
  }
  if (!ctx.args.empty() && optionError_.empty())
    optionError_ = "unexpected argument " + ctx.args[0];
  // A COM number is bound through ports.ini in the program directory.
  std::string dir = programDir;
  if (dir.empty()) {
    const ProgramDirResult resolved = ProgramDir::Resolve(ctx.home);
    dir = resolved.ok() ? resolved.dir : (ctx.home.empty() ? std::string(".") : ctx.home);
  }
  session_ =
      std::make_unique<DeviceSession>(host_, settings ? *settings : blank_, fields_, current_, dir);
  session_->SetPortOverride(port_, ticks);
  session_->ApplyLinkSettings();
}

CliLink::~CliLink() { Close(); }

bool CliLink::Open() {
  if (session_->OpenLink()) return true;
  ReportOpenFailure();
  return false;
}

void CliLink::ReportOpenFailure() {
  view_.Finish();
  const DirectPortSettings& s = Link().PortSettings();
  const std::string name = s.PortName.empty() ? ResolveComPort(s.ComPortNo, s.ProgramDir)
                                              : ResolvePortName(s.PortName, s.ProgramDir);
  const std::string& why = Link().LastOpenError;
  std::fprintf(stderr, "vorn2ctl: cannot use port %s: %s\n", name.c_str(),
               why.empty() ? "the port could not be configured" : why.c_str());
}

void CliLink::Close() {
  if (closed_) return;
  closed_ = true;
  view_.Finish();
  session_->CloseLink();
}

}  // namespace vorn::cli
