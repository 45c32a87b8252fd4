// The device windows against a simulated network on an in-process line:
// node and device search with a silent address, stopping, the grid's
// double-click commands and saving the list.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "netmon/core/TavloMonitor.h"
#include "netmon/gui/TDeviceGrid.h"
#include "netmon/gui/TFDevList.h"
#include "netmon/gui/TFLookDevices.h"
#include "netmon/gui/TFLookModBus.h"
#include "sim/Scenario.h"
#include "sim/SimModbusLine.h"
#include "testing/FakeClock.h"
#include "testing/TempDir.h"

using namespace vorn;
using namespace vorn::netmon;

namespace {

// Devices at 3, 5 and 9 of one scenario; the monitor talks to them in-process.
struct Network {
  // The same scenario answers at 3, 5 and 9, so every found device reports the configured serial.
  Network() : line(clock, network), monitor(dir.path.string(), clock) {
    sim::ScenarioConfig config;
    config.serial = "4321";
    scenario = sim::Scenario::Make(config, nullptr);
    for (int a : {3, 5, 9}) network.Add(a, *scenario, 0);
    monitor.Start();
    monitor.UsePort(std::make_unique<TComPort>(line.Open(), clock, nullptr, nullptr));
    // A no-op gap sleep keeps frames from waiting real time between them.
    monitor.Master().SetGapSleep([](int64_t) {});
  }
  // The number is the address times 100, e.g. 9 gives "900", which the grid shows as "ВОРН-2
  // №900".
  DeviceEntry Entry(uint8_t address) {
    DeviceEntry e;
    e.Address = address;
    e.TypeName = "ВОРН-2";
    e.Number = std::to_string(address * 100);
    return e;
  }

  // line takes clock and network, and monitor takes dir and clock, in the initializer list, so
  // those members must be declared before them.
  TempDir dir;
  FakeClock clock{EncodeDateTime({2009, 3, 7, 14, 5, 9, 0})};
  sim::SimModbusNetwork network;
  sim::SimModbusLine line;
  std::optional<sim::Scenario> scenario;
  TavloMonitor monitor;
};

QString Cell(QTableWidget* grid, int row, int column) {
  QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString("<none>");
}

}  // namespace

class TFDevListTest : public QObject {
  Q_OBJECT

 private slots:
  // With 5 silent, only 3 and 9 are kept. The label ends on 247, the last address probed, and a
  // finished search accepts the dialog.
  void NodeSearchSkipsTheSilentAddressAndClosesWithOk() {
    Network net;
    net.network.Faults().silentAddresses.insert(5);
    TFLookModBus w(net.monitor);
    QCOMPARE(w.windowTitle(), QString("Поиск узлов сети"));
    w.StartSearchClick();
    QCOMPARE(w.Nodes(), (std::vector<uint8_t>{3, 9}));
    QCOMPARE(w.NodeLabel()->text(), QString("247"));
    QCOMPARE(w.FoundLabel()->text(), QString("2"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(w.StartButton()->isEnabled());
  }

  void NodeSearchStopsAtTheStopButton() {
    Network net;
    TFLookModBus w(net.monitor);
    // Rejected is set first, so the final check proves that stopping did not accept.
    w.setResult(QDialog::Rejected);
    // Pressed while the first silent probe waits for its reply.
    net.clock.SetOnAdvance([&](int64_t) {
      // The click is queued rather than made here, so it lands in the search's own event pumping.
      // The hook then removes itself so it fires once.
      if (w.Searching()) QTimer::singleShot(0, w.StopButton(), &QPushButton::click);
      net.clock.SetOnAdvance(nullptr);
    });
    w.StartSearchClick();
    // The search stopped before it reached the last address.
    QVERIFY(w.NodeLabel()->text().toInt() < 247);
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.StartButton()->isEnabled());
    QVERIFY(!w.Searching());
  }

  void DeviceSearchListsTheAnsweringDevices() {
    Network net;
    net.network.Faults().silentAddresses.insert(5);
    TFLookDevices w(net.monitor);
    QCOMPARE(w.windowTitle(), QString("Поиск приборов ВОРН-2"));
    w.SetNodes({3, 5, 9});
    w.StartPollClick();
    TDeviceGrid* g = w.Grid();
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->horizontalHeaderItem(5)->text(), QString("ТМ,с"));
    QCOMPARE(w.AskedLabel()->text(), QString("3"));
    QCOMPARE(w.FoundLabel()->text(), QString("2"));
    QCOMPARE(Cell(g, 1, 0), QString("5"));
    QCOMPARE(Cell(g, 1, 1), QString("Нет прибора"));
    QCOMPARE(Cell(g, 1, 4), QString());
    const auto& list = net.monitor.Devices();
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(int(list[1].Address), 9);
    QCOMPARE(Cell(g, 2, 0), QString("9"));
    QCOMPARE(Cell(g, 2, 1), QString::fromStdString(list[1].Caption()));
    QVERIFY(Cell(g, 2, 1).contains("4321"));
    QCOMPARE(Cell(g, 2, 4), QString("Вкл."));
    QCOMPARE(Cell(g, 2, 5), QString("8"));
    QVERIFY(w.StartButton()->isEnabled() && w.SaveButton()->isEnabled());

    // The row of the missing device does nothing; the row after it is the
    // second device, not the second list entry by row number.
    g->CellDoubleClick(1, 4);
    g->CellDoubleClick(2, 4);
    QVERIFY(list[0].Polled);
    QVERIFY(!list[1].Polled);
    QCOMPARE(Cell(g, 2, 4), QString("Нет"));

    // Nothing is written until "Сохранить список".
    QVERIFY(LoadDeviceList(net.dir.path.string()).empty());
    w.SaveButton()->click();
    const auto saved = LoadDeviceList(net.dir.path.string());
    QCOMPARE(saved.size(), size_t(2));
    QCOMPARE(int(saved[0].Address), 3);
    QVERIFY(!saved[1].Polled);
  }

  void DeviceSearchStoppedPartWayKeepsWhatItFound() {
    Network net;
    TFLookDevices w(net.monitor);
    // Node 7 holds no device: its silent reply lets the stop through.
    w.SetNodes({3, 7, 9});
    // Guards against queuing the stop click more than once.
    int done = 0;
    // Stop once the first device's image has been read.
    net.clock.SetOnAdvance([&](int64_t) {
      // FoundLabel turns "1" once the first device's image is read; the click is queued and
      // handled between steps.
      if (!done && w.FoundLabel()->text() == "1") {
        done = 1;
        QTimer::singleShot(0, w.StopButton(), &QPushButton::click);
      }
    });
    w.StartPollClick();
    net.clock.SetOnAdvance(nullptr);
    QVERIFY(done);
    QCOMPARE(net.monitor.Devices().size(), size_t(1));
    // deviceAsked never ran for node 9, so its row still holds the empty text from ClearRows.
    QCOMPARE(w.Grid()->item(2, 0)->text(), QString());  // node 9 never asked
    QVERIFY(w.StartButton()->isEnabled());
    // A stopped search writes no file.
    QVERIFY(LoadDeviceList(net.dir.path.string()).empty());
  }

  void ListWindowEditsTheTimeoutWithinItsBounds() {
    Network net;
    // The file holds two entries; FormShow loads them into the monitor.
    SaveDeviceList(net.dir.path.string(), {net.Entry(3), net.Entry(9)});
    TFDevList w(net.monitor);
    QCOMPARE(w.windowTitle(), QString("Список приборов ВОРН-2"));
    w.FormShow();
    TDeviceGrid* g = w.Grid();
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(Cell(g, 1, 1), QString("ВОРН-2 №900"));

    QString caption, prompt, shown;
    std::optional<QString> answer;
    g->AskText = [&](const QString& c, const QString& p,
                     const QString& v) -> std::optional<QString> {
      caption = c;
      prompt = p;
      shown = v;
      return answer;
    };
    struct Case {
      std::optional<QString> typed;
      int expected;
    };
    // Each case edits the same entry, starting from the previous result. "3" is rejected and keeps
    // the default 8, "4" is taken, and "1201" is rejected. "1200" is taken, while "12x" and cancel
    // keep it. " 60 " is trimmed to 60, and "-5" is rejected.
    const Case cases[] = {{QString("3"), 8},       {QString("4"), 4},      {QString("1201"), 4},
                          {QString("1200"), 1200}, {QString("12x"), 1200}, {std::nullopt, 1200},
                          {QString(" 60 "), 60},   {QString("-5"), 60}};
    for (const Case& c : cases) {
      answer = c.typed;
      g->CellDoubleClick(1, 5);
      QCOMPARE(net.monitor.Devices()[1].Timeout, c.expected);
      QCOMPARE(Cell(g, 1, 5), QString::number(c.expected));
    }
    QCOMPARE(caption, QString("Установка времени таймаута монитора"));
    QCOMPARE(prompt, QString("Время таймаута, 4-2000 c"));
    // These hold what the last call passed, when the entry stood at 60.
    QCOMPARE(shown, QString("60"));  // the box starts from the current value
    // Only row 1 was edited, so entry 0 keeps its default of 8.
    QCOMPARE(net.monitor.Devices()[0].Timeout, 8);

    // The polling cycle sees the edit at once; the file only after saving.
    QCOMPARE(LoadDeviceList(net.dir.path.string())[1].Timeout, 8);
    w.SaveButton()->click();
    QCOMPARE(LoadDeviceList(net.dir.path.string())[1].Timeout, 60);
  }

  void HintsAndInertColumns() {
    Network net;
    SaveDeviceList(net.dir.path.string(), {net.Entry(3)});
    TFDevList w(net.monitor);
    w.FormShow();
    TDeviceGrid* g = w.Grid();
    QCOMPARE(g->item(0, 1)->toolTip(), QString("Двойной клик для\nчтения настройки прибора"));
    QCOMPARE(g->item(0, 4)->toolTip(), QString("Двойной клик для\nвкл/выкл опроса"));
    QCOMPARE(g->item(0, 5)->toolTip(),
             QString("Двойной клик для установки\nвремени таймаута монитора"));
    // Column 2 has no hint, so its tooltip is empty.
    QCOMPARE(g->item(0, 2)->toolTip(), QString());
    bool asked = false;
    g->AskText = [&](const QString&, const QString&, const QString&) {
      asked = true;
      return std::optional<QString>("5");
    };
    // Columns 0, 2 and 3, and a row past the end, have no command. AskText is never asked, and
    // Polled and Timeout stay as loaded.
    for (int column : {0, 2, 3}) g->CellDoubleClick(0, column);
    g->CellDoubleClick(5, 5);  // past the last row
    QVERIFY(!asked);
    QCOMPARE(net.monitor.Devices()[0].Timeout, 8);
    QVERIFY(net.monitor.Devices()[0].Polled);
  }

  void DeviceColumnReadsTheSettingsText() {
    Network net;
    SaveDeviceList(net.dir.path.string(), {net.Entry(3), net.Entry(5)});
    // Address 5 is silent, so reading its settings fails with the I/O error text.
    net.network.Faults().silentAddresses.insert(5);
    TFDevList w(net.monitor);
    w.FormShow();
    QStringList shown, errors, notes;
    w.Grid()->ShowSettings = [&](const QString& t) { shown << t; };
    w.Grid()->ShowError = [&](const QString& t) { errors << t; };
    w.Grid()->ShowNote = [&](const QString& t) { notes << t; };
    // Address 3 answers, but its simulated flash holds only an empty description.
    w.Grid()->CellDoubleClick(0, 1);
    // The simulated flash holds no description: said so, no blank window.
    QVERIFY(shown.isEmpty());
    QCOMPARE(notes, QStringList{"Описание настройки в приборе отсутствует"});
    QVERIFY(errors.isEmpty());
    w.Grid()->CellDoubleClick(1, 1);
    QCOMPARE(errors, QStringList{"Ошибка I/O во время передачи данных."});
    QVERIFY(shown.isEmpty());
    QCOMPARE(notes.size(), 1);
  }
};

QTEST_MAIN(TFDevListTest)
#include "TFDevList_qtest.moc"
