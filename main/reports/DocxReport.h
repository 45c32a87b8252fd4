#pragma once
// The Word form of the archive report: the settings description, the
// channel tables ("#"-separated lines turned into Word tables, headings and
// empty lines left as text) and the intervention history in "Courier New".
#include <string>
#include <vector>

#include "main/reports/DocxWriter.h"

namespace vorn {

class DocxReport {
 public:
  static constexpr int kFirstColumnPt = 65;
  static constexpr int kArchivePt = 10;
  static constexpr const char* kHistoryFont = "Courier New";

  // `archiveLines` are the Word-form lines; empty when no channel is chosen.
  static DocxWriter Build(const std::vector<std::string>& settingsLines,
                          const std::vector<std::string>& archiveLines,
                          const std::vector<std::string>& historyLines);
  // A line's cells split at "#".
  static std::vector<std::string> SplitCells(const std::string& line);
  // Whether a line stays in the table: its first cell has content and does
  // not begin with a blank.
  static bool IsTableRow(const std::vector<std::string>& cells);
};

}  // namespace vorn
