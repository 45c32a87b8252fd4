// One workflow on the line at a time, on screen: a modem dial runs under the
// transfer window with a working stop over the disabled main window, and a
// second "Скачать" during it does nothing.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "main/gui/QtEventPump.h"
#include "main/gui/TFTrans.h"
#include "main/gui/TForm1.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"

using namespace vorn;

namespace {

// The main window and its transfer window on a simulated modem whose far end
// answers only after two minutes, longer than any connect wait.
struct Rig {
  QTemporaryDir tmp;
  RecordingDialogs dialogs;
  QtEventPump pump;
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
  TFTrans transfer{clock};
  Host host{clock, pump, dialogs, transfer};
  sim::SimLine line{
      clock, sim::Scenario::Fixed("gas", "0012345", "15.03.2026 12:20:00"), {}, SlowModem()};
  DeviceSession session{host, (tmp.path() + "/Vorn2a").toStdString()};
  TForm1 form{session};

  Rig() {
    transfer.SetHost(&host);
    form.SetTransferWindow(&transfer);
    form.Session()->Ini().SetLinkType(TIniRecord::kLinkModem);
    form.Session()->Ini().SetPulseDial(false);
    form.Session()->Ini().SetModemWaitTime(60);
    DirectPortSettings s;
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    form.DevLink()->SetPortSettings(s);
    form.Session()->SetStoredPhone([] { return std::string("84951234567"); });
    form.show();
  }
  ~Rig() { form.SetTransferWindow(nullptr); }
  static sim::ModemOptions SlowModem() {
    sim::ModemOptions o;
    o.connectDelayMs = 120000;
    return o;
  }
  QPushButton* StopButton() { return transfer.findChild<QPushButton*>("abortButton"); }
};

}  // namespace

class TForm1WorkflowTest : public QObject {
  Q_OBJECT

 private slots:
  void aDialIsStoppedFromTheTransferWindow() {
    Rig r;
    // What the screen shows while the modem dials, and what a user does then.
    bool seen = false, transferUp = false, stopUsable = false, mainEnabled = true;
    int64_t dialledAt = 0;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (seen || !r.line.Modem()->Dialling()) return;
      seen = true;
      dialledAt = r.clock.MonotonicMs();
      transferUp = r.transfer.isVisible() && r.transfer.isEnabled();
      stopUsable = r.StopButton()->isVisible() && r.StopButton()->isEnabled();
      mainEnabled = r.form.isEnabled();
      r.form.DownloadAction()->trigger();  // a second "Скачать" inside the first
      r.StopButton()->click();
    });
    watch.start();
    const int64_t start = r.clock.MonotonicMs();
    r.form.DownloadAction()->trigger();
    watch.stop();

    QVERIFY(seen);
    QVERIFY(transferUp);
    QVERIFY(stopUsable);
    QVERIFY(!mainEnabled);
    // One dial only, given up at once rather than after the connect wait.
    QCOMPARE(int(r.line.Modem()->Dials().size()), 1);
    QVERIFY2(dialledAt - start < 10000 && r.clock.MonotonicMs() - dialledAt < 15000,
             qPrintable(QString::number(r.clock.MonotonicMs() - dialledAt)));
    QCOMPARE(int(r.host.AbortCode), int(AbortCode::Stopped));
    QVERIFY(!r.form.Session()->Fields().Connected);
    for (const auto& c : r.dialogs.calls) {
      QVERIFY2(c.text.find("Ошибка 4") == std::string::npos, c.text.c_str());
    }
    // Over: the main window is back, the transfer window gone.
    QVERIFY(r.form.isEnabled());
    QVERIFY(!r.transfer.isVisible());
    QVERIFY(!r.form.Session()->Busy());
  }
};

QTEST_MAIN(TForm1WorkflowTest)
#include "TForm1Workflow_qtest.moc"
