// The main window's "История настроек" menu item over a device with two
// dated settings copies in the program directory.
#include <QAction>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "main/evidence/SettingsSnapshots.h"
#include "main/gui/TFSettingsHistory.h"
#include "main/gui/Vorn2aWindows.h"
#include "testing/ImageBuilder.h"

using namespace vorn;

class TForm1EvidenceTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs on one program directory twice. The first window set is built with no options file, so
  // both evidence actions stay hidden. Only the second set, built after the options file enables
  // the settings history, is expected to show them.
  void settingsHistoryShowsTheChosenDevicesChanges() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString home = tmp.path() + "/Vorn2a";
    {
      // Off by default: the menu stays as it was.
      Vorn2aWindows off(home.toStdString());
      QVERIFY(!off.Form1->findChild<QAction*>("settingsHistoryAction")->isVisible());
      QVERIFY(!off.Form1->findChild<QAction*>("evidenceBundleAction")->isVisible());
    }
    // The options file is written after the first window set has gone at the end of its block, and
    // before the second set is built.
    std::ofstream((home + "/Vorn2a.options").toStdString()) << "settings.history=1\n";
    Vorn2aWindows w(home.toStdString());
    TForm1& f = *w.Form1;
    const std::string devDir = f.Session()->Ini().DevDir();
    // Two copies for serial 4242 that differ only in the contract hour, 10 and then 7, nine days
    // apart. Each call must report kept, so the second copy counts as a change against the first.
    QVERIFY(KeepSnapshotIfChanged(devDir, "4242",
                                  ImageBuilder::AirOrifice("0004242").ContractHour(10).Build(),
                                  EncodeDate(2026, 3, 1) + EncodeTime(9, 0, 0))
                .kept);
    QVERIFY(KeepSnapshotIfChanged(devDir, "4242",
                                  ImageBuilder::AirOrifice("0004242").ContractHour(7).Build(),
                                  EncodeDate(2026, 3, 10) + EncodeTime(9, 0, 0))
                .kept);
    // The serial and a range from 1 to 31 March are set straight on the session. This gives the
    // history window a device to look up and a period that holds both copies.
    f.Session()->Current().serial = "4242";
    f.Session()->Dates().BeginDate = EncodeDate(2026, 3, 1);
    f.Session()->Dates().EndDate = EncodeDate(2026, 3, 31);
    auto* action = f.findChild<QAction*>("settingsHistoryAction");
    QVERIFY(action);
    action->trigger();
    TFSettingsHistory* h = f.SettingsHistoryWindow();
    QVERIFY(h->isVisible());
    // On failure the whole window text goes into the message, so a mismatch shows what the window
    // did list.
    QVERIFY2(h->Text()->toPlainText().contains("Контрактный час: 10 → 7"),
             qPrintable(h->Text()->toPlainText()));
    QVERIFY(f.findChild<QAction*>("evidenceBundleAction")->isVisible());
  }
};

QTEST_MAIN(TForm1EvidenceTest)
#include "TForm1Evidence_qtest.moc"
