#pragma once
// Graphs of an archive grid: the columns a user may tick, one line series
// per ticked column with its own vertical range, and the workbook with the
// same data, a description and a native line chart with markers.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "main/archive/ArchivePeriod.h"
#include "main/monitor/ChartModel.h"

namespace vorn {

using GraphCells = std::vector<std::vector<std::string>>;  // row 0: headers

struct GraphSource {
  GraphCells cells;
  ArchivePeriod kind = ArchivePeriod::Daily;
  std::string deviceLine;      // chart title
  std::string channelCaption;  // the main window's channel page caption
  bool periodOn = false;
  std::string fromDate, toDate;  // "dd.mm.yyyy"
};

inline constexpr int kGraphBoxes = 11;

// First parameter column: 2 for hourly grids (the hour is column 1), else 1.
int FirstGraphColumn(ArchivePeriod kind);
// Labels of the eleven check boxes; none for a hidden box.
std::array<std::optional<std::string>, kGraphBoxes> GraphBoxes(const GraphSource& src);
// Source columns of the ticked boxes, in box order.
std::vector<int> GraphColumns(const GraphSource& src, const std::array<bool, kGraphBoxes>& ticked);
// The point label of row r: 11 characters of the date (hourly: a space and
// 3 characters of the hour).
std::string GraphLabel(const GraphSource& src, int row);
// A cell as a number; "*****", "****" and text that does not convert are 0.
double GraphValue(const std::string& text);

// Series of the chosen columns: X = r + 10, titles from the header, ranges
// = data range +- 2 % (a constant series gets a unit span).
ChartModel BuildGraph(const GraphSource& src, const std::vector<int>& columns);

enum class GraphExportError { Ok, NoColumns, WriteFailed };

// The workbook: the grid's label and chosen columns from A1, the settings
// report's identification lines (2 to 10), the channel, archive kind and
// period lines, and a line chart with markers over A1 to the last cell.
GraphExportError WriteGraphWorkbook(const std::string& path, const GraphSource& src,
                                    const std::vector<int>& columns,
                                    const std::vector<std::string>& settingsReport,
                                    std::string* error = nullptr);

// Lines of the settings report file (code page 1251 or UTF-8); empty when missing.
std::vector<std::string> ReadReportLines(const std::string& path);

}  // namespace vorn
