// A full download (four channels, depth 59, every archive kind) from
// "vorn2sim --baud 9600" over a pseudo-terminal: wall time against the wire
// time of the bytes exchanged (10 bits per byte), the host's CPU time, and
// the flash requests made against the fewest the memory layout allows
// (requests of at most 256 bytes over the records actually read).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/Host.h"
#include "common/TransferView.h"
#include "common/serial/TermiosTransport.h"
#include "main/archive/ArchiveSchedule.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/TVorn2s.h"
#include "main/archive/TableFamily.h"
#include "main/link/DirectLink.h"
#include "testing/RecordingDialogs.h"
#include "tests/BenchSupport.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;
// This rate is used twice: the simulator is started at it, and the wire time of the counted bytes
// is computed from it.
constexpr int kBaud = 9600;
// A fixed device clock, so every iteration walks the same archive dates.
const char* const kClock = "15.03.2026 12:20:00";

// Forwards to the link and counts the flash requests.
class CountingService final : public DeviceService {
 public:
  explicit CountingService(DeviceService& inner) : inner_(inner) {}
  bool OpenLink() override { return inner_.OpenLink(); }
  void CloseLink() override { inner_.CloseLink(); }
  ServiceEntry EnterServiceMode(uint8_t b) override { return inner_.EnterServiceMode(b); }
  bool ReadRTC(uint8_t* d, int a, int c) override { return inner_.ReadRTC(d, a, c); }
  bool ReadFLASH(uint8_t* d, int s, int a, int c) override {
    ++flashRequests;
    return inner_.ReadFLASH(d, s, a, c);
  }
  void FinishServiceMode() override { inner_.FinishServiceMode(); }
  int flashRequests = 0;

 private:
  DeviceService& inner_;
};

// Fewest requests of at most 256 bytes that cover the records the walk of
// `device` reads, plus the 16 of the settings image.
int MinimumRequests(const DeviceSnapshot& device, const DownloadOptions& o, Host& host) {
  std::map<int, std::set<uint32_t>> records;  // sector -> record addresses
  // The schedule is given a callback that only records each cursor position and then advances it.
  // The archive walk therefore lists every record address without any device traffic. Addresses
  // are grouped by sector so that a run never crosses sectors.
  ArchiveSchedule plan(host, [&](ArchiveCursor& c) {
    records[c.sector].insert(c.address);
    c.AdvanceAfterRecord();
  });
  // The same first usable date computation as the download is used, with the depth from the
  // options. Its dialogs go to a separate quiet recorder.
  int D = device.Settings().ContractHour();
  RecordingDialogs quiet;
  ArchiveDates dates = ArchiveSchedule::FirstUsableDate(device.StartText, device.ClockDate,
                                                        device.ClockHour, D, o.depth, quiet);
  for (int n = 1; n <= 4; ++n) {
    auto f = RecordFamilyOfMedium(static_cast<char>(device.MediumOf(n)));
    if (!f) continue;
    if (o.Hourly(n)) plan.Hourly(n, *f, dates);
    if (o.Daily(n)) plan.Daily(n, *f, dates);
    if (o.Monthly(n)) plan.Monthly(n, *f, dates);
  }
  // The count starts at 16 for the settings image, as the comment above the function states.
  int requests = 16;
  for (const auto& [sector, addrs] : records) {
    uint32_t runStart = 0, runEnd = 0;
    bool open = false;
    auto close = [&] {
      // Each closed run costs its length in bytes divided by 256, rounded up. For example, a run
      // from 0 to 300 costs (300 + 255) / 256 = 2 requests.
      if (open) requests += static_cast<int>((runEnd - runStart + 255) / 256);
    };
    // The set yields addresses in ascending order. An address at or before the current run end
    // extends the run. For example, addresses 0, 26 and 52 merge into one run from 0 to 78, which
    // costs 1 request. A gap closes the run and starts a new one.
    for (uint32_t a : addrs) {
      if (open && a <= runEnd) {
        runEnd = std::max(runEnd, a + 26);
        continue;
      }
      close();
      runStart = a;
      runEnd = a + 26;
      open = true;
    }
    close();
  }
  return requests;
}

// A single timed download against a live simulator subprocess. The run is skipped, not failed,
// when the simulator, the link or the download does not come up.
void BM_FullDownload9600(benchmark::State& state) {
  SimProcess sim;
  if (!sim.Start({"--scenario", "gas", "--clock", kClock, "--baud", std::to_string(kBaud)})) {
    state.SkipWithError(sim.Error().c_str());
    return;
  }
  const fs::path home = fs::path(sim.Directory()) / "home";
  fs::create_directories(home / "Data" / "Dev");
  EnsureTemplates(home, home / "Data" / "Dev");
  double wall = 0, wire = 0, cpu = 0, bytes = 0, requests = 0, minimum = 0, rows = 0;
  for (auto _ : state) {
    // The device's data directory is removed before the download, so the download writes every row
    // again instead of meeting rows from an earlier run.
    fs::remove_all(home / "Data" / "V2_12345");
    ByteCounts counts;
    NullEventPump pump;
    RecordingDialogs dialogs;
    for (int i = 0; i < 20; ++i) dialogs.answers.push_back(1);  // go on after five minutes
    QuietTransferView view;
    Host host{SystemClock::Instance(), pump, dialogs, view};
    LinkFields fields;
    DirectLink link(host, fields);
    // The port wraps the simulator's pseudo-terminal and adds every byte written and read into
    // counts.
    link.SetPortSettings(CountingPort(sim.Link(), counts));
    link.BeginTransfer();
    if (!link.OpenLink()) {
      state.SkipWithError("the link did not open");
      return;
    }
    CountingService service(link);
    CurrentDevice current;
    DeviceSnapshot device;
    TVorn2s acq(host, service, fields, current, device);
    // These hooks let the acquisition object take the serial from the link's handshake and fetch
    // current values through the link.
    acq.HandshakeSerial = [&link] { return link.CurrentDeviceNumber; };
    acq.RequestCurrentValues = [&link](int limit, CurrentValuesRecord& rec,
                                       const CurrentValuesWait& wait) {
      return link.RequestCurrentValues(limit, rec, wait);
    };
    DownloadOptions o;
    o.dataDir = home / "Data";
    o.devDir = home / "Data" / "Dev";
    o.progDir = home;
    o.depth = 59;
    o.kinds.fill(true);
    acq.SetOptions(o);
    // The counters are reset after the link has opened, so the opening exchange is left out. Only
    // the bytes of StartPoll and DowArch enter bytes and wire time.
    counts = {};
    const double cpu0 = CpuSeconds();
    const double t0 = MonoSeconds();
    acq.StartPoll();
    acq.DowArch();
    const double t1 = MonoSeconds();
    const double cpu1 = CpuSeconds();
    link.CloseLink();
    // An abort, or a snapshot without a serial, means the figures would describe a partial
    // download, so the iteration is skipped.
    if (host.AbortCode != AbortCode::None || device.Serial.empty()) {
      state.SkipWithError("the download did not complete");
      return;
    }
    // Only the poll and the download are timed, so the measured time is taken manually.
    state.SetIterationTime(t1 - t0);
    wall += t1 - t0;
    cpu += cpu1 - cpu0;
    bytes += static_cast<double>(counts.written + counts.read);
    // Each byte costs 10 bits at kBaud. For example, 9600 bytes at 9600 baud count as 10 seconds
    // of wire time.
    wire += static_cast<double>(counts.written + counts.read) * 10.0 / kBaud;
    requests += service.flashRequests;
    // The minimum is computed after the download, because it needs the snapshot that the download
    // filled.
    minimum += MinimumRequests(device, o, host);
    for (const auto& [table, n] : acq.RowsWritten()) rows += n;
  }
  sim.Stop();
  // Per-iteration counters are totals divided by the iteration count. The two ratios are taken
  // from the totals directly. A wall_per_wire above 1 is time spent beyond moving the bytes at
  // line rate.
  const double n = static_cast<double>(state.iterations());
  state.counters["bytes"] = bytes / n;
  state.counters["rows"] = rows / n;
  state.counters["wire_s"] = wire / n;
  state.counters["wall_s"] = wall / n;
  state.counters["wall_per_wire"] = wall / wire;
  state.counters["host_cpu_s"] = cpu / n;
  state.counters["host_cpu_pct"] = 100.0 * cpu / wall;
  state.counters["flash_requests"] = requests / n;
  state.counters["min_requests"] = minimum / n;
}

// Run exactly once, with the manually set time reported in seconds.
BENCHMARK(BM_FullDownload9600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorn::e2e
