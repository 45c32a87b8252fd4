// The mirror against a private PostgreSQL cluster: one device of a depth-60
// download of all families on four channels sent whole (what the mirror of a
// download sends at most), and a sync of 100 such devices from scratch
// (rows/s, the bulk path). peak_rss_mb shows whether memory follows the rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/EventPump.h"
#include "main/archive/ArchiveTableWriter.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/store/CentralStore.h"
#include "main/store/StorePending.h"
#include "main/store/StoreSync.h"
#include "testing/FakeClock.h"
#include "testing/PgCluster.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

constexpr int kDepth = 60;

// Started at first use, stopped and removed when the program ends.
class Cluster {
 public:
  static PgCluster& Get() {
    static Cluster c;
    return c.pg_;
  }

 private:
  Cluster() {
    setenv("PGPASSWORD", PgCluster::Password(), 1);
    if (!pg_.Start()) std::fprintf(stderr, "test cluster: %s\n", pg_.Error().c_str());
  }
  PgCluster pg_;
};

PgCluster& Server() { return Cluster::Get(); }

// A device of four channels (gas, air, steam, liquid) with `kDepth` days of
// hourly and daily rows and two years of monthly rows.
void MakeDevice(const fs::path& home, const std::string& serial) {
  FakeClock clock;
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{clock, pump, dialogs, view};
  EnsureTemplates(home, home / "Data" / "Dev");
  PrepareDeviceTables(home / "Data", home, serial, DeviceKind::Gas, {'V', 'A', 'S', 'L'});
  ArchiveTableWriter w(host, home / "Data", serial, true);
  const TableFamily families[4] = {TableFamily::GVRas, TableFamily::GVSU, TableFamily::Par,
                                   TableFamily::Fluid};
  const TDateTime first = EncodeDate(2026, 1, 10);
  for (int ch = 1; ch <= 4; ++ch) {
    ArchiveRecord r;
    r.family = families[ch - 1];
    for (int day = 0; day < kDepth; ++day) {
      for (int h = 0; h < 24; ++h) {
        r.P = 0.5 + 0.001 * h;
        r.VC = r.VP = r.V = r.M = 10.0 + day + h / 24.0;
        r.T = 15;
        w.Write({ch, ArchivePeriod::Hourly, first + day, h}, r);
      }
      w.Write({ch, ArchivePeriod::Daily, first + day, 0}, r);
    }
    for (int m = 0; m < 24; ++m)
      w.Write({ch, ArchivePeriod::Monthly, IncMonth(EncodeDate(2024, 1, 31), m), 0}, r);
  }
}

// The same tables under another serial.
void CopyDevice(const fs::path& home, const std::string& from, const std::string& to) {
  const fs::path src = DeviceTableDir(home / "Data", from);
  const fs::path dst = home / "Data" / ("V2_" + to);
  fs::create_directories(dst);
  for (const auto& e : fs::directory_iterator(src)) {
    std::string name = e.path().filename().string();
    name.replace(1, from.size(), to);
    fs::copy_file(e.path(), dst / name);
  }
}

// CPU seconds the server process of this connection has used (same machine):
// on a shared machine wall time says little, CPU time says what it costs.
double BackendCpuSeconds(CentralStore& store) {
  PgResult r = store.Connection().Exec("SELECT pg_backend_pid()");
  if (!r.Ok()) return 0;
  std::ifstream in("/proc/" + r.Text(0, 0) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14 || i == 15) ticks += std::atof(f.c_str());
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double SelfCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// A store on a new, empty database; null (the run skipped) when it cannot
// be opened.
std::unique_ptr<CentralStore> FreshStore(benchmark::State& state, const fs::path& home) {
  auto store = std::make_unique<CentralStore>(Server().Url(Server().CreateDatabase()),
                                              home / "Data", home / "Data" / "Dev");
  if (!store->Open()) {
    state.SkipWithError(store->Error().c_str());
    return nullptr;
  }
  return store;
}

void BM_MirrorOneDevice(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("no PostgreSQL cluster");
    return;
  }
  TempDir home("vorn_store_bench_");
  MakeDevice(home.path, "777");
  long long rows = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto store = FreshStore(state, home.path);
    if (!store) {
      state.ResumeTiming();
      break;
    }
    const double c0 = SelfCpuSeconds() + BackendCpuSeconds(*store);
    state.ResumeTiming();
    const MirrorResult r = store->Send("777", MirrorScope{});
    state.PauseTiming();
    cpu += SelfCpuSeconds() + BackendCpuSeconds(*store) - c0;
    state.ResumeTiming();
    if (!r.ok) state.SkipWithError(r.error.c_str());
    rows = r.rowsSent;
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MirrorOneDevice)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SyncDevicesFromScratch(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("no PostgreSQL cluster");
    return;
  }
  const int devices = static_cast<int>(state.range(0));
  TempDir home("vorn_store_bench_");
  MakeDevice(home.path, "1000");
  for (int i = 1; i < devices; ++i) CopyDevice(home.path, "1000", std::to_string(1000 + i));
  const std::vector<std::string> serials = LocalDeviceSerials(home.path / "Data");
  long long rows = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto store = FreshStore(state, home.path);
    if (!store) {
      state.ResumeTiming();
      break;
    }
    rows = 0;
    const double c0 = SelfCpuSeconds() + BackendCpuSeconds(*store);
    state.ResumeTiming();
    for (const std::string& s : serials) {
      const MirrorResult r = store->Send(s, MirrorScope{});
      if (!r.ok) state.SkipWithError(r.error.c_str());
      rows += r.rowsSent;
    }
    state.PauseTiming();
    cpu = SelfCpuSeconds() + BackendCpuSeconds(*store) - c0;
    state.ResumeTiming();
  }
  // Client and server CPU together: the rate of this machine without the
  // other programs it runs.
  state.counters["cpu_s"] = cpu;
  state.counters["rows_per_cpu_s"] = cpu > 0 ? static_cast<double>(rows) / cpu : 0;
  state.counters["devices"] = static_cast<double>(serials.size());
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_SyncDevicesFromScratch)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// `store sync --all` as the console runs it: devices over several connections.
void BM_SyncDevicesParallel(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("no PostgreSQL cluster");
    return;
  }
  const int devices = static_cast<int>(state.range(0));
  const int jobs = static_cast<int>(state.range(1));
  TempDir home("vorn_store_bench_");
  MakeDevice(home.path, "1000");
  for (int i = 1; i < devices; ++i) CopyDevice(home.path, "1000", std::to_string(1000 + i));
  const std::vector<std::string> serials = LocalDeviceSerials(home.path / "Data");
  long long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string db = Server().CreateDatabase();
    {
      // Schema in place first, as after `store init`.
      CentralStore init(Server().Url(db), home.path / "Data", home.path / "Data" / "Dev");
      if (!init.Open()) state.SkipWithError(init.Error().c_str());
    }
    StoreSync sync(Server().Url(db), home.path / "Data", home.path / "Data" / "Dev");
    rows = 0;
    state.ResumeTiming();
    const bool ran =
        sync.Run(serials, jobs, nullptr, [&](size_t, const std::string&, const MirrorResult& r) {
          if (!r.ok) state.SkipWithError(r.error.c_str());
          rows += r.rowsSent;
        });
    if (!ran) state.SkipWithError(sync.Error().c_str());
  }
  state.counters["jobs"] = jobs;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["self_cpu_s"] = SelfCpuSeconds();
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_SyncDevicesParallel)
    ->Args({100, 2})
    ->Args({100, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace vorn
