// Reading the whole 4096-byte settings image from "vorn2sim --baud 9600" over
// a pseudo-terminal: wall time against the wire time of the bytes exchanged
// (10 bits per byte), and the CPU time the host spent.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/Host.h"
#include "common/TransferView.h"
#include "common/serial/TermiosTransport.h"
#include "main/link/DirectLink.h"
#include "testing/RecordingDialogs.h"
#include "tests/BenchSupport.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

// Also the simulator's line speed and the divisor of the wire time: at 9600 baud and 10 bits per
// byte, 4096 bytes take about 4.27 s.
constexpr int kBaud = 9600;

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The simulator is started once and serves every iteration; each iteration builds a fresh host and
// link, opens it, times the read and closes it.
void BM_SettingsRead9600(benchmark::State& state) {
  SimProcess sim;
  if (!sim.Start({"--scenario", "gas", "--baud", std::to_string(kBaud)})) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  double wall = 0, wire = 0, cpu = 0;
  long bytes = 0;
  for (auto _ : state) {
    ByteCounts counts;
    NullEventPump pump;
    RecordingDialogs dialogs;
    QuietTransferView view;
    Host host{SystemClock::Instance(), pump, dialogs, view};
    LinkFields fields;
    DirectLink link(host, fields);
    link.SetPortSettings(CountingPort(sim.Link(), counts));
    link.BeginTransfer();
    if (!link.OpenLink()) {
      state.SkipWithError("the link did not open");
      return;
    }
    // Reset after the link opens, so the handshake's bytes are counted neither as bytes nor as
    // wire time.
    counts = {};
    std::vector<uint8_t> image(4096);
    const double cpu0 = CpuSeconds();
    const double t0 = MonoSeconds();
    bool ok = true;
    // Sixteen 256-byte FLASH reads from address 0xF000 of sector 0 cover 0xF000 to 0xFFFF, the
    // 4096-byte image; the loop stops at the first failed read.
    for (int k = 0; k < 16 && ok; ++k) {
      ok = link.ReadFLASH(image.data() + 256 * k, 0, 0xF000 + 256 * k, 256);
    }
    const double t1 = MonoSeconds();
    const double cpu1 = CpuSeconds();
    link.CloseLink();
    if (!ok || host.AbortCode != AbortCode::None) {
      state.SkipWithError("the settings read failed");
      return;
    }
    // With UseManualTime the benchmark reports only this span, without the link's open and close.
    state.SetIterationTime(t1 - t0);
    wall += t1 - t0;
    cpu += cpu1 - cpu0;
    bytes += counts.written + counts.read;
    // Bytes in both directions at 10 bits each; e.g. 4200 bytes give 4200 * 10 / 9600 = 4.375 s.
    wire += static_cast<double>(counts.written + counts.read) * 10.0 / kBaud;
  }
  sim.Stop();
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes) / n;
  state.counters["wire_s"] = wire / n;
  state.counters["wall_s"] = wall / n;
  // Near 1 when the link is bound by the line speed; larger values are time spent in waits or
  // turnarounds beyond the bytes themselves.
  state.counters["wall_per_wire"] = wall / wire;
  state.counters["host_cpu_s"] = cpu / n;
  // CPU per wall time of the timed reads; e.g. 0.3 s of CPU over 4.5 s of wall is about 6.7 %.
  state.counters["host_cpu_pct"] = 100.0 * cpu / wall;
  // The simulator's own CPU over its whole life, start-up included.
  const double simCpu = Seconds(sim.Usage().ru_utime) + Seconds(sim.Usage().ru_stime);
  state.counters["sim_cpu_pct"] = 100.0 * simCpu / wall;
}

BENCHMARK(BM_SettingsRead9600)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorn::e2e
