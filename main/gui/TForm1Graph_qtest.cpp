// The main window's "Мониторинг" and "График": shown once their windows
// exist; a graph needs a chosen device; the graph window takes the active
// grid of the main window.
#include <QAction>
#include <QDialog>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "main/gui/QtEventPump.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm1GraphSource.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

using namespace vorn;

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

    // The hourly grid of channel 2 is the active one.
    form.SelectTab(2, TForm1::PeriodTab::Hourly);
    QTableWidget* grid = form.Grid(2, TForm1::PeriodTab::Hourly);
    grid->setColumnCount(3);
    grid->setRowCount(2);
    grid->setHorizontalHeaderLabels({"Дата", "Час", "P"});
    grid->setItem(0, 0, new QTableWidgetItem("15.03.2026"));
    grid->setItem(0, 1, new QTableWidgetItem("1-00"));
    grid->setItem(0, 2, new QTableWidgetItem("2.5"));
    const GraphSource src = GraphSourceOf(form);
    QCOMPARE(src.kind, ArchivePeriod::Hourly);
    QCOMPARE(src.cells.size(), size_t{3});
    QCOMPARE(src.cells[0][2], std::string("P"));
    QCOMPARE(src.cells[1][2], std::string("2.5"));
    QCOMPARE(src.channelCaption, form.ChannelTabs()->tabText(1).toStdString());
  }
};

QTEST_MAIN(TForm1GraphTest)
#include "TForm1Graph_qtest.moc"
