// A polling run over five entries behind "vorn2sim --modem --baud 9600" on a
// pseudo-terminal: wall time against the wire time of every byte exchanged
// (10 bits per byte) plus the waits the modem workflow itself prescribes
// (the dial's fixed pauses and its one-second answer checks, the hang-up's
// guard times), and the CPU time the host spent. All five numbers reach the
// one simulated device.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/Host.h"
#include "main/session/DeviceSession.h"
#include "main/session/PollingRun.h"
#include "main/session/ProgramStart.h"
#include "testing/RecordingDialogs.h"
#include "testing/TempDir.h"
#include "tests/BenchSupport.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

constexpr int kBaud = 9600;
constexpr int kEntries = 5;
constexpr int kConnectDelayMs = 2000;

// The dial's own waits for a CONNECT that comes kConnectDelayMs after ATD:
// 1 s before AT, 1 s after it, 1 s after ATD, then one-second rounds that
// look for the answer before they sleep.
double DialWaitSeconds() {
  const int rounds = kConnectDelayMs / 1000 + 1;  // the round that sees it sleeps too
  return (3000.0 + 1000.0 * rounds) / 1000.0;
}
constexpr double kHangUpSeconds = 2.2;  // 100 + 100 + 1000 after the '+', 500 + 500 after ATH

void BM_PollModem9600(benchmark::State& state) {
  SimProcess sim;
  if (!sim.Start({"--scenario", "gas", "--baud", std::to_string(kBaud), "--modem",
                  "--connect-delay", std::to_string(kConnectDelayMs)})) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  double wall = 0, wire = 0, waits = 0, cpu = 0;
  long bytes = 0;
  for (auto _ : state) {
    TempDir home("vorn_poll_bench_");
    ByteCounts counts;
    NullEventPump pump;
    RecordingDialogs dialogs;
    dialogs.defaultAnswer = 2;
    QuietTransferView view;
    Host host{SystemClock::Instance(), pump, dialogs, view};
    TIniRecord ini;
    LinkFields fields;
    CurrentDevice current;
    StartProgram(home.path.string(), ini);
    ini.SetLinkType(TIniRecord::kLinkModem);
    ini.SetPulseDial(false);
    DeviceSession session(host, ini, fields, current, home.path.string());
    session.Link().SetPortSettings(CountingPort(sim.Link(), counts));
    PollingList list;
    for (int i = 1; i <= kEntries; ++i) list.Add("12345", "Объект", std::to_string(100 + i));
    RegisterRequest request;
    PollingRun run(session, list, request);
    PollingHooks hooks;
    hooks.download = [&] {
      DownloadOptions o = session.OptionsFromSettings();
      o.depth = 1;
      return session.Download(o, request);
    };

    const double cpu0 = CpuSeconds();
    const double t0 = MonoSeconds();
    run.Run(PollMode::FromStart, 0, LinkKind::RS232M, hooks);
    const double t1 = MonoSeconds();
    const double cpu1 = CpuSeconds();
    for (int n = 1; n <= kEntries; ++n) {
      if (run.Status(n) != PollStatus::Polled) {
        state.SkipWithError("an entry was not polled");
        return;
      }
    }
    state.SetIterationTime(t1 - t0);
    wall += t1 - t0;
    cpu += cpu1 - cpu0;
    bytes += counts.written + counts.read;
    wire += static_cast<double>(counts.written + counts.read) * 10.0 / kBaud;
    waits += kEntries * (DialWaitSeconds() + kHangUpSeconds);
  }
  sim.Stop();
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes) / n;
  state.counters["wire_s"] = wire / n;
  state.counters["waits_s"] = waits / n;
  state.counters["wall_s"] = wall / n;
  state.counters["wall_per_wire_and_waits"] = wall / (wire + waits);
  state.counters["host_cpu_pct"] = 100.0 * cpu / wall;
}

BENCHMARK(BM_PollModem9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A list polled by vorn2ctl over several simulated modems at once against
// the same list over one: args are the lines and how many of them are dead
// (their modem never answers a call). Entries: VORN_POLL_BENCH_ENTRIES
// (default 100). Host CPU is vorn2ctl's own, from its rusage.
// A depth-1 download at 9600 baud takes well under this; the dead line's
// download (a call that never connects, its handshakes retried as --yes
// asks) is given up at it.
constexpr int kLineDownloadLimitSeconds = 120;

int BenchEntries() {
  const char* v = std::getenv("VORN_POLL_BENCH_ENTRIES");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 && n <= 255 ? n : 100;
}

void BM_PollLines9600(benchmark::State& state) {
  const int lineCount = static_cast<int>(state.range(0));
  const int dead = static_cast<int>(state.range(1));
  const int entries = BenchEntries();
  std::vector<std::unique_ptr<SimProcess>> sims;
  std::string ports;
  for (int i = 0; i < lineCount; ++i) {
    std::vector<std::string> args = {"--scenario",
                                     "gas",
                                     "--baud",
                                     std::to_string(kBaud),
                                     "--modem",
                                     "--connect-delay",
                                     std::to_string(kConnectDelayMs),
                                     "--serial",
                                     std::to_string(50001 + i)};
    if (i < dead) args.insert(args.end(), {"--modem-answer", "silent"});
    sims.push_back(std::make_unique<SimProcess>());
    if (!sims.back()->Start(args)) {
      state.SkipWithError(sims.back()->Error().c_str());
      return;
    }
    ports += (i ? "," : "") + sims.back()->Link();
  }
  double wall = 0, cpu = 0;
  int polled = 0;
  for (auto _ : state) {
    TempDir home("vorn_poll_lines_bench_");
    const std::string ctl = VORN2CTL_PATH;
    std::string out, err;
    for (int n = 1; n <= entries; ++n) {
      if (RunProgram({ctl, "--home", home.path.string(), "polling-list", "add", "0000", "Объект",
                      std::to_string(1000 + n)},
                     &out, &err) != 0) {
        state.SkipWithError(("polling-list add: " + err).c_str());
        return;
      }
    }
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const double t0 = MonoSeconds();
    const int code =
        RunProgram({ctl, "--home", home.path.string(), "--yes", "poll", "--link", "modem",
                    "--ports", ports, "--depth", "1", "--connect-wait", "40", "--download-limit",
                    std::to_string(kLineDownloadLimitSeconds), "--json"},
                   &out, &err, 4 * 3600 * 1000);
    const double t1 = MonoSeconds();
    getrusage(RUSAGE_CHILDREN, &after);
    const auto secs = [](const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; };
    cpu +=
        secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    const std::string all = "\"polled\":" + std::to_string(entries) + ",";
    if (code != 0 || out.find(all) == std::string::npos) {
      std::fprintf(stderr, "poll exit %d\n%s\n%s\n", code, out.c_str(), err.c_str());
      state.SkipWithError("not every entry was polled");
      return;
    }
    polled += entries;
    state.SetIterationTime(t1 - t0);
    wall += t1 - t0;
  }
  for (auto& s : sims) s->Stop();
  const double n = static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(polled) / n;
  state.counters["wall_s"] = wall / n;
  state.counters["wall_per_entry_s"] = wall / polled;
  state.counters["host_cpu_pct"] = 100.0 * cpu / wall;
}

BENCHMARK(BM_PollLines9600)
    ->Args({1, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorn::e2e
