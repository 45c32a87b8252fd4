// The written files read back: the .txt bytes, and the .docx and .xlsx
// opened by independent readers (Debian's python3-docx and python3-openpyxl).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "main/reports/DocxReport.h"
#include "main/reports/ReportText.h"
#include "main/reports/ReportTextFile.h"
#include "main/reports/XlsxReport.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

// Reads in binary so CR bytes and single-byte encodings come back unchanged.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Imports the module in a child Python process; a zero exit status means it is installed. The
// tests skip when it is missing.
bool HasModule(const char* module) {
  const std::string cmd = std::string("/usr/bin/python3 -c 'import ") + module + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python script; returns its standard output ("" and a failure on error).
std::string RunPython(const TempDir& dir, const std::string& script) {
  // Writes the script into the temporary directory and sends both output streams to one file. A
  // nonzero exit is recorded as a test failure, but the text is still returned so the expectations
  // can show it.
  const std::string py = dir.File("check.py");
  std::ofstream(py) << script;
  const std::string out = dir.File("out.txt");
  const std::string cmd = "/usr/bin/python3 " + py + " > " + out + " 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string text = ReadAll(out);
  EXPECT_EQ(rc, 0) << text;
  return text;
}

// The header and two days, where "*****" in the second day is not a number. The expected totals
// row shows P as 0.5 and Vр as 100 + 50.5 = 150.5.
const GridCells kGrid = {
    {"Дата", "P(МПа)", "Vр(м3)"},
    {"01.03.2021", "0.5", "100"},
    {"02.03.2021", "*****", "50.5"},
};

TEST(ReportFilesTest, TxtIsCp1251WithCrLf) {
  TempDir dir;
  const std::string path = dir.File("Отчет.txt");
  ASSERT_TRUE(ReportTextFile::WriteTxt(path, {"Итог:", "", "ab"}).ok());
  // Each Cyrillic letter is written as one byte, and every line, the empty one too, ends with CR
  // LF.
  EXPECT_EQ(ReadAll(path), "\xC8\xF2\xEE\xE3:\r\n\r\nab\r\n");
  // Replaced whole, never appended to.
  ASSERT_TRUE(ReportTextFile::WriteTxt(path, {"x"}).ok());
  EXPECT_EQ(ReadAll(path), "x\r\n");
  // A directory that does not exist is an error with the file's name.
  ReportStatus st = ReportTextFile::WriteTxt(dir.File("none/a.txt"), {"x"});
  EXPECT_EQ(st.code, ReportError::Write);
  EXPECT_NE(st.text.find("none/a.txt"), std::string::npos);
}

TEST(ReportFilesTest, ClipboardLinesEndWithCarriageReturn) {
  // Each line, including an empty one, ends with a lone CR.
  EXPECT_EQ(ReportTextFile::ClipboardText({"a", "", "Итог"}), "a\r\rИтог\r");
}

TEST(ReportFilesTest, WordRowsLeaveTheTableWhenTheyStartWithABlank) {
  // Cells are split at '#' and '|'. A line that starts with a blank, or is empty, is not a table
  // row. A trailing '#' yields an empty last cell, so "a#b#" has 3 parts.
  EXPECT_TRUE(DocxReport::IsTableRow(DocxReport::SplitCells("Дата      #P(МПа)|")));
  EXPECT_TRUE(DocxReport::IsTableRow(DocxReport::SplitCells("_         #x|")));
  EXPECT_FALSE(DocxReport::IsTableRow(DocxReport::SplitCells(" Печать архива")));
  EXPECT_FALSE(DocxReport::IsTableRow(DocxReport::SplitCells("")));
  EXPECT_EQ(DocxReport::SplitCells("a#b#").size(), 3u);
}

TEST(ReportFilesTest, DocxOpensInPythonDocx) {
  if (!HasModule("docx")) GTEST_SKIP() << "Debian's python3-docx is not installed";
  TempDir dir;
  std::vector<std::string> archive = {" ", " Печать архива канала 1 с 01.03.2021 по 31.03.2021"};
  for (std::string& l : ReportText::WriteGridTable(kGrid, ReportMode::Word, ArchivePeriod::Daily)) {
    archive.push_back(l);
  }
  // The settings text carries '<', '&' and '"', which must read back unchanged after passing
  // through the XML.
  const DocxWriter doc =
      DocxReport::Build({"Настройка <1> & \"2\""}, archive, {"История удержаний за период"});
  const std::string path = dir.File("Отчет.docx");
  ASSERT_TRUE(doc.Save(path, "Ошибка Word").ok());
  const std::string out = RunPython(dir, R"(
import docx
d = docx.Document(')" + path + R"(')
for p in d.paragraphs:
    if p.text.strip():
        print('P', p.text, '|', p.runs[0].font.name if p.runs else '', p.runs[0].font.size.pt if p.runs and p.runs[0].font.size else '')
for t in d.tables:
    print('T', len(t.rows), len(t.columns), round(t.columns[0].width.pt))
    for r in t.rows:
        print('R', '/'.join(c.text for c in r.cells))
# A date of ten monospace characters (0.6 em each) and the cell's margins
# must fit the first column, or every date wraps.
from docx.oxml.ns import qn
t = d.tables[0]
tc = t.rows[1].cells[0]._tc
mar = tc.tcPr.find(qn('w:tcMar'))
side = lambda n: int(mar.find(qn('w:' + n)).get(qn('w:w'))) / 20 if mar is not None else 5.4
need = 10 * 0.6 * 10 + side('left') + side('right')
print('FIT', need <= t.columns[0].width.pt, need)
)");
  // Ten characters at 0.6 em of 10 points need 60 points of text. With the cell's side margins the
  // total must stay within the first column: for a width of 65, the margins may add at most 5
  // points. The 5.4-point default per side would not fit.
  EXPECT_NE(out.find("FIT True"), std::string::npos) << out;
  EXPECT_NE(out.find("P Настройка <1> & \"2\""), std::string::npos) << out;
  // The archive line has no font of its own (None) at 10 points, while the history line names
  // Courier New.
  EXPECT_NE(out.find("P  Печать архива канала 1 с 01.03.2021 по 31.03.2021 | None 10.0"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("P История удержаний за период | Courier New 10.0"), std::string::npos) << out;
  EXPECT_NE(out.find("T 5 3 65"), std::string::npos) << out;
  EXPECT_NE(out.find("R Дата      /P(МПа) /Vр(м3) |"), std::string::npos) << out;
  EXPECT_NE(out.find("R Итог:/0.5    /150.5   "), std::string::npos) << out;
}

TEST(ReportFilesTest, XlsxOpensInOpenpyxl) {
  if (!HasModule("openpyxl")) GTEST_SKIP() << "Debian's python3-openpyxl is not installed";
  TempDir dir;
  ReportSheet sheet;
  sheet.name = "Канал2";
  sheet.cells = kGrid;
  // Totals come from the same grid and are expected as the "Итог:" row with 0.5 and 150.5.
  sheet.totals = ReportText::Totals(kGrid, ArchivePeriod::Daily);
  const std::string path = dir.File("Отчет.xlsx");
  ASSERT_TRUE(XlsxReport::Write(path, {"Строка 1", "Строка 2"}, {sheet}).ok());
  const std::string out = RunPython(dir, R"(
import openpyxl
wb = openpyxl.load_workbook(')" + path + R"(')
print(wb.sheetnames)
s = wb['Настройки']
print(s['A1'].value, '|', s['A2'].value)
c = wb['Канал2']
for row in c.iter_rows(values_only=True):
    print(row)
)");
  // The settings lines go to a first sheet, "Настройки", one per cell down column A. Numeric cells
  // read back as numbers, and "*****" stays text.
  EXPECT_NE(out.find("['Настройки', 'Канал2']"), std::string::npos) << out;
  EXPECT_NE(out.find("Строка 1 | Строка 2"), std::string::npos) << out;
  EXPECT_NE(out.find("('Дата', 'P(МПа)', 'Vр(м3)')"), std::string::npos) << out;
  EXPECT_NE(out.find("('01.03.2021', 0.5, 100)"), std::string::npos) << out;
  EXPECT_NE(out.find("('02.03.2021', '*****', 50.5)"), std::string::npos) << out;
  EXPECT_NE(out.find("('Итог:', 0.5, 150.5)"), std::string::npos) << out;

  // Laid out to be read and printed: widths from the content, the header
  // row bold, frozen and repeated, one page wide; a wide sheet in landscape.
  ReportSheet wide = sheet;
  wide.name = "Канал3";
  // Widens every row to 16 columns of ten-character numbers. This wide sheet is expected in
  // landscape, and the three-column one in portrait.
  for (auto& row : wide.cells) row.resize(16, "123456.789");
  wide.cells[0] = std::vector<std::string>(16, "Vc итог(т.м3)");
  wide.cells[0][0] = "Дата";
  ASSERT_TRUE(XlsxReport::Write(path, {}, {sheet, wide}).ok());
  const std::string layout = RunPython(dir, R"(
import openpyxl
wb = openpyxl.load_workbook(')" + path + R"(')
for name in ('Канал2', 'Канал3'):
    c = wb[name]
    widths = [c.column_dimensions[l].width for l in 'ABC']
    print(name, 'date-fits', widths[0] >= len('01.03.2021'), 'bold', c['A1'].font.b, c['B1'].font.b,
          'freeze', c.freeze_panes, 'titles', c.print_title_rows.replace('$', ''),
          'fit', c.sheet_properties.pageSetUpPr.fitToPage, c.page_setup.fitToWidth or 1,
          c.page_setup.fitToHeight, c.page_setup.orientation)
    print(name, 'B-fits', widths[1] >= len('123456.789') if name == 'Канал3' else widths[1] >= 6)
)");
  // Expects column A wide enough for a date, a bold header row, panes frozen at B2, row 1 repeated
  // on each page, and fitting one page wide with no height limit.
  EXPECT_NE(layout.find("Канал2 date-fits True bold True True freeze B2 titles 1:1 fit True 1 0"),
            std::string::npos)
      << layout;
  EXPECT_NE(layout.find("Канал2 date-fits True bold True True freeze B2 titles 1:1 fit True 1 0 "
                        "portrait"),
            std::string::npos)
      << layout;
  EXPECT_NE(layout.find("Канал3 date-fits True bold True True freeze B2 titles 1:1 fit True 1 0 "
                        "landscape"),
            std::string::npos)
      << layout;
  EXPECT_NE(layout.find("Канал3 B-fits True"), std::string::npos) << layout;

  // A path in a directory that does not exist gives back the fixed user error text.
  EXPECT_EQ(XlsxReport::Write(dir.File("none/x.xlsx"), {}, {sheet}).text,
            "Ошибка73: Ощибка вывода данных в Excel ");
}

}  // namespace
}  // namespace vorn
