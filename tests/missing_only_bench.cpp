// The daily repeat download: a device downloaded yesterday (depth 59, every
// archive kind of four channels) is downloaded again today from
// "vorn2sim --baud 9600", once whole and once with missing-only. Bytes on
// the line, wall time, flash requests and rows written of each; yesterday's
// tables come from a simulator without a baud limit.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/Host.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/TVorn2s.h"
#include "main/link/DirectLink.h"
#include "testing/RecordingDialogs.h"
#include "tests/BenchSupport.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;
// Downloads a device twice into one home directory: first in full from a simulator with no baud
// limit at yesterday's clock, then at today's clock from a 9600-baud simulator, either in full or
// missing-only as the benchmark argument selects. Download wires a DirectLink into TVorn2s through
// FlashCounter, runs StartPoll then DowArch, and gathers a RunResult. Only today's run is timed
// and reported, so the benchmark shows what yesterday's tables save.
constexpr int kBaud = 9600;
const char* const kYesterday = "14.03.2026 12:20:00";
const char* const kToday = "15.03.2026 12:20:00";

// Passes every DeviceService call straight to the wrapped service and counts only ReadFLASH calls;
// the count goes up before the call, so failed reads are counted too.
class FlashCounter final : public DeviceService {
 public:
  explicit FlashCounter(DeviceService& inner) : inner_(inner) {}
  bool OpenLink() override { return inner_.OpenLink(); }
  void CloseLink() override { inner_.CloseLink(); }
  ServiceEntry EnterServiceMode(uint8_t b) override { return inner_.EnterServiceMode(b); }
  bool ReadRTC(uint8_t* d, int a, int c) override { return inner_.ReadRTC(d, a, c); }
  bool ReadFLASH(uint8_t* d, int s, int a, int c) override {
    ++requests;
    return inner_.ReadFLASH(d, s, a, c);
  }
  void FinishServiceMode() override { inner_.FinishServiceMode(); }
  int requests = 0;

 private:
  // A reference, so the wrapped service must outlive the counter; in Download it is the DirectLink
  // created earlier in the same scope.
  DeviceService& inner_;
};

// When the link does not open, Download returns this with ok still false and every counter zero.
struct RunResult {
  bool ok = false;
  double wall = 0, cpu = 0;
  long bytes = 0;
  int requests = 0, rows = 0;
};

RunResult Download(const fs::path& home, const std::string& link, bool missingOnly) {
  RunResult r;
  ByteCounts counts;
  NullEventPump pump;
  RecordingDialogs dialogs;
  for (int i = 0; i < 20; ++i) dialogs.answers.push_back(1);  // go on after five minutes
  QuietTransferView view;
  Host host{SystemClock::Instance(), pump, dialogs, view};
  LinkFields fields;
  DirectLink dl(host, fields);
  dl.SetPortSettings(CountingPort(link, counts));
  dl.BeginTransfer();
  // Returning here leaves r.ok false, so the caller skips instead of timing a run that never
  // started.
  if (!dl.OpenLink()) return r;
  FlashCounter service(dl);
  CurrentDevice current;
  DeviceSnapshot device;
  TVorn2s acq(host, service, fields, current, device);
  // Both lambdas capture dl by reference; this holds because dl is declared before acq and is
  // destroyed after it.
  acq.HandshakeSerial = [&dl] { return dl.CurrentDeviceNumber; };
  acq.RequestCurrentValues = [&dl](int limit, CurrentValuesRecord& rec,
                                   const CurrentValuesWait& wait) {
    return dl.RequestCurrentValues(limit, rec, wait);
  };
  DownloadOptions o;
  o.dataDir = home / "Data";
  o.devDir = home / "Data" / "Dev";
  o.progDir = home;
  o.depth = 59;
  o.kinds.fill(true);
  o.missingOnly = missingOnly;
  acq.SetOptions(o);
  // Discards the bytes exchanged while opening the link, so r.bytes covers only StartPoll and
  // DowArch.
  counts = {};
  const double cpu0 = CpuSeconds();
  const double t0 = MonoSeconds();
  acq.StartPoll();
  acq.DowArch();
  r.wall = MonoSeconds() - t0;
  r.cpu = CpuSeconds() - cpu0;
  dl.CloseLink();
  // The run counts as complete only if the host saw no abort and the download filled in the device
  // serial.
  r.ok = host.AbortCode == AbortCode::None && !device.Serial.empty();
  r.bytes = counts.written + counts.read;
  r.requests = service.requests;
  // Adds up the rows written to all tables into a single total.
  for (const auto& [table, n] : acq.RowsWritten()) r.rows += n;
  return r;
}

void BM_DailyRepeat9600(benchmark::State& state) {
  // A range of 1 selects missing-only and 0 selects the full download; both are registered below.
  const bool missingOnly = state.range(0) != 0;
  for (auto _ : state) {
    // Yesterday's tables, quickly.
    SimProcess fast;
    if (!fast.Start({"--scenario", "gas", "--clock", kYesterday})) {
      state.SkipWithError(fast.Error().c_str());
      return;
    }
    const fs::path home = fs::path(fast.Directory()) / "home";
    fs::create_directories(home / "Data" / "Dev");
    EnsureTemplates(home, home / "Data" / "Dev");
    // Yesterday's run always downloads in full, so today's missing-only run starts from complete
    // tables.
    if (!Download(home, fast.Link(), false).ok) {
      state.SkipWithError("yesterday's download did not complete");
      return;
    }
    fast.Stop();

    SimProcess slow;
    if (!slow.Start({"--scenario", "gas", "--clock", kToday, "--baud", std::to_string(kBaud)})) {
      state.SkipWithError(slow.Error().c_str());
      return;
    }
    const RunResult r = Download(home, slow.Link(), missingOnly);
    slow.Stop();
    if (!r.ok) {
      state.SkipWithError("today's download did not complete");
      return;
    }
    // Manual time, so simulator start-up and yesterday's download are left out of the measurement.
    state.SetIterationTime(r.wall);
    state.counters["bytes"] = static_cast<double>(r.bytes);
    // Ten bits per byte at 9600 baud; for example, 96000 bytes give 100 s of line time, which can
    // be compared with wall_s.
    state.counters["wire_s"] = r.bytes * 10.0 / kBaud;
    state.counters["wall_s"] = r.wall;
    state.counters["host_cpu_s"] = r.cpu;
    state.counters["flash_requests"] = r.requests;
    state.counters["rows"] = r.rows;
  }
}

// One iteration, because each one starts two simulator processes and a download at 9600 baud.
BENCHMARK(BM_DailyRepeat9600)
    ->ArgName("missing_only")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vorn::e2e
