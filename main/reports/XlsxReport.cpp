/*
 * Writes report sheets as an xlsx workbook with libxlsxwriter: first a settings sheet with one
 * string per line, then one sheet per ReportSheet holding its cells, a bold first row and a totals
 * row below them. The workbook is built in a scratch file and published to the requested path only
 * when every write and the close succeed. The first error stops all further writes and is returned
 * as a write failure.
 */
#include "main/reports/XlsxReport.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/Numbers.h"
#include "common/ScratchFile.h"
#include "common/Utf8Text.h"

namespace vorn {
namespace {

// Cells that read as numbers go in as numbers, so that sums work in the sheet.
lxw_error WriteCell(lxw_worksheet* ws, int row, int col, const std::string& text,
                    lxw_format* format) {
  const std::string_view t = TrimBlanks(text);
  double v = 0;
  // A trimmed cell that parses as a number is stored as one, so " 12.5 " becomes 12.5; blank cells
  // and text starting with '*' stay strings.
  if (!t.empty() && t[0] != '*' && TryStrToFloat(t, v)) {
    return worksheet_write_number(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), v,
                                  format);
  }
  return worksheet_write_string(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                text.c_str(), format);
}

// Widths from the content (in characters of the default font), the header
// row bold, frozen and repeated on every printed page, one page wide:
// the sheet reads and prints without headers running into each other.
void LayOutSheet(lxw_worksheet* ws, const ReportSheet& s, lxw_format* header) {
  // Totals sit in columns 1 onward, after the label in column 0, so they can make the sheet wider
  // than every row.
  size_t columns = s.totals.values.size() + 1;
  for (const auto& row : s.cells) columns = std::max(columns, row.size());
  double total = 0;
  for (size_t c = 0; c < columns; ++c) {
    // Column 0 also holds the totals label.
    size_t chars = c == 0 ? Utf8Length("Итог:") : 0;
    for (const auto& row : s.cells) {
      if (c < row.size()) chars = std::max(chars, Utf8Length(TrimBlanks(row[c])));
    }
    if (c > 0 && c - 1 < s.totals.values.size()) {
      chars = std::max(chars, FloatToStr(s.totals.values[c - 1]).size());
    }
    // Two characters of padding and at least 8: a widest entry of 10 characters gives 12, and one
    // of 4 gives 8.
    const double width = std::max<double>(8, static_cast<double>(chars) + 2);
    total += width;
    worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
  }
  // With no cells there is no header row to style, freeze or repeat.
  if (!s.cells.empty()) {
    worksheet_set_row(ws, 0, LXW_DEF_ROW_HEIGHT, header);
    // Freezes the header row and the first column.
    worksheet_freeze_panes(ws, 1, 1);
    worksheet_repeat_rows(ws, 0, 0);
  }
  // A height of 0 leaves the number of pages down the sheet unlimited.
  worksheet_fit_to_pages(ws, 1, 0);
  // About 90 characters fit across a portrait A4 page at 100 %.
  if (total > 90) worksheet_set_landscape(ws);
  worksheet_set_paper(ws, 9);  // A4
}

}  // namespace

ReportStatus XlsxReport::Write(const std::string& path,
                               const std::vector<std::string>& settingsLines,
                               const std::vector<ReportSheet>& sheets) {
  ScratchFile scratch;
  if (!scratch.Create("vorn-xlsx")) return {ReportError::Excel, kStartText};
  lxw_workbook* wb = workbook_new(scratch.Path().c_str());
  if (!wb) return {ReportError::Excel, kStartText};
  // Holds the first failure; once it is set, every later write is skipped.
  lxw_error err = LXW_NO_ERROR;
  lxw_format* header = workbook_add_format(wb);
  if (header) format_set_bold(header);
  lxw_worksheet* settings = workbook_add_worksheet(wb, "Настройки");
  if (!settings) err = LXW_ERROR_MEMORY_MALLOC_FAILED;
  for (size_t i = 0; err == LXW_NO_ERROR && i < settingsLines.size(); ++i) {
    err = worksheet_write_string(settings, static_cast<lxw_row_t>(i), 0, settingsLines[i].c_str(),
                                 nullptr);
  }
  for (const ReportSheet& s : sheets) {
    if (err != LXW_NO_ERROR) break;
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.c_str());
    if (!ws) {
      err = LXW_ERROR_MEMORY_MALLOC_FAILED;
      break;
    }
    LayOutSheet(ws, s, header);
    for (size_t r = 0; err == LXW_NO_ERROR && r < s.cells.size(); ++r) {
      for (size_t c = 0; err == LXW_NO_ERROR && c < s.cells[r].size(); ++c) {
        if (!s.cells[r][c].empty()) {
          err = WriteCell(ws, static_cast<int>(r), static_cast<int>(c), s.cells[r][c],
                          r == 0 ? header : nullptr);
        }
      }
    }
    // The totals row follows the last cell row, so it is row 0 when there are no cells.
    const int totalsRow = static_cast<int>(s.cells.size());
    if (err == LXW_NO_ERROR) err = worksheet_write_string(ws, totalsRow, 0, "Итог:", nullptr);
    for (size_t i = 0; err == LXW_NO_ERROR && i < s.totals.values.size(); ++i) {
      err = worksheet_write_number(ws, totalsRow, static_cast<lxw_col_t>(i + 1), s.totals.values[i],
                                   nullptr);
    }
  }
  // Closed even after a failure so the workbook is released; both results decide the status.
  const lxw_error closed = workbook_close(wb);
  if (err != LXW_NO_ERROR || closed != LXW_NO_ERROR) return {ReportError::Excel, kWriteText};

  if (!scratch.PublishAs(path, nullptr)) return {ReportError::Excel, kWriteText};
  return {};
}

}  // namespace vorn
