// Filling a grid from a table of the size a download leaves: 60 days of
// hourly records.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveRowIndex.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/ArchiveView.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

fs::path MakeTable(int days, int firstYear = 2009) {
  const fs::path dir = fs::temp_directory_path() / "archive_view_bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "V2_12345");
  const std::string path =
      (dir / "V2_12345" / ArchiveTableName("12345", 1, ArchivePeriod::Hourly)).string();
  DbfTable::Create(path, ArchiveTableSchema(TableFamily::GVRas));
  DbfTable t;
  t.Open(path);
  for (int d = 0; d < days; ++d) {
    for (int h = 0; h < 24; ++h) {
      DbfRecord rec = t.NewRecord();
      rec.SetText("SERIAL", "12345");
      rec.SetDateTime("DT", EncodeDate(firstYear, 1, 1) + d);
      rec.SetNumber("H", h);
      rec.SetNumber("P", 0.5 + h * 0.001);
      rec.SetNumber("T", 2900 + h);
      rec.SetNumber("VP", 0.012345 * h);
      rec.SetNumber("VC", 0.023456 * h);
      rec.SetNumber("NPIT", h == 5 ? 10 : 0);
      t.Append(rec);
    }
  }
  return dir;
}

void BM_HourlyGrid(benchmark::State& state) {
  const fs::path dir = MakeTable(static_cast<int>(state.range(0)));
  ArchiveViewRequest r;
  r.dataDir = dir;
  r.serial = "12345";
  r.channel = 1;
  r.period = ArchivePeriod::Hourly;
  r.info.medium = 'V';
  for (auto _ : state) {
    ArchiveGrid g = ArchiveView::Build(r);
    benchmark::DoNotOptimize(g.cells.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 24);
  fs::remove_all(dir);
}
BENCHMARK(BM_HourlyGrid)->Arg(1)->Arg(60)->Unit(benchmark::kMillisecond);

// The main window opening one month of a table of about 500 000 hourly
// records (57 years): only that month's records are decoded and kept, so
// the memory taken does not grow with the table.
long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_MonthOfLargeTable(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  const fs::path dir = MakeTable(days, 1970);
  ArchiveViewRequest r;
  r.dataDir = dir;
  r.serial = "12345";
  r.channel = 1;
  r.period = ArchivePeriod::Hourly;
  r.info.medium = 'V';
  r.rangeFilter = true;
  r.begin = EncodeDate(2000, 3, 1);
  r.end = EncodeDate(2000, 3, 31);
  const long before = PeakRssKb();
  size_t decoded = 0, shown = 0;
  for (auto _ : state) {
    ArchiveGrid head;
    std::vector<std::vector<std::string>> cells;
    const ArchiveStreamStats s = ArchiveView::Stream(r, head, [&](std::vector<std::string>& c) {
      cells.push_back(c);
      return true;
    });
    decoded = s.decoded;
    shown = cells.size();
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["table_rows"] = days * 24.0;
  state.counters["rows_decoded"] = static_cast<double>(decoded);
  state.counters["rows_shown"] = static_cast<double>(shown);
  state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakRssKb() - before);
  fs::remove_all(dir);
}
BENCHMARK(BM_MonthOfLargeTable)->Arg(20834)->Iterations(3)->Unit(benchmark::kMillisecond);

// The main window opening the whole of that table ("Весь"): one pass notes
// the rows, and only those on the screen are decoded. The memory taken is
// the row index, a few bytes a row.
void BM_WholeLargeTableOnDemand(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  const fs::path dir = MakeTable(days, 1970);
  ArchiveViewRequest r;
  r.dataDir = dir;
  r.serial = "12345";
  r.channel = 1;
  r.period = ArchivePeriod::Hourly;
  r.info.medium = 'V';
  const long before = PeakRssKb();
  size_t rows = 0, decoded = 0;
  for (auto _ : state) {
    const ArchiveRowIndex index(r);
    std::vector<std::string> cells;
    // A screenful at the start and one at the end.
    for (size_t i = 0; i < 50 && i < index.RowCount(); ++i) index.Row(i, cells);
    for (size_t i = index.RowCount() - 50; i < index.RowCount(); ++i) index.Row(i, cells);
    rows = index.RowCount();
    decoded = index.DecodedRows();
    benchmark::DoNotOptimize(cells.data());
  }
  state.counters["table_rows"] = days * 24.0;
  state.counters["rows_indexed"] = static_cast<double>(rows);
  state.counters["rows_decoded"] = static_cast<double>(decoded);
  state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakRssKb() - before);
  fs::remove_all(dir);
}
BENCHMARK(BM_WholeLargeTableOnDemand)->Arg(20834)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn
