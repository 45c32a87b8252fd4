// The main window opening the whole of a large hourly table ("Весь", no
// range chosen): the time until the grid is shown and the memory the window
// takes for it. Run under `/usr/bin/time -v` for the process's peak.
//
//   TForm1Open_bench [--days=N] [--grab=main.png] [benchmark flags]
//
// --days: days of hourly records in the table (default 20834, about 500 000
// rows); --grab: also saves the windows at 1280x800 as PNGs (the graph
// window's with ".graph.png" added).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/gui/QtEventPump.h"
#include "main/gui/TFGraph.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm1GraphSource.h"
#include "testing/FakeClock.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

int g_days = 20834;
std::string g_grab;

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Channel 1 of device "12345" measures gas with a flowmeter; its hourly
// table holds `days` days from 01.01.1970.
void MakeTable(const fs::path& dataDir, int days) {
  const fs::path dir = dataDir / "V2_12345";
  fs::create_directories(dir);
  const std::string path = (dir / ArchiveTableName("12345", 1, ArchivePeriod::Hourly)).string();
  DbfTable::Create(path, ArchiveTableSchema(TableFamily::GVRas));
  DbfTable t;
  t.Open(path);
  DbfRecord rec = t.NewRecord();
  for (int d = 0; d < days; ++d) {
    for (int h = 0; h < 24; ++h) {
      rec.SetText("SERIAL", "12345");
      rec.SetDateTime("DT", EncodeDate(1970, 1, 1) + d);
      rec.SetNumber("H", h);
      rec.SetNumber("P", 0.5 + h * 0.001);
      rec.SetNumber("T", 2900 + h);
      rec.SetNumber("VP", 0.012345 * h + d);
      rec.SetNumber("VC", 0.023456 * h + d);
      rec.SetNumber("NPIT", h == 5 ? 10 : 0);
      t.Append(rec);
    }
  }
}

struct World {
  QTemporaryDir tmp;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  QtEventPump pump;
  FakeClock clock{EncodeDate(2027, 1, 15) + 0.5};
  Host host{clock, pump, dialogs, view};
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<TForm1> form;

  World() {
    session = std::make_unique<DeviceSession>(host, (tmp.path() + "/Vorn2a").toStdString());
    form = std::make_unique<TForm1>(*session);
    ImageBuilder b('-');
    b.Serial("12345");
    b.Medium(1, 'V').Medium(2, 'V').Medium(3, 0xFF).Medium(4, 0xFF);
    *form->Snapshot() = DeviceSnapshot::FromImage(b.Bytes());
    session->Current().serial = "12345";
    session->Current().selected = true;
    session->Current().EarliestDate = EncodeDate(1970, 1, 1);
    session->Current().LatestDate = EncodeDate(1970, 1, 1) + g_days;
    form->resize(1280, 800);
    form->show();
    QApplication::processEvents();
  }
};

void BM_OpenWholeHourlyTable(benchmark::State& state) {
  World w;
  MakeTable(w.session->Ini().DataDir(), g_days);
  const long before = PeakRssKb();
  for (auto _ : state) {
    w.form->SelectTab(1, TForm1::PeriodTab::Hourly);
    w.session->SetRangeChosen(false);
    w.form->DataView(TForm1::SelectorColours::Reset);
    // Until the grid has been painted once.
    w.form->repaint();
    QApplication::processEvents();
  }
  state.counters["table_rows"] = g_days * 24.0;
  state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakRssKb() - before);
  if (!g_grab.empty()) w.form->grab().save(QString::fromStdString(g_grab));
}
BENCHMARK(BM_OpenWholeHourlyTable)->Iterations(1)->Unit(benchmark::kMillisecond);

// The graph window opened over that whole view: it takes every row of the
// table and draws four columns.
void BM_GraphOfWholeHourlyTable(benchmark::State& state) {
  World w;
  MakeTable(w.session->Ini().DataDir(), g_days);
  w.form->SelectTab(1, TForm1::PeriodTab::Hourly);
  w.session->SetRangeChosen(false);
  w.form->DataView(TForm1::SelectorColours::Reset);
  QApplication::processEvents();
  const long before = PeakRssKb();
  for (auto _ : state) {
    TFGraph graph(w.host);
    graph.SetSource([&] { return GraphSourceOf(*w.form); });
    graph.resize(1280, 800);
    graph.show();
    // Pressure, temperature and both volumes drawn.
    for (int k = 1; k <= 4; ++k) graph.Box(k)->setChecked(true);
    graph.Button1Click();
    graph.repaint();
    QApplication::processEvents();
    if (!g_grab.empty()) graph.grab().save(QString::fromStdString(g_grab + ".graph.png"));
  }
  state.counters["table_rows"] = g_days * 24.0;
  state.counters["peak_rss_growth_kb"] = static_cast<double>(PeakRssKb() - before);
}
BENCHMARK(BM_GraphOfWholeHourlyTable)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
  // Our own flags first; the rest goes to the benchmark library.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--days=", 7) == 0) {
      vorn::g_days = std::atoi(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--grab=", 7) == 0) {
      vorn::g_grab = argv[i] + 7;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
