/*
 * Turns an archive grid of text cells into graphs. The header row decides which of eleven check
 * boxes show, and the ticked boxes give the source columns. Those columns become either chart
 * series for the on-screen viewer or a workbook with a native line chart. All cell reads go
 * through one bounds-checked helper, so short rows and missing columns read as empty text and, as
 * numbers, as zero. BuildGraph and WriteGraphWorkbook take the same column list and both treat row
 * 0 as headers. The workbook is written to a scratch file first and only then published at the
 * target path.
 */
#include "main/monitor/GraphBuilder.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/CodePage.h"
#include "common/Numbers.h"
#include "common/ScratchFile.h"
#include "common/SystemError.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// Any row or column outside the grid, including a negative index, reads as empty text, so callers
// never check sizes themselves.
std::string Cell(const GraphCells& cells, int row, int col) {
  if (row < 0 || row >= static_cast<int>(cells.size())) return "";
  const auto& r = cells[static_cast<size_t>(row)];
  if (col < 0 || col >= static_cast<int>(r.size())) return "";
  return r[static_cast<size_t>(col)];
}

}  // namespace

int FirstGraphColumn(ArchivePeriod kind) { return kind == ArchivePeriod::Hourly ? 2 : 1; }

// Box k (0-based) shows the header of column FirstGraphColumn + k. With an hourly header Дата,
// Час, P, T, VC, boxes 0..2 get P, T and VC, and boxes 3..10 stay empty because their columns do
// not exist.
std::array<std::optional<std::string>, kGraphBoxes> GraphBoxes(const GraphSource& src) {
  std::array<std::optional<std::string>, kGraphBoxes> boxes;
  const int c0 = FirstGraphColumn(src.kind);
  // An empty grid has no header row, so every box stays hidden instead of reading front() of
  // nothing.
  const int columns = src.cells.empty() ? 0 : static_cast<int>(src.cells.front().size());
  for (int k = 1; k <= kGraphBoxes; ++k) {
    const int c = c0 + k - 1;
    if (c < columns && !src.cells.front()[static_cast<size_t>(c)].empty()) {
      boxes[static_cast<size_t>(k - 1)] = src.cells.front()[static_cast<size_t>(c)];
    }
  }
  return boxes;
}

// Hidden boxes are skipped even when ticked, so a box array filled with true still yields only the
// columns that have a header.
std::vector<int> GraphColumns(const GraphSource& src, const std::array<bool, kGraphBoxes>& ticked) {
  std::vector<int> columns;
  const auto boxes = GraphBoxes(src);
  for (int k = 0; k < kGraphBoxes; ++k) {
    if (ticked[static_cast<size_t>(k)] && boxes[static_cast<size_t>(k)]) {
      columns.push_back(FirstGraphColumn(src.kind) + k);
    }
  }
  return columns;
}

std::string GraphLabel(const GraphSource& src, int row) {
  // Utf8Prefix keeps whole characters. The date cell 15.03.2026 (вс) gives its first eleven,
  // "15.03.2026 " with the trailing space. An hourly row then adds a space and 0-0 from 0-00,
  // giving 15.03.2026  0-0 with two spaces.
  std::string label = Utf8Prefix(Cell(src.cells, row, 0), 11);
  if (src.kind == ArchivePeriod::Hourly) label += " " + Utf8Prefix(Cell(src.cells, row, 1), 3);
  return label;
}

double GraphValue(const std::string& text) {
  // Both star runs stand for missing values. They, and any text that fails to convert or converts
  // to infinity or NaN, plot as 0 instead of breaking the axis.
  if (text == "*****" || text == "****") return 0;
  double v = 0;
  return TryStrToFloat(text, v) && std::isfinite(v) ? v : 0;
}

ChartModel BuildGraph(const GraphSource& src, const std::vector<int>& columns) {
  ChartModel chart;
  chart.Title = src.deviceLine;
  const int rows = static_cast<int>(src.cells.size());
  int slot = 0;
  for (int col : columns) {
    ChartSeries s;
    s.Slot = slot;
    // Each series moves its axis 8 % further left than the one before: 0, -8, -16 and so on.
    s.AxisOffsetPercent = -8.0 * slot;
    s.Title = Cell(src.cells, 0, col);
    // Row 0 is the header, so data rows start at 1 and the first point sits at X = 11.
    for (int r = 1; r < rows; ++r) {
      s.Add({static_cast<double>(r + 10), GraphValue(Cell(src.cells, r, col)), GraphLabel(src, r)});
    }
    if (!s.Points.empty()) {
      // Worked example: values of 2.5 with one 0 give MinY 0 and MaxY 2.5, a margin of 0.05, and
      // an axis from -0.05 to 2.55.
      const double e = 0.02 * std::fabs(s.MaxY - s.MinY);
      s.AxisMax = s.MaxY + e;
      s.AxisMin = s.MinY - e;
      if (s.AxisMax == s.AxisMin) {  // a constant series still gets an axis
        s.AxisMin -= 0.5;
        s.AxisMax += 0.5;
      }
      // A bottom-axis minimum of 0 counts as not yet set, so the first series with points replaces
      // it; later series can only widen the range.
      chart.XMin = std::min(chart.XMin == 0 ? s.MinX : chart.XMin, s.MinX);
      chart.XMax = std::max(chart.XMax, s.MaxX);
    }
    chart.Series.push_back(std::move(s));
    ++slot;
  }
  // With no columns or no data rows nothing widened the bottom axis, so it gets a span of 1 to
  // keep min below max.
  if (chart.XMax <= chart.XMin) chart.XMax = chart.XMin + 1;
  return chart;
}

// Text counts as UTF-8 only if NextCodePoint accepts every sequence to the end. A single rejection
// sends the whole file through the code page 1251 conversion.
static bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  char32_t cp = 0;
  while (i < s.size()) {
    if (!NextCodePoint(s, i, cp)) return false;
  }
  return true;
}

std::vector<std::string> ReadReportLines(const std::string& path) {
  std::vector<std::string> lines;
  // The file is read as raw bytes so the encoding test sees it unchanged; a missing or unreadable
  // file gives no lines.
  std::ifstream in(path, std::ios::binary);
  if (!in) return lines;
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  if (!ValidUtf8(text)) text = Cp1251ToUtf8(text);
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) {
    // Stripping a trailing carriage return makes CRLF and LF files give the same lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

GraphExportError WriteGraphWorkbook(const std::string& path, const GraphSource& src,
                                    const std::vector<int>& columns,
                                    const std::vector<std::string>& report, std::string* error) {
  auto fail = [&](GraphExportError e, const std::string& why) {
    if (error) *error = why;
    return e;
  };
  // This check runs before any file is created, so a call with no columns touches nothing on disk.
  if (columns.empty()) return fail(GraphExportError::NoColumns, "no column chosen");
  // The target path is written only by PublishAs, after the workbook has closed without error.
  ScratchFile scratch;
  if (!scratch.Create("vorn-graph")) {
    return fail(GraphExportError::WriteFailed,
                path + ": не удалось создать временный файл: " + SystemErrorText(errno));
  }
  lxw_workbook* wb = workbook_new(scratch.Path().c_str());
  if (!wb) {
    return fail(GraphExportError::WriteFailed,
                path + ": не удалось создать файл: " + SystemErrorText(errno));
  }
  // A null name gives the library's default first-sheet name, Sheet1, which the chart ranges below
  // refer to.
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  const int n = static_cast<int>(columns.size());
  const int rows = static_cast<int>(src.cells.size());
  // Cells that convert to a finite number are stored as numbers so the chart can plot them. Other
  // non-empty text is stored as a string, and empty cells are left blank.
  auto put = [&](int row, int col, const std::string& text) {
    double v = 0;
    if (!text.empty() && TryStrToFloat(text, v) && std::isfinite(v)) {
      worksheet_write_number(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), v,
                             nullptr);
    } else if (!text.empty()) {
      worksheet_write_string(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                             text.c_str(), nullptr);
    }
  };
  // Sheet column 0 holds the point labels from row 1 on, and chosen column j - 1 goes to sheet
  // column j. Row 0 writes the headers as strings and leaves A1 blank.
  for (int r = 0; r < rows; ++r) {
    if (r > 0) {
      worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, GraphLabel(src, r).c_str(), nullptr);
    }
    for (int j = 1; j <= n; ++j) {
      const std::string text = Cell(src.cells, r, columns[static_cast<size_t>(j - 1)]);
      if (r == 0) {
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(j), text.c_str(), nullptr);
      } else {
        put(r, j, text);
      }
    }
  }
  // Description beside the data (column n + 4, rows 1 to 14).
  const lxw_col_t desc = static_cast<lxw_col_t>(n + 3);
  // Report entries 1 to 9 go to sheet rows 0 to 8. With two chosen columns desc is 5, so they land
  // in F1 to F9, and an empty entry leaves its cell blank.
  for (int i = 1; i <= 9; ++i) {
    const size_t line = static_cast<size_t>(i);  // the report's line i + 1
    if (line < report.size() && !report[line].empty()) {
      worksheet_write_string(ws, static_cast<lxw_row_t>(i - 1), desc, report[line].c_str(),
                             nullptr);
    }
  }
  // Rows 9 and 10 stay empty between the report lines and the channel, archive kind and period
  // lines.
  worksheet_write_string(ws, 11, desc, src.channelCaption.c_str(), nullptr);
  // Any kind other than hourly or daily is described as monthly.
  const char* kindText = src.kind == ArchivePeriod::Hourly ? "Тип архива: Часовые архивы"
                         : src.kind == ArchivePeriod::Daily ? "Тип архива: Суточные архивы"
                                                            : "Тип архива: Месячные архивы";
  worksheet_write_string(ws, 12, desc, kindText, nullptr);
  const std::string period =
      src.periodOn ? "График построен за период с " + src.fromDate + " по " + src.toDate
                   : std::string("График отображает весь архив");
  worksheet_write_string(ws, 13, desc, period.c_str(), nullptr);

  lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_LINE);
  const char* sheet = "Sheet1";
  // Data occupy rows 1 to rows - 1, so for 25 rows the values run B2:B25. A grid with only a
  // header still gets the range 1..1 rather than one that ends above its start.
  const lxw_row_t last = static_cast<lxw_row_t>(rows > 1 ? rows - 1 : 1);
  for (int j = 1; j <= n; ++j) {
    lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
    chart_series_set_categories(s, sheet, 1, 0, last, 0);
    chart_series_set_values(s, sheet, 1, static_cast<lxw_col_t>(j), last,
                            static_cast<lxw_col_t>(j));
    chart_series_set_name_range(s, sheet, 0, static_cast<lxw_col_t>(j));
    // A line chart with markers: every series gets a marker of its own.
    static const uint8_t kMarkers[] = {LXW_CHART_MARKER_SQUARE,   LXW_CHART_MARKER_DIAMOND,
                                       LXW_CHART_MARKER_TRIANGLE, LXW_CHART_MARKER_X,
                                       LXW_CHART_MARKER_STAR,     LXW_CHART_MARKER_CIRCLE,
                                       LXW_CHART_MARKER_PLUS};
    // Seven marker kinds cycle, so an eighth series repeats the square.
    chart_series_set_marker_type(s, kMarkers[(j - 1) % 7]);
  }
  // Zeroed font fields keep the library defaults except the rotation; -90 turns the date-and-hour
  // category labels to run upward.
  lxw_chart_font turned{};
  turned.rotation = -90;
  chart_axis_set_num_font(chart->x_axis, &turned);
  chart_title_set_name(chart, src.deviceLine.empty() ? "График" : src.deviceLine.c_str());
  // The chart is anchored at row 15, just below the period line, in the description column.
  worksheet_insert_chart(ws, 15, desc, chart);
  // Closing writes the whole file. errno is read at once, before another call can change it.
  const lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) {
    // The library's English text would sit inside a Russian message.
    const int err = errno;
    const std::string why =
        e == LXW_ERROR_CREATING_XLSX_FILE ? "не удалось создать файл: " + SystemErrorText(err)
        : e == LXW_ERROR_CREATING_TMPFILE
            ? "не удалось создать временный файл: " + SystemErrorText(err)
        : e == LXW_ERROR_MEMORY_MALLOC_FAILED ? std::string("недостаточно памяти")
                                              : "ошибка записи книги: " + SystemErrorText(err);
    return fail(GraphExportError::WriteFailed, path + ": " + why);
  }
  std::string why;
  // The finished scratch file is published at path, and any failure text is passed on with the
  // target name.
  if (!scratch.PublishAs(path, &why)) {
    return fail(GraphExportError::WriteFailed, path + ": не удалось создать файл: " + why);
  }
  return GraphExportError::Ok;
}

}  // namespace vorn
