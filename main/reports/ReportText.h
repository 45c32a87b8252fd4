#pragma once
// The archive report as text: the fixed-width table of a grid with its
// totals line, and the report of every chosen channel with its headings.
// Mode 0 is the printed and text form, 1 the Word form ("#" between cells),
// 2 the Excel form (one sheet per channel, cells as they are).
#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "main/reports/TPrData.h"

namespace vorn {

using GridCells = std::vector<std::vector<std::string>>;  // row 0 is the title row

enum class ReportMode { Text = 0, Word = 1, Excel = 2 };

// Totals of columns 1..last over the data rows.
struct GridTotals {
  std::vector<double> values;
  std::vector<std::string> texts;  // general number format
};

// One channel's sheet of the Excel form.
struct ReportSheet {
  std::string name;  // "Канал1" .. "Канал4"
  GridCells cells;
  GridTotals totals;
};

struct ReportTextResult {
  std::vector<std::string> lines;
  std::vector<ReportSheet> sheets;  // Excel form only
};

// What the report of the chosen channels needs besides TPrData.
struct ReportTextRequest {
  bool reportMode = false;  // "Отчет" instead of "Архив"
  std::string typeText;  // "Месячные архивы", "Отчет за сутки по часам", ...
  std::string firstLabel;  // period labels of the contract report
  std::string secondLabel;
  TDateTime today = 0;
  // Lines put in front of the text form when PrintSettings is set.
  std::vector<std::string> settingsLines;
  // The grid of a channel and period tab for the period; `shortPrefix`
  // writes "т." before volume units.
  std::function<GridCells(int channel, ArchivePeriod kind, bool shortPrefix, TDateTime begin,
                          TDateTime end)>
      grid;
};

class ReportText {
 public:
  static constexpr int kDateWidth = 10;
  static constexpr int kCellWidth = 7;

  // Text followed by 12 blanks and cut to `width` characters.
  static std::string Cell(const std::string& text, int width);
  // Averages under titles starting with "P" or "T", sums elsewhere; cells
  // that are empty, start with "*" or are no number are left out. For the
  // hourly tab column 1 counts the data rows.
  static GridTotals Totals(const GridCells& cells, ArchivePeriod kind);
  // The lines of one table in mode Text or Word.
  static std::vector<std::string> WriteGridTable(const GridCells& cells, ReportMode mode,
                                                 ArchivePeriod kind);
  static std::vector<std::string> HeadingLines(const TPrData& pr, const ReportTextRequest& request,
                                               int channel);
  static ReportTextResult BuildReportText(const TPrData& pr, const ReportTextRequest& request,
                                          ReportMode mode);
};

}  // namespace vorn
