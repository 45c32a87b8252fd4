// Graphs of an archive grid: the boxes, the series and their ranges, and the
// workbook as an independent reader (openpyxl) sees it.
#include "main/monitor/GraphBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "testing/TempDir.h"

namespace vorn {
namespace {

// A day of hourly rows under a five-column header. P is 2.5 except for the star placeholder at
// hour 5, T runs from 10 to 33, and VC holds text that never converts.
GraphSource Hourly() {
  GraphSource s;
  s.kind = ArchivePeriod::Hourly;
  s.deviceLine = "Ворн-2 №12345";
  s.channelCaption = "Канал 1(ГАЗ (С РАСХОДОМЕРОМ))";
  s.cells.push_back({"Дата", "Час", "P", "T", "VC"});
  for (int h = 0; h < 24; ++h) {
    s.cells.push_back({"15.03.2026 (вс)", std::to_string(h) + "-00", h == 5 ? "*****" : "2.5",
                       std::to_string(10 + h), "abc"});
  }
  return s;
}

// Hourly grids start at column 2, so box 0 is P and box 3 has no column. The daily half uses a
// 14-column header with column 3 empty: that hides box 2 and leaves ten of columns 1 to 11.
TEST(GraphBuilder, BoxesFollowTheHeaderFromTheFirstParameterColumn) {
  GraphSource s = Hourly();
  auto boxes = GraphBoxes(s);
  EXPECT_EQ(boxes[0], "P");
  EXPECT_EQ(boxes[2], "VC");
  EXPECT_FALSE(boxes[3]);
  s.kind = ArchivePeriod::Daily;
  s.cells[0] = std::vector<std::string>(14, "x");
  s.cells[0][3] = "";
  boxes = GraphBoxes(s);
  EXPECT_TRUE(boxes[0]);
  EXPECT_FALSE(boxes[2]);  // an empty header hides its box
  EXPECT_TRUE(boxes[10]);  // columns 1..11 only
  std::array<bool, kGraphBoxes> all{};
  all.fill(true);
  EXPECT_EQ(GraphColumns(s, all).size(), 10u);
}

// Columns 2, 3 and 4 give three series. P's range follows from 0 and 2.5 with a 2 % margin, and
// VC's all-zero values take the constant-series branch.
TEST(GraphBuilder, SeriesPointsLabelsAndRanges) {
  const GraphSource s = Hourly();
  const ChartModel c = BuildGraph(s, {2, 3, 4});
  EXPECT_EQ(c.Title, "Ворн-2 №12345");
  ASSERT_EQ(c.Series.size(), 3u);
  const ChartSeries& p = c.Series[0];
  ASSERT_EQ(p.Points.size(), 24u);  // a day of hours
  EXPECT_EQ(p.Points[0].X, 11);
  EXPECT_EQ(p.Points[0].Label, "15.03.2026  0-0");
  EXPECT_EQ(p.Points[5].Y, 0);  // "*****"
  EXPECT_NEAR(p.AxisMax, 2.55, 1e-9);
  EXPECT_NEAR(p.AxisMin, -0.05, 1e-9);
  EXPECT_EQ(c.Series[1].Title, "T");
  EXPECT_EQ(c.Series[1].AxisOffsetPercent, -8);
  // Text that is no number: zeros on a usable axis.
  EXPECT_LT(c.Series[2].AxisMin, c.Series[2].AxisMax);
  EXPECT_TRUE(BuildGraph(s, {}).Series.empty());
}

// Needs /usr/bin/python3 with openpyxl. The script prints cells and chart references on the six
// lines compared below.
TEST(GraphBuilder, WorkbookHasTheDataTheDescriptionAndALineChart) {
  TempDir dir;
  const std::string xlsx = dir.File("График.xlsx");
  // Entry 0 is skipped by the writer and entry 2 is empty, so F1 and F3 hold text and F2 reads
  // None.
  std::vector<std::string> report = {"head", "Прибор: Ворн-2", "", "Номер: 12345"};
  GraphSource s = Hourly();
  s.periodOn = true;
  s.fromDate = "01.03.2026";
  s.toDate = "15.03.2026";
  std::string error;
  ASSERT_EQ(WriteGraphWorkbook(xlsx, s, {2, 3}, report, &error), GraphExportError::Ok) << error;
  const std::string script = dir.File("check.py");
  std::ofstream(script) << R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(ws["A1"].value, ws["B1"].value, ws["C1"].value, ws["A2"].value, ws["B2"].value, ws["C25"].value)
print(ws["F1"].value, ws["F2"].value, ws["F3"].value, ws["F12"].value)
print(ws["F13"].value)
print(ws["F14"].value)
print(len(ws._charts), type(ws._charts[0]).__name__ if ws._charts else "-")
print(" ".join(x.val.numRef.f + "|" + x.tx.strRef.f for x in ws._charts[0].series))
)";
  const std::string out = dir.File("out.txt");
  // The path is single-quoted for the shell and stderr joins stdout, so a Python failure shows in
  // the assertion message.
  const std::string cmd = "/usr/bin/python3 " + script + " '" + xlsx + "' > " + out + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(out).rdbuf();
  std::ifstream in(out);
  std::string l1, l2, l3, l4, l5, l6;
  std::getline(in, l1);
  std::getline(in, l2);
  std::getline(in, l3);
  std::getline(in, l4);
  std::getline(in, l5);
  std::getline(in, l6);
  // A1 is never written, A2 is the label of hour 0, and C25 is T at hour 23.
  EXPECT_EQ(l1, "None P T 15.03.2026  0-0 2.5 33");
  EXPECT_EQ(l2, "Прибор: Ворн-2 None Номер: 12345 Канал 1(ГАЗ (С РАСХОДОМЕРОМ))");
  EXPECT_EQ(l3, "Тип архива: Часовые архивы");
  EXPECT_EQ(l4, "График построен за период с 01.03.2026 по 15.03.2026");
  EXPECT_EQ(l5, "1 LineChart");
  // Each series takes its values from rows 2 to 25 of its own column and its name from the header
  // cell above.
  EXPECT_EQ(l6, "Sheet1!$B$2:$B$25|Sheet1!$B$1 Sheet1!$C$2:$C$25|Sheet1!$C$1");
}

TEST(GraphBuilder, ChartSeriesAsTheWorkbookRecordsThem) {
  // Markers and the turned labels, in the chart part of the file.
  TempDir dir;
  const std::string xlsx = dir.File("g.xlsx");
  // Source columns 2 and 4 are P and VC; they land in sheet columns B and C whatever their source
  // positions.
  ASSERT_EQ(WriteGraphWorkbook(xlsx, Hourly(), {2, 4}, {}), GraphExportError::Ok);
  const std::string out = dir.File("chart.xml");
  const std::string cmd =
      "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
      "print(z.read('xl/charts/chart1.xml').decode())\" '" +
      xlsx + "' > " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<c:lineChart>"), std::string::npos);
  EXPECT_NE(xml.find("Sheet1!$B$2:$B$25"), std::string::npos);
  EXPECT_NE(xml.find("Sheet1!$C$2:$C$25"), std::string::npos);  // the VC column, second chosen
  EXPECT_NE(xml.find("Sheet1!$A$2:$A$25"), std::string::npos);
  EXPECT_NE(xml.find("Sheet1!$C$1"), std::string::npos);
  EXPECT_EQ(xml.find("Sheet1!$D$2"), std::string::npos);  // no third series
  // The first two series get the first two markers of the cycle, square and diamond.
  EXPECT_NE(xml.find("<c:symbol val=\"square\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<c:symbol val=\"diamond\"/>"), std::string::npos);
  // The rotation of -90 degrees is stored in units of 1/60000 degree: -90 × 60000 = -5400000.
  EXPECT_NE(xml.find("rot=\"-5400000\""), std::string::npos);  // labels turned upward
  // No columns fails before any file work, and a target in a directory that does not exist gives
  // WriteFailed.
  EXPECT_EQ(WriteGraphWorkbook(xlsx, Hourly(), {}, {}), GraphExportError::NoColumns);
  EXPECT_EQ(WriteGraphWorkbook(dir.File("no/such/dir/g.xlsx"), Hourly(), {2}, {}),
            GraphExportError::WriteFailed);
}

}  // namespace
}  // namespace vorn
