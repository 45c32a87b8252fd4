// The trend viewer on trend files written here for the simulated gas
// device: range pickers, tables and charts per channel.
#include <QCheckBox>
#include <QDateEdit>
#include <QLineSeries>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QValueAxis>

#include "common/Bytes.h"
#include "main/gui/MonitorChartView.h"
#include "main/gui/TFTrends.h"
#include "main/monitor/TrendFiles.h"
#include "main/session/MonitorHooksFactory.h"
#include "testing/SessionWorld.h"

using namespace vorn;

class TFTrendsTest : public QObject {
  Q_OBJECT

  static CurrentValuesRecord Rec(int channel, float t) {
    CurrentValuesRecord r;
    r.Bytes[0] = 0xC9;
    r.Bytes[4] = static_cast<uint8_t>((channel - 1) << 4);
    PutF32(&r.Bytes[7], 2.0f);
    PutF32(&r.Bytes[11], t);
    return r;
  }

 private slots:
  void rangeTablesAndCharts() {
    SessionWorld w;
    // The device's settings image, as a download leaves it.
    QVERIFY(w.session.Connect(w.request));
    QCOMPARE(SelectDeviceBySerial(w.session, "12345"), DeviceChoice::Loaded);
    const TDateTime now = w.clock.Now();  // 15.03.2026 12:25
    const std::string data = w.ini.DataDir();
    AppendTrendRecord(data, "12345", now - 2.0, Rec(1, 280), nullptr);  // before the range
    AppendTrendRecord(data, "12345", now - 0.5, Rec(1, 290), nullptr);
    AppendTrendRecord(data, "12345", now - 0.4, Rec(1, 291), nullptr);
    AppendTrendRecord(data, "12345", now - 0.3, Rec(3, 400), nullptr);
    TFTrends t(w.host, w.session);
    t.show();
    QCOMPARE(t.ToDate()->date(), QDate(2026, 3, 15));
    QCOMPARE(t.FromDate()->date(), QDate(2026, 3, 14));
    QCOMPARE(t.FromTime()->time(), QTime(0, 0));
    t.Button1Click();
    QCOMPARE(t.Table(1)->rowCount(), 2);
    QCOMPARE(t.Table(1)->horizontalHeaderItem(0)->text(), QString("Дата"));
    QCOMPARE(t.Table(1)->horizontalHeaderItem(1)->text(), QString("T(град.C)"));
    QCOMPARE(t.Table(1)->item(1, 1)->text(), QString("17.85"));
    QCOMPARE(t.Table(3)->rowCount(), 1);
    QCOMPARE(t.Table(3)->columnCount(), 8);  // steam: six parameters
    QCOMPARE(t.ChartView(1)->SeriesCount(), 5);
    QCOMPARE(t.ChartView(1)->Series(0)->count(), 2);
    QVERIFY(t.ChannelBox(1)->isVisibleTo(&t));
    QVERIFY(!t.ChannelBox(2)->isVisibleTo(&t));
    t.FirstClick(1);
    // The whole range is shown: the bar sits in the middle.
    QCOMPARE(t.ScrollBar(1)->value(), 50);
    // The last ten minutes of a 0.1-day span: near the end.
    t.LastClick(1);
    QCOMPARE(t.ScrollBar(1)->value(), 97);

    // "ОТ" after "ДО": one hour before it.
    t.FromDate()->setDate(QDate(2026, 3, 15));
    t.FromTime()->setTime(QTime(12, 0));
    t.ToDate()->setDate(QDate(2026, 3, 15));
    t.ToTime()->setTime(QTime(10, 0));
    t.Button1Click();
    QCOMPARE(t.FromTime()->time(), QTime(9, 0));
    QCOMPARE(t.Table(1)->rowCount(), 1);  // the table is emptied (nothing in that hour)
    QCOMPARE(t.ChartView(1)->SeriesCount(), 0);
  }

  // Every record of the range is a row of its own, its date-time in the
  // first column, however many there are.
  void everyRecordIsARowWithItsTime() {
    SessionWorld w;
    QVERIFY(w.session.Connect(w.request));
    QCOMPARE(SelectDeviceBySerial(w.session, "12345"), DeviceChoice::Loaded);
    const TDateTime now = w.clock.Now();  // 15.03.2026 12:25
    const std::string data = w.ini.DataDir();
    QStringList expected;
    for (int i = 7; i >= 1; --i) {
      const TDateTime at = now - i / 24.0;
      AppendTrendRecord(data, "12345", at, Rec(1, 280 + i), nullptr);
      expected << QString::fromStdString(FormatDateTime(at));
    }
    TFTrends t(w.host, w.session);
    t.show();
    t.Button1Click();
    QTableWidget* table = t.Table(1);
    QCOMPARE(table->rowCount(), expected.size());
    QStringList first;
    for (int r = 0; r < table->rowCount(); ++r) first << table->item(r, 0)->text();
    QCOMPARE(first, expected);
  }

  // Two ranges with as many points each, applied in a row: the chart shows
  // the second range alone. The scroll bar's arrows move the chart too.
  void secondApplyReplacesThePoints() {
    SessionWorld w;
    QVERIFY(w.session.Connect(w.request));
    QCOMPARE(SelectDeviceBySerial(w.session, "12345"), DeviceChoice::Loaded);
    const TDateTime now = w.clock.Now();  // 15.03.2026 12:25
    const std::string data = w.ini.DataDir();
    for (const double back : {1.5, 1.4, 0.5, 0.4}) {
      AppendTrendRecord(data, "12345", now - back, Rec(1, 290), nullptr);
    }
    TFTrends t(w.host, w.session);
    t.show();
    auto apply = [&](int day) {
      t.FromDate()->setDate(QDate(2026, 3, day));
      t.FromTime()->setTime(QTime(0, 0));
      t.ToDate()->setDate(QDate(2026, 3, day));
      t.ToTime()->setTime(QTime(12, 0));
      t.Button1Click();
    };
    // Seconds of the points' date-times.
    auto xs = [&] {
      QList<qint64> v;
      QLineSeries* s = t.ChartView(1)->Series(0);
      for (int i = 0; i < s->count(); ++i) v << qRound64(s->at(i).x() * 86400);
      return v;
    };
    auto seconds = [](TDateTime a, TDateTime b) {
      return QList<qint64>{qRound64(a * 86400), qRound64(b * 86400)};
    };
    apply(14);
    QCOMPARE(xs(), seconds(now - 1.5, now - 1.4));
    apply(15);
    QCOMPARE(xs(), seconds(now - 0.5, now - 0.4));
    // Time and date of the points under the plot.
    const QStringList labels = t.ChartView(1)->BottomLabels();
    QVERIFY(!labels.isEmpty());
    for (const QString& l : labels) QVERIFY2(l.endsWith("<br>15.03.2026"), qPrintable(l));
    // VORN_SHOTS names a folder for a picture of the window to look at.
    if (const QString shots = qEnvironmentVariable("VORN_SHOTS"); !shots.isEmpty()) {
      t.ChannelBox(1)->click();
      QTest::qWait(100);  // the chart lays its axes out in the event loop
      QVERIFY(t.grab().save(shots + "/trends.png"));
    }

    t.FirstClick(1);
    auto* axis = qobject_cast<QValueAxis*>(t.ChartView(1)->BottomAxis());
    QVERIFY(axis);
    const double before = axis->max();
    t.ScrollBar(1)->triggerAction(QAbstractSlider::SliderPageStepSub);
    QVERIFY(axis->max() < before);
    // An arrow moves it as well.
    const double afterTrack = axis->max();
    t.ScrollBar(1)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QVERIFY(axis->max() > afterTrack);
  }
};

QTEST_MAIN(TFTrendsTest)
#include "TFTrends_qtest.moc"
