/*
 * Qt Test cases for the transfer status window. The Fixture builds a FakeClock, a NullEventPump,
 * RecordingDialogs, the window and a Host that holds them, then hands the host to the window so
 * the stop paths have a target. The cases cover the reset on show, the texts set at construction,
 * the diagnostics reveal, both stop paths, the routing of each TransferLabel and TransferList,
 * progress clamping, and the cap on list length. One case checks that a stop click reaches a loop
 * that pumps Qt events.
 */
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/EventPump.h"
#include "main/gui/QtEventPump.h"
#include "main/gui/TFTrans.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"

using namespace vorn;

class TFTransTest : public QObject {
  Q_OBJECT

  // Names of the controls hidden until the diagnostics button is pressed.
  const QStringList kDiagnostics = {
      "stepLabel",  "errorLabel", "restartLabel",  "captionLabel",     "serialLabel",
      "retryLabel", "stateLabel", "requestLabel",  "bufferStateLabel", "eventLog",
      "outList",    "inList",     "modemResponse", "outCaption",       "inCaption"};
  // These controls are visible whenever the window is shown, whether the diagnostics are open or
  // not.
  const QStringList kAlwaysShown = {"stepText",    "speedText",        "progressBar",
                                    "percentText", "activityMark",     "durationLabel",
                                    "abortButton", "diagnosticsButton"};

  // Members are built in declaration order, so clock, pump and dialogs exist before the window and
  // the host that take them by reference.
  struct Fixture {
    FakeClock clock{40000.5};
    NullEventPump pump;
    RecordingDialogs dialogs;
    TFTrans window{clock};
    Host host{clock, pump, dialogs, window};
    Fixture() { window.SetHost(&host); }
  };

  // isVisible is false for any child of a hidden window, so these checks mean something only after
  // show(); a missing name also gives false.
  static bool Shown(QWidget& w, const QString& name) {
    QWidget* c = w.findChild<QWidget*>(name);
    return c && c->isVisible();
  }

 private slots:
  void showResetsTheWindow() {
    Fixture f;
    f.window.SetProgress(40);
    f.window.SetText(TransferLabel::Duration, "Длительность опроса: 00:01:00");
    f.window.DiagnosticsButtonClick();
    f.window.SetErrorLabelVisible(true);
    // The test expects the monotonic start to be 1234 from Advance and the wall start to be
    // 41000.25 from SetNow. The show below reads both.
    f.clock.Advance(1234);
    f.clock.SetNow(41000.25);
    // show() produces a non-spontaneous show event, which runs FormShow over the window that was
    // just dirtied.
    f.window.show();
    QCOMPARE(f.window.pos(), QPoint(100, 100));
    QCOMPARE(f.window.size(), QSize(600, 200));
    QCOMPARE(f.window.Progress(), 0);
    QCOMPARE(f.window.PercentText(), QString("0%"));
    QCOMPARE(f.window.Text(TransferLabel::Duration), std::string("Длительность опроса: "));
    QCOMPARE(f.window.PollStartTime(), 41000.25);
    QCOMPARE(f.window.PollStartMonotonicMs(), int64_t{1234});
    for (const QString& n : kDiagnostics) QVERIFY2(!Shown(f.window, n), qPrintable(n));
    for (const QString& n : kAlwaysShown) QVERIFY2(Shown(f.window, n), qPrintable(n));
    QCOMPARE(f.window.windowTitle(), QString("Окно статуса передачи данных"));
    QCOMPARE(f.window.findChild<QPushButton*>("abortButton")->text(), QString("Прервать связь"));
    QCOMPARE(f.window.findChild<QWidget*>("diagnosticsButton")->size(), QSize(5, 5));
  }

  // There is no show() here, so these are exactly the texts the constructor writes.
  void designTexts() {
    Fixture f;
    QCOMPARE(f.window.Text(TransferLabel::StepText), std::string("Настройка"));
    QCOMPARE(f.window.Text(TransferLabel::SpeedText), std::string("0"));
    QCOMPARE(f.window.Text(TransferLabel::ActivityMark), std::string("-"));
    QCOMPARE(f.window.Text(TransferLabel::ErrorLabel), std::string("--------"));
    QCOMPARE(f.window.Text(TransferLabel::RestartLabel), std::string("-------"));
    QCOMPARE(f.window.findChild<QLabel*>("captionLabel")->text(), QString("COM.CmdCou"));
    QCOMPARE(f.window.PercentText(), QString("0%"));
  }

  void diagnosticsButtonRevealsEverything() {
    Fixture f;
    f.window.show();
    f.window.SetText(TransferLabel::StateLabel, "Read Set 3 из 16)");
    f.window.AddLine(TransferList::Out, "Out: (83)");
    f.window.SetProgress(25);
    // Clicking through QTest goes through the connected clicked signal rather than a direct call.
    QTest::mouseClick(f.window.findChild<QPushButton*>("diagnosticsButton"), Qt::LeftButton);
    for (const QString& n : kDiagnostics) QVERIFY2(Shown(f.window, n), qPrintable(n));
    // The height grows to 612 while the width stays 600, and the duration text is emptied.
    QCOMPARE(f.window.height(), 612);
    QCOMPARE(f.window.width(), 600);
    QCOMPARE(f.window.Text(TransferLabel::Duration), std::string());
    // The transfer is not disturbed.
    QCOMPARE(f.host.AbortCode, AbortCode(0));
    QCOMPARE(f.window.Progress(), 25);
    QCOMPARE(f.window.Text(TransferLabel::StateLabel), std::string("Read Set 3 из 16)"));
    QCOMPARE(f.window.LineCount(TransferList::Out), 1);
  }

  // byButton picks the abort button or closing the window. The expected codes are compared as
  // ints, 3 for the button and 1 for closing, and only the button sets UserAbort.
  void stopPaths_data() {
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("abortCode");
    QTest::addColumn<bool>("userAbort");
    QTest::newRow("Прервать связь") << true << 3 << true;
    QTest::newRow("window closed") << false << 1 << false;
  }
  void stopPaths() {
    QFETCH(bool, byButton);
    QFETCH(int, abortCode);
    QFETCH(bool, userAbort);
    Fixture f;
    f.window.show();
    if (byButton) {
      QTest::mouseClick(f.window.findChild<QPushButton*>("abortButton"), Qt::LeftButton);
    } else {
      // close() sends the close event that TFTrans::closeEvent handles.
      f.window.close();
    }
    QCOMPARE(static_cast<int>(f.host.AbortCode), abortCode);
    QCOMPARE(f.host.UserAbort, userAbort);
  }

  // Giving each label a distinct text would expose two labels that share a widget, since one would
  // read back the other's text. ModemResponse is included to cover its separate widget.
  void everyLabelKeepsItsOwnText() {
    Fixture f;
    const TransferLabel all[] = {
        TransferLabel::StepText,     TransferLabel::SpeedText,    TransferLabel::ActivityMark,
        TransferLabel::Duration,     TransferLabel::StepLabel,    TransferLabel::ErrorLabel,
        TransferLabel::RestartLabel, TransferLabel::SerialLabel,  TransferLabel::RetryLabel,
        TransferLabel::StateLabel,   TransferLabel::RequestLabel, TransferLabel::BufferState,
        TransferLabel::ModemResponse};
    int i = 0;
    for (TransferLabel l : all) f.window.SetText(l, "текст " + std::to_string(i++));
    i = 0;
    for (TransferLabel l : all) QCOMPARE(f.window.Text(l), "текст " + std::to_string(i++));
  }

  void progressAndLists() {
    Fixture f;
    // A transfer's own percentages carry a space before the sign.
    const std::pair<int, QString> cases[] = {
        {37, "37 %"}, {100, "100 %"}, {140, "100 %"}, {-5, "0 %"}};
    // Each value goes through SetProgress; 140 and -5 check the clamped ends.
    for (const auto& [in, text] : cases) {
      f.window.SetProgress(in);
      QCOMPARE(f.window.PercentText(), text);
    }
    f.window.AddLine(TransferList::EventLog, "Data In 10");
    // Lines go to the list that is named, whatever their text says.
    f.window.AddLine(TransferList::In, "Out: (1)");
    f.window.AddLine(TransferList::In, "Out: (2)");
    QCOMPARE(f.window.LineCount(TransferList::EventLog), 1);
    QCOMPARE(f.window.LineCount(TransferList::In), 2);
    QCOMPARE(f.window.LineCount(TransferList::Out), 0);
    // Clearing one list leaves the others untouched.
    f.window.ClearList(TransferList::In);
    QCOMPARE(f.window.LineCount(TransferList::In), 0);
    QCOMPARE(f.window.LineCount(TransferList::EventLog), 1);
  }

  // A list nobody clears keeps its newest lines only.
  void listsAreBounded() {
    // Adding 5010 lines, "0" to "5009", drops the ten oldest. The first kept line is therefore
    // "10" and the last is kMaxListLines + 9.
    Fixture f;
    for (int i = 0; i < TFTrans::kMaxListLines + 10; ++i) {
      f.window.AddLine(TransferList::EventLog, std::to_string(i));
    }
    auto* log = f.window.findChild<QListWidget*>("eventLog");
    QCOMPARE(log->count(), TFTrans::kMaxListLines);
    QCOMPARE(log->item(0)->text(), QString::number(10));
    QCOMPARE(log->item(log->count() - 1)->text(), QString::number(TFTrans::kMaxListLines + 9));
  }

  // A transfer loop on the GUI thread sees the stop button at its next
  // message processing.
  void stopReachesARunningLoopThroughThePump() {
    // A QtEventPump replaces the fixture's NullEventPump, so ProcessMessages really runs queued Qt
    // events.
    FakeClock clock;
    QtEventPump pump;
    RecordingDialogs dialogs;
    TFTrans window(clock);
    Host host{clock, pump, dialogs, window};
    window.SetHost(&host);
    window.show();
    // A zero timer queues the click; it fires only when the loop below processes events.
    QTimer::singleShot(0, &window, [&] {
      QTest::mouseClick(window.findChild<QPushButton*>("abortButton"), Qt::LeftButton);
    });
    int steps = 0;
    // The step bound ends the test instead of hanging if the click never arrives.
    while (host.AbortCode == AbortCode::None && steps < 1000) {
      window.SetText(TransferLabel::StateLabel, "Read Set " + std::to_string(steps));
      host.pump.ProcessMessages();
      ++steps;
    }
    QCOMPARE(host.AbortCode, AbortCode(3));
    QVERIFY(host.UserAbort);
    QVERIFY(steps < 1000);
  }

  // FormShow hides errorLabel on show, and it also belongs to the hidden diagnostics set.
  // SetErrorLabelVisible shows that one label while the rest stays hidden.
  void errorLabelIsShownByItsWriter() {
    Fixture f;
    f.window.show();
    QVERIFY(!Shown(f.window, "errorLabel"));
    f.window.SetErrorLabelVisible(true);
    QVERIFY(Shown(f.window, "errorLabel"));
  }
};

// Generates main, which creates the application object and runs each private slot as a test.
QTEST_MAIN(TFTransTest)
#include "TFTrans_qtest.moc"
