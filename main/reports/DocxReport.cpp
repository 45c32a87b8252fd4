/*
 * Turns the report's text lines into a Word document. Settings lines become plain paragraphs. Each
 * run of consecutive archive lines that pass IsTableRow becomes one table. Other archive lines
 * become paragraphs with their cells joined by spaces. History lines follow in the history font.
 */
#include "main/reports/DocxReport.h"

namespace vorn {

std::vector<std::string> DocxReport::SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  size_t from = 0;
  for (;;) {
    const size_t at = line.find('#', from);
    // Every '#' ends a cell, so "a#b#" gives a, b and an empty cell. An empty line gives one empty
    // cell, never an empty vector.
    cells.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return cells;
}

bool DocxReport::IsTableRow(const std::vector<std::string>& cells) {
  // An empty line, or one starting with a blank such as an indented heading, breaks the table.
  if (cells.empty() || cells[0].empty() || cells[0][0] == ' ') return false;
  return true;
}

DocxWriter DocxReport::Build(const std::vector<std::string>& settingsLines,
                             const std::vector<std::string>& archiveLines,
                             const std::vector<std::string>& historyLines) {
  DocxWriter doc;
  // The archive part sets the whole document to 10 points, the history the
  // whole document to "Courier New".
  const int points = archiveLines.empty() ? 12 : kArchivePt;
  doc.SetDefaultFont(kHistoryFont, points);
  for (const std::string& l : settingsLines) doc.AddParagraph(l);
  std::vector<std::vector<std::string>> table;
  auto flush = [&] {
    if (!table.empty()) doc.AddTable(table, kFirstColumnPt, points);
    table.clear();
  };
  for (const std::string& l : archiveLines) {
    std::vector<std::string> cells = SplitCells(l);
    if (IsTableRow(cells)) {
      table.push_back(std::move(cells));
      continue;
    }
    // Flushing before the paragraph keeps tables and text in line order. The flush after the loop
    // emits a table that ends the archive part.
    flush();
    std::string text;
    // E.g. cells " x" and "y" become " x y".
    for (size_t i = 0; i < cells.size(); ++i) text += (i ? " " : "") + cells[i];
    doc.AddParagraph(text, "", points);
  }
  flush();
  for (const std::string& l : historyLines) doc.AddParagraph(l, kHistoryFont, points);
  return doc;
}

}  // namespace vorn
