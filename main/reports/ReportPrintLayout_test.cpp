/*
 * Checks the header text and the page breaks of the print layout, using one fixed set of header
 * fields and numbered text lines.
 */
#include "main/reports/ReportPrintLayout.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

PrintHeaderFields Fields() {
  PrintHeaderFields f;
  f.now = EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 7);
  f.owner = "Горгаз";
  f.object = "Котельная";
  f.deviceName = "Ворн-2";
  f.serial = "12345";
  f.setupBy = "Иванов";
  f.programVersion = "V6.1";
  f.start = EncodeDate(2007, 3, 5);
  return f;
}

std::vector<std::string> Text(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("line " + std::to_string(i));
  return v;
}

TEST(ReportPrintLayout, HeaderLines) {
  EXPECT_EQ(
      ReportPrintLayout::Header(3, Fields()),
      (std::vector<std::string>{"              Страница 3", "",
                                "              15.03.2026 12:25:07 Вл-ц:Горгаз Объект:Котельная",
                                "              Ворн-2 Зав.№:12345 Иванов V6.1",
                                "              Начало работы:05.03.2007", ""}));
  PrintHeaderFields erased = Fields();
  erased.start.reset();
  // When the start stamp is erased, the start line has nothing after its colon.
  EXPECT_EQ(ReportPrintLayout::Header(1, erased)[4], "              Начало работы:");
}

// Headers where the running count reaches 0, 105, 210; 99 text lines fit
// under each header; every text line keeps its order behind 14 blanks.
TEST(ReportPrintLayout, HeaderEvery105LinesWithIndent) {
  const std::vector<std::string> text = Text(250);
  const std::vector<PrintPage> pages = ReportPrintLayout::Paginate(text, Fields());
  ASSERT_EQ(pages.size(), 3u);
  // With 250 lines, 99 go under each of the first two headers and the remaining 52 go under the
  // third.
  const size_t sizes[3] = {105, 105, 6 + 52};
  std::vector<std::string> body;
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p].number, static_cast<int>(p) + 1);
    EXPECT_TRUE(pages[p].hasHeader);
    EXPECT_EQ(pages[p].lines.size(), sizes[p]);
    EXPECT_EQ(pages[p].lines[0], "              Страница " + std::to_string(p + 1));
    // Skipping the six header lines of each page rebuilds the text body in its original order.
    body.insert(body.end(), pages[p].lines.begin() + 6, pages[p].lines.end());
  }
  ASSERT_EQ(body.size(), text.size());
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(body[i], "              " + text[i]);
}

TEST(ReportPrintLayout, PageBoundaries) {
  struct Case {
    int lines;
    size_t pages;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, 1}, Case{99, 1}, Case{100, 2}, Case{198, 2}, Case{199, 3}}) {
    EXPECT_EQ(ReportPrintLayout::Paginate(Text(c.lines), Fields()).size(), c.pages) << c.lines;
  }
}

// Headers stop after page 201; later lines still print, 105 to a page.
TEST(ReportPrintLayout, HeadersOnAtMost201Pages) {
  const int withHeaders = 201 * 99;
  const std::vector<std::string> text = Text(withHeaders + 250);
  const std::vector<PrintPage> pages = ReportPrintLayout::Paginate(text, Fields());
  ASSERT_EQ(pages.size(), 201u + 3u);
  EXPECT_TRUE(pages[200].hasHeader);
  EXPECT_EQ(pages[200].lines.size(), 105u);
  for (size_t p = 201; p < pages.size(); ++p) {
    EXPECT_FALSE(pages[p].hasHeader);
    EXPECT_EQ(pages[p].lines.front().rfind("              line ", 0), 0u);
  }
  EXPECT_EQ(pages[201].lines.front(), "              line " + std::to_string(withHeaders));
  EXPECT_EQ(pages[201].lines.size(), 105u);
  // The 250 extra lines fill pages 202 and 203 with 105 each, which leaves 40 for page 204.
  EXPECT_EQ(pages[203].lines.size(), 250u - 210u);
  EXPECT_EQ(pages.back().lines.back(), "              " + text.back());
}

}  // namespace
}  // namespace vorn
