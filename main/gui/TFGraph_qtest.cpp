// The graph window on an hourly grid: boxes, series, printing to PDF as
// vectors, the workbook; the chooser's text.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <cstdlib>

#include "main/gui/MonitorChartView.h"
#include "main/gui/TFGraph.h"
#include "main/gui/TFMessBox.h"
#include "main/gui/WindowSizes.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

using namespace vorn;

class TFGraphTest : public QObject {
  Q_OBJECT

  static GraphSource Hourly() {
    GraphSource s;
    s.kind = ArchivePeriod::Hourly;
    s.deviceLine = "Ворн-2 12345";
    s.channelCaption = "Канал 1";
    s.cells.push_back(
        {"Дата", "Час", "P", "T", "", "Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7", "Q8", "Q9", "Q10"});
    for (int h = 0; h < 24; ++h) {
      std::vector<std::string> row{"15.03.2026", std::to_string(h) + "-00", "2.5",
                                   std::to_string(h)};
      row.resize(15, "1");
      s.cells.push_back(row);
    }
    return s;
  }

 private slots:
  // Only a chart that always shows its whole series draws a long one
  // thinned: the monitor's and trend viewer's charts scroll over theirs and
  // keep every point.
  void longSeriesThinnedOnlyWhereAsked() {
    ChartModel model;
    ChartSeries s;
    for (int i = 0; i < 20000; ++i) s.Add({i + 10.0, (i % 7) * 1.0, ""});
    s.Add({20010.0, 100.0, ""});  // a spike at the end of the run
    model.Series.push_back(s);
    model.XMin = 10;
    model.XMax = 20010;
    for (const bool thin : {false, true}) {
      MonitorChartView view(MonitorChartView::XKind::Counter);
      view.SetThinLongSeries(thin);
      view.Sync(model);
      const int count = view.Series(0)->count();
      if (thin) {
        QVERIFY(count <= 4 * 2048);
        QCOMPARE(view.Series(0)->at(count - 1), QPointF(20010.0, 100.0));
      } else {
        QCOMPARE(count, 20001);
      }
    }
  }

  void boxesSeriesPrintAndWorkbook() {
    FakeClock clock;
    NullEventPump pump;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    Host host{clock, pump, dialogs, view};
    QTemporaryDir tmp;
    QFile report(tmp.filePath("DEVPROG.REP"));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write("Описание\nПрибор Ворн-2\n\nЗаводской номер 12345\n");
    report.close();
    TFGraph g(host);
    g.SetSource([] { return Hourly(); });
    g.SetReportPath([&] { return tmp.filePath("DEVPROG.REP").toStdString(); });
    g.show();
    QVERIFY(g.FileName()->text().endsWith("/Report/График.xlsx"));
    QCOMPARE(g.Box(1)->text(), QString("P"));
    QVERIFY(!g.Box(3)->isVisibleTo(&g));         // an empty header
    QCOMPARE(g.Box(11)->text(), QString("Q8"));  // columns past the eleventh box are not offered
    // Nothing ticked: an empty chart titled with the device line.
    QCOMPARE(g.ChartView()->SeriesCount(), 0);
    QCOMPARE(g.ChartView()->chart()->title(), QString("Ворн-2 12345"));
    g.Box(1)->setChecked(true);
    g.Box(2)->setChecked(true);
    g.Button1Click();
    QCOMPARE(g.ChartView()->SeriesCount(), 2);
    QCOMPARE(g.ChartView()->Series(1)->count(), 24);
    QCOMPARE(g.ChartView()->Series(1)->at(23).y(), 23.0);
    QVERIFY(g.ChartView()->Series(0)->pointsVisible());
    QCOMPARE(g.Model().Series[0].Points[0].Label, std::string("15.03.2026 0-0"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.filePath("graph.pdf"));
    g.PrintTo(printer);
    QFile pdf(tmp.filePath("graph.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(!bytes.contains("/Subtype /Image"));  // lines, not a picture

    g.FileName()->setText(tmp.filePath("out/graph.xlsx"));
    QVERIFY(g.SaveWorkbook());
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import sys,openpyxl; ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]; "
              "print(ws['B1'].value, ws['C1'].value, ws['F1'].value, len(ws._charts), "
              "len(ws._charts[0].series))",
              tmp.filePath("out/graph.xlsx")});
    QVERIFY(py.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
             QString("P T Прибор Ворн-2 1 2"));
  }

  // On the graph's white chart every text and line can be read: the bottom
  // axis names the rows by date and hour, the vertical axes carry numbers,
  // and no series colour fades into the background.
  void axesAndColoursReadable() {
    FakeClock clock;
    NullEventPump pump;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    Host host{clock, pump, dialogs, view};
    TFGraph g(host);
    g.SetSource([] { return Hourly(); });
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    for (int k = 1; k <= 7; ++k) g.Box(k)->setChecked(g.Box(k)->isVisible());
    g.Button1Click();
    // VORN_SHOTS names a folder for a picture of the window to look at.
    if (const QString shots = qEnvironmentVariable("VORN_SHOTS"); !shots.isEmpty()) {
      QTest::qWait(100);  // the chart lays its axes out in the event loop
      QVERIFY(g.grab().save(shots + "/graph.png"));
    }
    MonitorChartView* v = g.ChartView();
    QVERIFY(v->SeriesCount() >= 6);
    const QColor background = v->chart()->backgroundBrush().color();
    auto distinct = [&](const QColor& c) {
      const int d = std::abs(c.red() - background.red()) +
                    std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue());
      return d > 150 && std::abs(qGray(c.rgb()) - qGray(background.rgb())) > 60;
    };
    for (int slot = 0; slot < 7; ++slot) {
      QVERIFY2(distinct(MonitorChartView::SlotColor(slot, MonitorChartView::Background::Light)),
               qPrintable(QString::number(slot)));
    }
    for (int i = 0; i < v->SeriesCount(); ++i) {
      QVERIFY(distinct(v->Series(i)->pen().color()));
      QVERIFY(v->Axis(i)->labelsVisible());
      QVERIFY(distinct(v->Axis(i)->labelsColor()));
    }
    QVERIFY(distinct(v->BottomAxis()->labelsColor()));
    QVERIFY(distinct(v->chart()->titleBrush().color()));
    // Date and hour of rows on the bottom axis, thinned to fit, in order.
    const QStringList labels = v->BottomLabels();
    QVERIFY2(labels.size() >= 3, qPrintable(labels.join('|')));
    QVERIFY(labels.size() <= 24);
    QCOMPARE(labels.first(), QString("15.03.2026 0-0"));
    for (const QString& l : labels) QVERIFY(l.startsWith("15.03.2026 "));
    // A plot to read, not a strip.
    QVERIFY2(v->chart()->plotArea().height() >= 200,
             qPrintable(QString::number(v->chart()->plotArea().height())));
    // Saving with nothing ticked says so.
    for (int k = 1; k <= 11; ++k) g.Box(k)->setChecked(false);
    QVERIFY(!g.SaveWorkbook());
    QVERIFY(dialogs.Saw("Не выбран ни один параметр для графика"));
  }

  // A window opens at the size it was left at.
  void sizeIsRemembered() {
    QTemporaryDir tmp;
    WindowSizes::SetFile(tmp.filePath("Vorn2a.windows").toStdString());
    FakeClock clock;
    NullEventPump pump;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    Host host{clock, pump, dialogs, view};
    {
      TFGraph g(host);
      g.show();
      g.resize(700, 500);
      g.hide();
    }
    TFGraph again(host);
    QCOMPARE(again.size(), QSize(700, 500));
    WindowSizes::SetFile("");
  }

  void chooserText() {
    TFMessBox m;
    QVERIFY(
        m.Text()->toPlainText().contains("Внимание: Мгновенные значения сохраняются \n"
                                         "только при постоянном мониторинге прибора."));
    QCOMPARE(m.windowTitle(), QString("Построение графиков"));
  }
};

QTEST_MAIN(TFGraphTest)
#include "TFGraph_qtest.moc"
