/*
 * Qt Test checks for the settings viewer. They cover its captions and fixed-pitch memo, and that
 * loading lines round-trips and replaces earlier text. They check that Attach places the command
 * in the device menu and the command bar in the expected order. Finally, connecting a simulated
 * device must fill the viewer, and show it modally only when the stored setting asks for it.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "main/gui/QtEventPump.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm6.h"
#include "testing/SessionWorld.h"
#include "testing/TempDir.h"

using namespace vorn;

class TForm6Test : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheDescriptionLineByLine() {
    TForm6 w;
    QCOMPARE(w.windowTitle(), QString("Hастройка прибора"));
    QCOMPARE(w.PrintButton()->text(), QString("Печать настройки"));
    QCOMPARE(w.ExitButton()->text(), QString("Выход"));
    QVERIFY(w.Memo()->font().fixedPitch() || w.Memo()->font().family() == "Courier New");
    const std::vector<std::string> lines{"", "Прибор:             Ворн-2", "Канал  1:   ГАЗ (СУ)",
                                         std::string(72, '-')};
    w.LoadLines(lines);
    // The empty std::string loads as an empty first line, and Lines keeps it, giving four entries.
    QCOMPARE(w.Lines().size(), 4);
    QCOMPARE(w.Lines().at(1), QString("Прибор:             Ворн-2"));
    QCOMPARE(w.Lines().at(0), QString());
    // Loading again replaces the text.
    w.LoadLines({"x"});
    QCOMPARE(w.Lines(), QStringList{"x"});
  }

  void TheCommandSitsInTheDeviceMenuAndTheCommandBar() {
    vorn::TempDir home;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    QtEventPump pump;
    Host host{SystemClock::Instance(), pump, dialogs, view};
    DeviceSession session(host, home.path.string());
    TForm1 form1(session);
    TForm6 w;
    w.Attach(form1);
    QAction* item = form1.findChild<QAction*>("deviceSettingsAction");
    QVERIFY(item);
    QVERIFY(form1.DeviceMenu()->actions().contains(item));
    const QList<QAction*> bar = form1.CommandBar()->actions();
    const int button = bar.indexOf(form1.findChild<QAction*>("deviceSettingsButton"));
    const int download = bar.indexOf(form1.findChild<QAction*>("downloadButton"));
    QVERIFY(button > download);
    QCOMPARE(bar.at(button)->toolTip(), QString("Настройка прибора"));
    // The command bar's order, whatever is shown of it.
    QStringList hints;
    for (QAction* a : bar) hints << a->toolTip();
    const QStringList order = {"Выбор прибора",          "Скачать архивы",
                               "Настройка прибора",      "Печать архивов прибора",
                               "Открыть архивы прибора", "Настройки программы",
                               "Архив параметров",       "Мониторинг"};
    // Only the leading entries are compared, so actions after them in the bar don't affect the
    // check.
    QCOMPARE(hints.mid(0, order.size()), order);
    QCOMPARE(form1.findChild<QAction*>("graphButton")->toolTip(), QString("График"));
    // The device menu's order.
    QStringList items;
    for (QAction* a : form1.DeviceMenu()->actions()) items << a->text();
    QCOMPARE(items, QStringList({"Выбрать прибор", "Подключиться", "Настройка прибора",
                                 "Мониторинг", "Список опрашиваемых приборов"}));
    // Without the device session there is nothing to describe.
    QVERIFY(!w.N5Click());
  }

  // "Подключиться" puts the description of the settings just read into the
  // viewer, and shows it at once when the settings record says so.
  void connectingFillsTheViewerAndShowsItWhenAsked() {
    // Each pass builds a fresh home directory, clock, simulated line and session, so the two
    // settings cannot affect each other.
    for (const bool show : {false, true}) {
      TempDir home;
      FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
      sim::SimLine line(clock, SessionGas(), {}, std::nullopt);
      RecordingDialogs dialogs;
      RecordingTransferView view;
      QtEventPump pump;
      Host host{clock, pump, dialogs, view};
      DeviceSession session(host, home.path.string());
      TForm1 form1(session);
      DirectPortSettings s;
      // The port opens the simulated line instead of a real transport.
      s.OpenTransport = [&line](std::string*) { return line.Open(); };
      form1.DevLink()->SetPortSettings(s);
      form1.Session()->Ini().SetShowSettingsOnConnect(show);
      TForm6 viewer;
      viewer.Attach(form1);

      bool shownModally = false;
      QStringList linesShown;
      QTimer watch;
      // When the viewer is shown modally, its exec blocks inside trigger. This 10 ms timer runs in
      // that event loop, records the lines while the viewer is the active modal widget, and
      // accepts it so trigger can return.
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() == &viewer) {
          shownModally = true;
          linesShown = viewer.Lines();
          viewer.accept();
        }
      });
      watch.start(10);
      form1.ConnectAction()->trigger();
      watch.stop();

      // The serial read from the simulated device shows that the connection completed.
      QCOMPARE(form1.Session()->Current().serial, std::string("12345"));
      QCOMPARE(shownModally, show);
      QVERIFY(!viewer.isVisible());
      // The viewer is filled whether or not it was shown; on failure the message lists its lines
      // joined by a bar.
      QVERIFY2(viewer.Lines().size() > 10, qPrintable(viewer.Lines().join('|')));
      QVERIFY(viewer.Lines().join('\n').contains("12345"));
      // When the viewer was shown, the lines seen during the modal run are the same ones left
      // after it.
      if (show) QCOMPARE(linesShown, viewer.Lines());
      QVERIFY(form1.isEnabled());
    }
  }
};

QTEST_MAIN(TForm6Test)
#include "TForm6_qtest.moc"
