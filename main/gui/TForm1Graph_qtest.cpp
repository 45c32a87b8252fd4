// The main window's "Мониторинг" and "График": shown once their windows
// exist; a graph needs a chosen device; the graph window takes the view of
// the active grid of the main window.
#include <QAction>
#include <QDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveRowIndex.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/gui/ArchiveGridModel.h"

#include "main/gui/QtEventPump.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm1GraphSource.h"
#include "testing/FakeClock.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

using namespace vorn;
namespace fs = std::filesystem;

class TForm1GraphTest : public QObject {
  Q_OBJECT

 private slots:
  void itemsAndTheGraphSource() {
    QTemporaryDir tmp;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    QtEventPump pump;
    FakeClock clock;
    Host host{clock, pump, dialogs, view};
    DeviceSession session(host, (tmp.path() + "/Vorn2a").toStdString());
    TForm1 form(session);
    QVERIFY(!form.MonitorAction()->isVisible());
    QVERIFY(!form.GraphAction()->isVisible());
    QDialog chooser, monitor;
    form.SetGraphChooser(&chooser);
    form.SetMonitorWindow(&monitor);
    QVERIFY(form.MonitorAction()->isVisible());
    QVERIFY(form.GraphAction()->isVisible());
    form.Session()->Current().serial.clear();
    form.GraphClick();
    QCOMPARE(dialogs.Texts(),
             std::vector<std::string>{"Для построения графиков нужно выбрать вычислитель"});

    // The hourly grid of channel 2 is the active one; the graph reads the
    // view it shows from the stored table.
    ImageBuilder b('-');
    b.Serial("12345").Medium(1, 'V').Medium(2, 'V');
    *form.Snapshot() = DeviceSnapshot::FromImage(b.Bytes());
    form.Session()->Current().serial = "12345";
    const fs::path dir = fs::path(form.Session()->Ini().DataDir()) / "V2_12345";
    fs::create_directories(dir);
    const std::string path = (dir / ArchiveTableName("12345", 2, ArchivePeriod::Hourly)).string();
    QVERIFY(DbfTable::Create(path, ArchiveTableSchema(TableFamily::GVRas)).ok());
    {
      DbfTable t;
      QVERIFY(t.Open(path).ok());
      for (int h : {1, 2}) {
        DbfRecord rec = t.NewRecord();
        QVERIFY(rec.SetDateTime("DT", EncodeDate(2026, 3, 15)).ok());
        QVERIFY(rec.SetNumber("H", h).ok());
        QVERIFY(rec.SetNumber("P", 2.5 * h).ok());
        QVERIFY(t.Append(rec).ok());
      }
    }
    form.SelectTab(2, TForm1::PeriodTab::Hourly);
    form.DataView(TForm1::SelectorColours::Reset);
    const GraphSource src = GraphSourceOf(form);
    QCOMPARE(src.kind, ArchivePeriod::Hourly);
    QCOMPARE(src.cells.size(), size_t{3});
    QCOMPARE(src.cells[0][2], std::string("P(МПа)"));
    QCOMPARE(src.cells[1][0], std::string("15.03.2026"));
    QCOMPARE(src.cells[1][1], std::string("1"));
    QCOMPARE(src.cells[1][2], std::string("2.5"));
    QCOMPARE(src.cells[2][2], std::string("5"));
    QVERIFY(!src.periodOn);
    // Every row comes, also those the grid has not shown yet.
    QCOMPARE(src.cells[2], form.GridModel(2, TForm1::PeriodTab::Hourly)->Rows()->Row(1));

    // A channel without a table gives the "-" cells and no header.
    form.SelectTab(1, TForm1::PeriodTab::Hourly);
    form.DataView(TForm1::SelectorColours::Reset);
    const GraphSource none = GraphSourceOf(form);
    QCOMPARE(none.cells, (std::vector<std::vector<std::string>>{{"-", "-"}, {"-", "-"}}));
    form.SelectTab(2, TForm1::PeriodTab::Hourly);
    const GraphSource again = GraphSourceOf(form);
    QCOMPARE(again.cells, src.cells);
    QCOMPARE(src.channelCaption, form.ChannelTabs()->tabText(1).toStdString());
  }
};

QTEST_MAIN(TForm1GraphTest)
#include "TForm1Graph_qtest.moc"
