// The settings history window over a device directory with two dated
// copies: the differences shown, and a bundle written from it.
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QtTest>

#include "main/archive/DeviceFiles.h"
#include "main/evidence/EvidenceBundle.h"
#include "main/evidence/SettingsSnapshots.h"
#include "main/gui/TFSettingsHistory.h"
#include "testing/ImageBuilder.h"
#include "testing/TempDir.h"

namespace vorn {

class TFSettingsHistoryTest : public QObject {
  Q_OBJECT
 private slots:
  // Two snapshots of one device, nine days apart, differ only in the contract hour, 10 and then 7.
  // The later image is also saved as the device's current settings.
  void ShowsTheChangesOfThePeriodAndWritesItsBundle() {
    TempDir dir{"vorn_history_window_"};
    const std::string devDir = (dir.path / "Dev").string();
    const std::string dataDir = (dir.path / "Data").string();
    std::filesystem::create_directories(devDir);
    // Both snapshots are taken at 09:00, and that time appears in the history text checked below.
    const TDateTime day1 = EncodeDate(2026, 3, 1) + EncodeTime(9, 0, 0);
    const TDateTime day2 = EncodeDate(2026, 3, 10) + EncodeTime(9, 0, 0);
    QVERIFY(KeepSnapshotIfChanged(
                devDir, "4242", ImageBuilder::AirOrifice("0004242").ContractHour(10).Build(), day1)
                .kept);
    const auto later = ImageBuilder::AirOrifice("0004242").ContractHour(7).Build();
    QVERIFY(KeepSnapshotIfChanged(devDir, "4242", later, day2).kept);
    QVERIFY(SaveDeviceUsd(devDir, "4242", later).ok());

    TFSettingsHistory w;
    // March 1 to 31 covers both snapshot days, so the change from 10 to 7 shows up in the text.
    w.ShowDevice(devDir, dataDir, "4242", EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31));
    const QString text = w.Text()->toPlainText();
    QVERIFY2(text.contains("Контрактный час: 10 → 7"), qPrintable(text));
    QVERIFY(text.contains("01.03.2026 09:00:00"));

    // A period after the change shows the settings in force, no change.
    w.FromEdit()->setDate(QDate(2026, 3, 11));
    w.ShowClick();
    QVERIFY2(w.Text()->toPlainText().contains("не менялись"), qPrintable(w.Text()->toPlainText()));

    const std::string zip = (dir.path / "b.zip").string();
    // Fixed answers replace the dialogs, so the bundle is written unsigned without user input and
    // then checked by VerifyEvidenceBundle.
    w.askBundlePath = [&] { return zip; };
    w.askSigningKey = [] { return std::string(); };
    w.BundleClick();
    QVERIFY2(w.ResultLabel()->text().contains("Пакет данных записан"),
             qPrintable(w.ResultLabel()->text()));
    QVERIFY(VerifyEvidenceBundle(zip).ok());

    // Cancelling the file question writes nothing.
    std::filesystem::remove(zip);
    // An empty path from the callback acts like cancelling the save dialog.
    w.askBundlePath = [] { return std::string(); };
    w.BundleClick();
    QVERIFY(!std::filesystem::exists(zip));
  }
};

}  // namespace vorn

QTEST_MAIN(vorn::TFSettingsHistoryTest)
#include "TFSettingsHistory_qtest.moc"
