// vorn2ctl monitor: the live monitor without its window. One line per
// accepted record; every accepted record goes to the device's trend file of
// the month, as the window writes it. Charts are not kept, so a run of days
// holds no more memory than a run of minutes.
#include <cstdio>

#include "cli/CliLink.h"
#include "cli/OpenDevice.h"
#include "common/Numbers.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"
#include "main/monitor/MonitorCore.h"
#include "main/session/MonitorHooksFactory.h"
#include "main/shell/ProgramDir.h"
#include "main/tavlo/TavloDataList.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"monitor"};

std::string Line(const MonitorChannelState& st, int channel) {
  std::string line = FormatDateTime(st.Time) + " channel " + std::to_string(channel);
  for (int i = 0; i < st.ParamCount; ++i) {
    const MonitorParam& p = st.Params[static_cast<size_t>(i)];
    const std::string value = p.State == 'B'   ? std::string("*****")
                              : p.Name == "Vc" ? FormatFixed(p.Value, 3)
                                               : MonitorChannelState::ValueText(p);
    line += " " + p.Name + "=" + value + " " + p.Unit;
  }
  return line;
}

int Monitor(CliContext& ctx) {
  const IntOption countOption = TakeInt(ctx.args, "--count", 1, 100000000);
  if (!countOption.ok()) return Fail(countOption.error);
  const IntOption intervalOption = TakeInt(ctx.args, "--interval", 1, 3600);
  if (!intervalOption.ok()) return Fail(intervalOption.error);
  const IntOption addressOption = TakeInt(ctx.args, "--rs485", 1, 247);
  if (!addressOption.ok()) return Fail(addressOption.error);
  const long long count = countOption.value.value_or(0);
  const long long interval = intervalOption.value.value_or(20);
  const long long address = addressOption.value.value_or(0);
  const std::string serial = TakeOption(ctx.args, "--serial");
  const std::string sharedFile = TakeOption(ctx.args, "--shared-file");
  if (address && serial.empty()) return Fail("--rs485 needs --serial S of a registered device");
  if (!address && (!serial.empty() || !sharedFile.empty())) {
    return Fail("--serial and --shared-file go with --rs485");
  }

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  CliLink cl(ctx, &ini, dir.dir);
  if (!address && !cl.OptionError().empty()) return Fail(cl.OptionError());
  // Trend files are written into the program folder.
  if (const std::string busy = cl.LockProgramFolder(); !busy.empty()) return Fail(busy, 1);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);
  DeviceSession& session = cl.Session();
  LinkFields& fields = cl.Fields();

  // Without --shared-file the running network monitor names its file.
  MonitorHooks hooks = MonitorHooksFor(
      session, [sharedFile] { return sharedFile.empty() ? TavloDataListPath() : sharedFile; });
  hooks.Status = [](const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); };
  if (address) {
    // The network monitor's shared file is read; the device's settings image
    // is the one saved by its last download.
    if (const OpenedDevice d = OpenDevice(cl, serial); !d.ok()) return Fail(d.text, d.ExitCode());
    fields.LinkKind = LinkKind::RS485;
    fields.DeviceAddress = static_cast<int>(address);
    hooks.OpenLink = [&fields] { return fields.Connected = true; };
    hooks.ReadSettings = [] { return true; };
    hooks.Service = nullptr;  // no monitor service to hand the link back to
  }
  MonitorCore core(cl.GetHost(), fields, hooks);
  core.SetCharts(false);
  core.Reset();
  core.Start();
  long long printed = 0;
  int exitCode = 0;
  for (;;) {
    const MonitorStepResult r = core.Step();
    if (r.End == MonitorStepEnd::TimerStopped) {
      exitCode = 1;
      break;
    }
    if (r.Accepted) {
      const MonitorChannelState& st = core.Channel(r.Channel);
      if (st.Medium != ' ') {
        std::printf("%s\n", Line(st, r.Channel).c_str());
      } else {
        std::printf("%s channel %d (no values for its medium)\n",
                    FormatDateTime(cl.GetHost().clock.Now()).c_str(), r.Channel);
      }
      std::fflush(stdout);
      if (count && ++printed >= count) break;
    }
    cl.GetHost().clock.SleepMs(interval * 1000);
  }
  if (!address) cl.Close();
  return exitCode;
}

RegisterCommand reg("monitor",
                    "monitor --port P | --rs485 ADDRESS --serial S [--shared-file F] [--count N] "
                    "[--interval S]   current values, appended to the trend files",
                    Monitor);

}  // namespace
}  // namespace vorn::cli
