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

#include "main/gui/MonitorChartView.h"
#include "main/gui/TFGraph.h"
#include "main/gui/TFMessBox.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

using namespace vorn;

class TFGraphTest : public QObject {
  Q_OBJECT

  static GraphSource Hourly() {
    GraphSource s;
    s.kind = 'h';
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
    QVERIFY(g.FileName()->text().endsWith("/Reports/График.xlsx"));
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
