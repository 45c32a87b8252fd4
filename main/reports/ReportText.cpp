/*
 * Renders each channel's grid as fixed-width text lines or as a spreadsheet sheet. Row 0 of a grid
 * holds the column titles and column 0 holds the dates. BuildReportText walks channels 1..4 and
 * fetches each grid through the request's callback. It passes the grid to WriteGridTable or turns
 * it into a sheet, and Totals supplies the bottom row in both cases.
 */
#include "main/reports/ReportText.h"

#include <algorithm>

#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {
namespace {

int WidthOf(size_t column) { return column == 0 ? ReportText::kDateWidth : ReportText::kCellWidth; }

// Rows can differ in length: the widest row sets the column count, and At fills any gaps with
// empty cells.
size_t ColumnCount(const GridCells& cells) {
  size_t n = 0;
  for (const auto& row : cells) n = std::max(n, row.size());
  return n;
}

std::string At(const std::vector<std::string>& row, size_t c) {
  return c < row.size() ? row[c] : std::string();
}

// A row with `sep` after every column but the last, which ends with `last`.
std::string Join(const std::vector<std::string>& cells, size_t columns, const std::string& sep,
                 const std::string& last) {
  std::string line;
  for (size_t c = 0; c < columns; ++c) {
    line += ReportText::Cell(At(cells, c), WidthOf(c));
    line += c + 1 == columns ? last : sep;
  }
  return line;
}

}  // namespace

std::string ReportText::Cell(const std::string& text, int width) {
  // Twelve blanks are appended before Utf8Prefix cuts the text to width, so short texts come out
  // padded.
  return Utf8Prefix(text + std::string(12, ' '), static_cast<size_t>(width));
}

GridTotals ReportText::Totals(const GridCells& cells, ArchivePeriod kind) {
  GridTotals t;
  const size_t columns = ColumnCount(cells);
  // Column 0 and row 0 never enter a total, so there is one total for each remaining column.
  for (size_t c = 1; c < columns; ++c) {
    double sum = 0;
    int count = 0;
    for (size_t r = 1; r < cells.size(); ++r) {
      const std::string text{TrimBlanks(At(cells[r], c))};
      // Empty cells, cells starting with '*' and texts that do not parse are left out of both the
      // sum and the count.
      if (text.empty() || text[0] == '*') continue;
      double v = 0;
      if (!TryStrToFloat(text, v)) continue;
      sum += v;
      ++count;
    }
    const std::string title = cells.empty() ? std::string() : At(cells[0], c);
    double value = sum;
    // A column whose title starts with P or T gets the mean of its counted cells. Example: 10, 20
    // and "*5" give 15. With max(count, 1), a column with no counted cells gives 0.
    if (!title.empty() && (title[0] == 'P' || title[0] == 'T')) value = sum / std::max(count, 1);
    if (kind == ArchivePeriod::Hourly && c == 1)
      value = cells.empty() ? 0 : static_cast<double>(cells.size() - 1);
    t.values.push_back(value);
    t.texts.push_back(FloatToStr(value));
  }
  return t;
}

std::vector<std::string> ReportText::WriteGridTable(const GridCells& cells, ReportMode mode,
                                                    ArchivePeriod kind) {
  std::vector<std::string> out;
  const size_t columns = ColumnCount(cells);
  if (cells.empty() || columns == 0) return out;
  const GridTotals totals = Totals(cells, kind);
  const bool word = mode == ReportMode::Word;
  const std::string sep = word ? "#" : "|";
  // Word mode marks every column break with '#'. Text mode puts '|' between titles and blanks
  // between data cells.
  const std::string rowSep = word ? "#" : " ";
  const std::string title = Join(cells[0], columns, sep, "|");
  std::string title2;
  if (word) {
    title2 = "_         #";
    for (size_t c = 1; c < columns; ++c) {
      title2 += Cell(At(cells[0], c), kCellWidth) + (c + 1 == columns ? "|" : "#");
    }
  } else {
    title2 = std::string(kDateWidth, ' ') + "|";
    for (size_t c = 1; c < columns; ++c) title2 += Cell(At(cells[0], c), kCellWidth) + "|";
  }
  std::string totalsLine = word ? "Итог:#" : "Итог:      ";
  for (size_t i = 0; i < totals.texts.size(); ++i) {
    totalsLine += Cell(totals.texts[i], kCellWidth);
    totalsLine += word && i + 1 < totals.texts.size() ? "#" : " ";
  }
  const std::string dashes(Utf8Length(title), '-');

  // The lines go in this order: a blank line, the titles, the data rows, the titles again without
  // the date heading, and the totals. Only text mode adds the dashed rules.
  out.push_back(" ");
  if (!word) out.push_back(dashes);
  out.push_back(title);
  if (!word) out.push_back(dashes);
  for (size_t r = 1; r < cells.size(); ++r) out.push_back(Join(cells[r], columns, rowSep, " "));
  if (!word) out.push_back(dashes);
  out.push_back(title2);
  if (!word) out.push_back(dashes);
  out.push_back(totalsLine);
  return out;
}

std::vector<std::string> ReportText::HeadingLines(const TPrData& pr,
                                                  const ReportTextRequest& request, int channel) {
  const std::string n = std::to_string(channel);
  // Two blank lines, then the channel line (contract labels in report mode, archive dates
  // otherwise), the print date and the type text.
  std::vector<std::string> out{" ", " "};
  if (request.reportMode) {
    out.push_back(" Печать отчета канала " + n + " " + request.firstLabel + " " +
                  request.secondLabel);
  } else {
    out.push_back(" Печать архива канала " + n + " с " + FormatDate(pr.BeginDate) + " по " +
                  FormatDate(pr.EndDate));
  }
  out.push_back(" Архив напечатан " + FormatDate(request.today));
  out.push_back(" " + request.typeText);
  return out;
}

ReportTextResult ReportText::BuildReportText(const TPrData& pr, const ReportTextRequest& request,
                                             ReportMode mode) {
  ReportTextResult result;
  if (mode == ReportMode::Text && pr.PrintSettings) result.lines = request.settingsLines;
  const bool shortPrefix =
      pr.Target == ReportTarget::TextFile || pr.Target == ReportTarget::Printer;
  for (int ch = 1; ch <= 4; ++ch) {
    if (!pr.ChannelOn[ch - 1]) continue;
    for (std::string& l : HeadingLines(pr, request, ch)) result.lines.push_back(std::move(l));
    GridCells cells;
    // Without a grid callback a channel keeps an empty grid, so it gets its heading lines but no
    // table rows.
    if (request.grid) cells = request.grid(ch, pr.Kind, shortPrefix, pr.BeginDate, pr.EndDate);
    // In Excel mode the heading lines still go into lines, but the grid becomes a sheet named
    // "Канал" plus the channel number instead of a table.
    if (mode == ReportMode::Excel) {
      ReportSheet sheet;
      sheet.name = "Канал" + std::to_string(ch);
      // Totals must read the cells before they are moved into the sheet. Reversing these two lines
      // would total an empty grid.
      sheet.totals = Totals(cells, pr.Kind);
      sheet.cells = std::move(cells);
      result.sheets.push_back(std::move(sheet));
      continue;
    }
    for (std::string& l : WriteGridTable(cells, mode, pr.Kind)) {
      result.lines.push_back(std::move(l));
    }
  }
  return result;
}

}  // namespace vorn
