// The monitor window on a session with the simulated gas device: the step
// fills the grid and the charts, the timers follow the step's end, the chart
// settings window hides one series of one channel.
#include <QCheckBox>
#include <QComboBox>
#include <QLineSeries>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>
#include <functional>

#include "common/Bytes.h"
#include "common/StampedRecordFile.h"
#include "main/gui/MonitorChartView.h"
#include "main/gui/TFMonitor.h"
#include "main/gui/TFMonitorConfig.h"
#include "main/monitor/TrendFiles.h"
#include "testing/SessionWorld.h"

using namespace vorn;

class TFMonitorTest : public QObject {
  Q_OBJECT

 private slots:
  void stepsFillGridChartsAndTrendFile() {
    SessionWorld w;
    TFMonitor m(w.host, w.session);
    m.SetDeviceLine([] { return std::string("Прибор 12345"); });
    m.show();
    QCOMPARE(m.LowerStatus(), QString("Прибор 12345"));
    QCOMPARE(m.Grid()->item(0, 6)->text(), QString("Канал 4"));
    QCOMPARE(m.Grid()->item(0, 7)->text(), QString("Значения"));
    QVERIFY(!m.ChannelBox(1)->isVisible());
    QCOMPARE(m.WindowSelector(2)->count(), 5);
    QCOMPARE(m.WindowSelector(2)->itemText(4), QString("8 часов"));

    m.StartClick();
    QVERIFY(m.Timer1().isActive());
    QVERIFY(m.UpperStatus().endsWith(" Старт"));
    for (int i = 0; i < 3; ++i) {
      m.Timer1Timer();
      w.clock.Advance(20000);
    }
    QVERIFY(m.Timer1().isActive());
    QVERIFY(m.Timer2().isActive());
    QVERIFY(m.UpperStatus().endsWith(" Данные приняты успешно"));
    // Channels 1 (gas flowmeter), 2 (air orifice), 3 (steam orifice).
    QCOMPARE(m.Grid()->item(0, 0)->text(), QString("Канал 1 Газ Рас."));
    QCOMPARE(m.Grid()->item(3, 2)->text(), QString("Рдиф. КПа"));
    QCOMPARE(m.Grid()->item(7, 4)->text(), QString("Время"));
    QCOMPARE(m.ChartView(1)->SeriesCount(), 5);
    QCOMPARE(m.ChartView(3)->SeriesCount(), 6);
    QCOMPARE(m.ChartView(4)->SeriesCount(), 0);
    QCOMPARE(m.ChartView(1)->chart()->title(), QString("Канал №1 (ГАЗ (С РАСХОДОМЕРОМ))"));
    QCOMPARE(m.ChartView(1)->Series(0)->pen().width(), 2);
    // The first point of a fresh chart: at 0 on an axis from 0.
    QCOMPARE(m.ChartView(1)->Series(0)->at(0).y(), 0.0);
    QCOMPARE(m.ChartView(1)->Axis(0)->min(), 0.0);
    m.Timer2Timer();
    QVERIFY(m.ChannelBox(1)->isVisible());
    QCOMPARE(m.ChannelBox(3)->text(), QString("(ПАР (СУ))"));
    QVERIFY(!m.ChannelBox(4)->isVisible());
    QVERIFY(std::filesystem::exists(TrendFilePath(w.ini.DataDir(), "12345", 3)));

    // Chart settings: "T" of channel 2 hidden, channel 1 untouched.
    TFMonitorConfig* cfg = m.ConfigWindow();
    cfg->SetChannel(2, &m.Core().Channel(2), &m.Core().Chart(2));
    cfg->FormShow();
    QCOMPARE(cfg->Box(1)->text(), QString("T"));
    QVERIFY(!cfg->Box(5)->isVisibleTo(cfg));
    cfg->Box(1)->setChecked(false);
    cfg->Button1Click();
    m.Timer2Timer();
    QVERIFY(!m.ChartView(2)->Series(0)->isVisible());
    QVERIFY(m.ChartView(2)->Series(1)->isVisible());
    QVERIFY(m.ChartView(1)->Series(0)->isVisible());

    // The display counter wraps: charts emptied, rebuilt by the next record.
    m.Core().SetCounter(MonitorCore::kTickLimit);
    m.Timer2Timer();
    QCOMPARE(m.ChartView(1)->SeriesCount(), 0);
    for (int i = 0; i < 2; ++i) {  // channel 4 (liquid: no chart), then channel 1
      m.Timer1Timer();
      w.clock.Advance(20000);
    }
    QCOMPARE(m.ChartView(1)->SeriesCount(), 5);
    QCOMPARE(m.ChartView(1)->Series(0)->count(), 1);
    QCOMPARE(m.ChartView(1)->Series(0)->at(0).y(), 0.0);
    QCOMPARE(m.ChartView(2)->SeriesCount(), 0);

    m.StopClick();
    QVERIFY(!m.Timer1().isActive());
    QVERIFY(m.UpperStatus().endsWith(" Стоп"));
    m.ExitClick();
    QVERIFY(!m.Timer2().isActive());
  }

  // However the window goes away, nothing keeps polling the device or
  // writing trend files behind it, also when it goes while a step waits.
  void everyWayOfClosingStopsBothTimers() {
    struct Case {
      const char* name;
      bool duringStep;
      std::function<void(TFMonitor&)> close;
    };
    const Case cases[] = {
        {"Esc", false, [](TFMonitor& m) { QTest::keyClick(&m, Qt::Key_Escape); }},
        {"reject", false, [](TFMonitor& m) { m.reject(); }},
        {"close", false, [](TFMonitor& m) { m.close(); }},
        {"Выход", false, [](TFMonitor& m) { m.ExitClick(); }},
        {"Esc while a step waits", true, [](TFMonitor& m) { QTest::keyClick(&m, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
      SessionWorld w;
      TFMonitor m(w.host, w.session);
      m.show();
      QVERIFY(QTest::qWaitForWindowExposed(&m));
      m.StartClick();
      if (c.duringStep) {
        // The first step waits after connecting; the user leaves meanwhile.
        bool closed = false;
        w.clock.SetOnAdvance([&](int64_t) {
          if (!closed) {
            closed = true;
            c.close(m);
          }
        });
        m.Timer1Timer();
        w.clock.SetOnAdvance(nullptr);
      } else {
        m.Timer1Timer();
        w.clock.Advance(20000);
        m.Timer1Timer();
        QVERIFY2(m.Timer1().isActive() && m.Timer2().isActive(), c.name);
        c.close(m);
      }
      QVERIFY2(!m.isVisible(), c.name);
      QVERIFY2(!m.Timer1().isActive(), c.name);
      QVERIFY2(!m.Timer2().isActive(), c.name);
      QVERIFY2(m.Core().Stopped(), c.name);
    }
  }

  // Not maximised, the window still shows every row of its table (the last
  // is "Vc итог"), charts tall enough to read, and time on their bottom axis.
  void tableChartsAndTimeAxisReadable() {
    SessionWorld w;
    TFMonitor m(w.host, w.session);
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    m.StartClick();
    for (int i = 0; i < 12; ++i) {
      m.Timer1Timer();
      for (int s = 0; s < 20; ++s) {
        w.clock.Advance(1000);
        m.Timer2Timer();
      }
    }
    // The charts of the first two channels side by side.
    m.ChannelBox(1)->click();
    m.ChannelBox(2)->click();
    QCoreApplication::processEvents();
    QVERIFY(m.ChartView(1)->isVisible());
    // VORN_SHOTS names a folder for a picture of the window to look at.
    if (const QString shots = qEnvironmentVariable("VORN_SHOTS"); !shots.isEmpty()) {
      QVERIFY(m.grab().save(shots + "/monitor.png"));
    }
    QTableWidget* g = m.Grid();
    QCOMPARE(g->rowCount(), 8);
    QVERIFY2(g->rowViewportPosition(7) + g->rowHeight(7) <= g->viewport()->height(),
             qPrintable(QString("%1 > %2")
                            .arg(g->rowViewportPosition(7) + g->rowHeight(7))
                            .arg(g->viewport()->height())));
    QVERIFY2(m.ChartView(1)->height() >= 240,
             qPrintable(QString::number(m.ChartView(1)->height())));
    const QStringList labels = m.ChartView(1)->BottomLabels();
    QVERIFY(!labels.isEmpty());
    const QRegularExpression timeAndDate("^\\d\\d:\\d\\d:\\d\\d<br>15\\.03\\.2026$");
    for (const QString& l : labels) QVERIFY2(timeAndDate.match(l).hasMatch(), qPrintable(l));
  }

  void configForAChannelWithoutData() {
    MonitorChannelState st;
    ChartModel chart;
    TFMonitorConfig cfg;
    cfg.SetChannel(1, &st, &chart);
    cfg.FormShow();
    QCOMPARE(cfg.Box(1)->text(), QString());
    for (int i = 1; i <= 4; ++i) cfg.Box(i)->setChecked(false);
    st.Params[4].Shown = 1;
    cfg.Button1Click();
    for (int i = 0; i < 4; ++i) QCOMPARE(int(st.Params[static_cast<size_t>(i)].Shown), 0);
    QCOMPARE(int(st.Params[4].Shown), 1);  // the fifth keeps its flag
    QVERIFY(chart.Empty());
  }

  void rs485TakesTheSharedFileNamedByTheSetter() {
    SessionWorld w;
    // The network monitor carries the service operations to the device.
    LinkFields directFields;
    DirectLink direct(w.host, directFields);
    DirectPortSettings ds;
    ds.OpenTransport = [&w](std::string*) { return w.line.Open(); };
    direct.SetPortSettings(ds);
    struct Monitor final : DeviceService {
      Monitor(LinkFields& f, DirectLink& d) : fields(f), direct(d) {}
      bool OpenLink() override { return fields.Connected = direct.OpenLink(); }
      void CloseLink() override { ++closes; }
      ServiceEntry EnterServiceMode(uint8_t b) override { return direct.EnterServiceMode(b); }
      bool ReadRTC(uint8_t* d, int a, int c) override { return direct.ReadRTC(d, a, c); }
      bool ReadFLASH(uint8_t* d, int s, int a, int c) override {
        return direct.ReadFLASH(d, s, a, c);
      }
      void FinishServiceMode() override { ++finishes; }
      LinkFields& fields;
      DirectLink& direct;
      int closes = 0, finishes = 0;
    } monitor(w.fields, direct);
    w.session.Service().SetMonitorService(&monitor);
    w.fields.LinkKind = LinkKind::RS485;
    w.fields.DeviceAddress = 5;
    const std::string shared = (w.home / "monitor" / "TavloData.list").string();
    std::filesystem::create_directories(w.home / "monitor");
    StampedRecord e;
    e.Stamp = w.clock.Now();
    e.Address = 5;
    e.Record[0] = 0xC9;
    e.Record[4] = 0x00;
    PutF32(&e.Record[7], 2.0f);
    PutF32(&e.Record[11], 300.0f);
    QCOMPARE(ReplaceStampedRecords(shared, {e}), StampedFileStatus::Ok);
    TFMonitor m(w.host, w.session);
    m.SetSharedFileSource([&] { return shared; });
    m.show();
    m.StartClick();
    m.Timer1Timer();
    QVERIFY2(m.Timer2().isActive(), qPrintable(m.UpperStatus()));
    QVERIFY2(m.Grid()->item(1, 1), qPrintable(m.UpperStatus()));
    QCOMPARE(m.Grid()->item(1, 1)->text(), QString("26.850"));
    QCOMPARE(monitor.closes, 1);  // the link restarted after a new entry
    const int finishes = monitor.finishes;
    m.Timer1Timer();  // the same entry: service mode ended, nothing new taken
    QCOMPARE(monitor.finishes, finishes + 1);
    QCOMPARE(monitor.closes, 1);
    QVERIFY(m.Timer1().isActive());
  }

  void noLinkStopsTheTimer() {
    SessionWorld w;
    DirectPortSettings s;  // a port that cannot be opened
    s.OpenTransport = [](std::string* error) -> std::unique_ptr<ByteTransport> {
      if (error) *error = "no such port";
      return nullptr;
    };
    w.session.Link().SetPortSettings(s);
    TFMonitor m(w.host, w.session);
    m.show();
    m.StartClick();
    m.Timer1Timer();
    QVERIFY(!m.Timer1().isActive());
    QVERIFY(w.dialogs.Saw("Ошибка34"));
  }
};

QTEST_MAIN(TFMonitorTest)
#include "TFMonitor_qtest.moc"
