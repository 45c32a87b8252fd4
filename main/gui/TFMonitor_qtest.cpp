// The monitor window on a session with the simulated gas device: the step
// fills the grid and the charts, the timers follow the step's end, the chart
// settings window hides one series of one channel.
#include <QCheckBox>
#include <QComboBox>
#include <QLineSeries>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include "main/gui/MonitorChartView.h"
#include "main/gui/TFMonitor.h"
#include "main/gui/TFMonitorConfig.h"
#include "main/monitor/TrendFiles.h"
#include "main/session/SessionWorld.h"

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
