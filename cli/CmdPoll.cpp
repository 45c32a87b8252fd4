// vorn2ctl poll: runs the polling list unattended, as the polling window's
// "с начала", "с выбранного" and "выбранного" do, over the link of the
// settings record or the one given here. One line per entry, a summary, the
// list saved with its poll dates; exit 0 only when every polled entry was
// polled.
#include <chrono>
#include <cstdio>
#include <map>

#include "cli/CliLink.h"
#include "common/Numbers.h"
#include "main/session/PollingList.h"
#include "main/session/PollingRun.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

int Fail(const std::string& text, int code = 2) {
  std::fprintf(stderr, "vorn2ctl poll: %s\n", text.c_str());
  return code;
}

int Poll(CliContext& ctx) {
  const auto started = std::chrono::steady_clock::now();
  bool missing = false;
  PollMode mode = PollMode::FromStart;
  int selected = 0;
  for (const char* opt : {"--start", "--only"}) {
    const std::optional<std::string> v = TakeValue(ctx.args, opt, &missing);
    if (missing) return Fail(std::string(opt) + " needs an entry number");
    if (!v) continue;
    long long n = 0;
    if (!TryStrToInt(*v, n) || n < 1 || n > PollingList::kCapacity) {
      return Fail(std::string(opt) + " takes an entry number 1 to 255");
    }
    if (selected) return Fail("--start and --only exclude each other");
    selected = static_cast<int>(n);
    mode = std::string(opt) == "--start" ? PollMode::FromSelected : PollMode::SelectedOnly;
  }
  std::optional<int> depth;
  if (const std::optional<std::string> d = TakeValue(ctx.args, "--depth", &missing); d || missing) {
    long long days = 0;
    if (missing || !TryStrToInt(*d, days) || days < 1 || days > 60) {
      return Fail("--depth takes 1 to 60 days");
    }
    depth = static_cast<int>(days);
  }
  const bool missingOnly = TakeFlag(ctx.args, "--missing-only");
  LinkOverride link;
  const std::optional<std::string> kind = TakeValue(ctx.args, "--link", &missing);
  if (missing || (kind && *kind != "modem" && *kind != "rs485")) {
    return Fail("--link takes modem or rs485");
  }
  if (kind)
    link.connectionType = *kind == "modem" ? TIniRecord::kLinkModem : TIniRecord::kLinkRS485;

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  CliLink cl(ctx, &ini, dir.dir);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);

  const auto file = PollingList::FilePath(ini.DevDir());
  PollingList list;
  if (PollingListStatus st = list.Load(file); !st.ok()) return Fail(st.text, 1);

  DeviceSession& session = cl.Session();
  session.SetLinkOverride(link);
  const int type = session.PortSettings().ConnectionType;
  cl.Fields().LinkKind = type == TIniRecord::kLinkRS485 ? LinkKind::RS485 : LinkKind::RS232;
  RegisterRequest request;
  PollingRun run(cl.GetHost(), cl.Fields(), list, request, session.Current());

  std::map<int, std::chrono::steady_clock::time_point> began;
  int polled = 0, failed = 0;
  PollingHooks hooks;
  hooks.download = [&] {
    DownloadOptions options = session.OptionsFromSettings();
    if (depth) options.depth = *depth;
    if (missingOnly) options.missingOnly = true;
    const DownloadOutcome out = session.Download(options, request);
    if (!out.store.ok) std::fprintf(stderr, "%s\n", out.store.message.c_str());
  };
  hooks.statusLine = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
  hooks.rowChanged = [&](int n) {
    const PollStatus s = run.Status(n);
    if (s == PollStatus::Polling) {
      began[n] = std::chrono::steady_clock::now();
      return;
    }
    double seconds = 0;
    if (began.count(n)) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began[n]).count();
      if (s == PollStatus::Polled) {
        ++polled;
      } else {
        ++failed;
      }
    }
    std::printf("%3d %s %s %s s\n", n, PadRight(list.Entry(n).SerialNo, 10).c_str(),
                PadRight(PollStatusText(s), 13).c_str(), FormatFixed(seconds, 1).c_str());
    std::fflush(stdout);
  };
  run.Run(mode, selected, type, hooks);
  cl.Close();

  const PollingListStatus saved = list.Save(file);
  if (!saved.ok()) std::fprintf(stderr, "vorn2ctl poll: %s\n", saved.text.c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("polled %d, not polled %d; %s s\n", polled, failed, FormatFixed(seconds, 1).c_str());
  if (type != TIniRecord::kLinkModem && type != TIniRecord::kLinkRS485) return 1;
  return failed == 0 && saved.ok() ? 0 : 1;
}

RegisterCommand reg("poll",
                    "poll [--start N | --only N] [--link modem|rs485] [--depth N] [--port P] "
                    "[--missing-only] [--timeout TICKS] [--verbose]   download every device of the "
                    "polling list (--missing-only, or its box in the connection window: only "
                    "what is not stored yet)",
                    Poll);

}  // namespace
}  // namespace vorn::cli
