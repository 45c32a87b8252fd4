#pragma once
// A Word document (Office Open XML) of paragraphs and simple tables, built
// in memory and written whole through a temporary file.
#include <string>
#include <vector>

#include "main/reports/ReportOutput.h"

namespace vorn {

class DocxWriter {
 public:
  // Document-wide font and size (points); each paragraph or table may
  // override them.
  void SetDefaultFont(std::string font, int points);
  void AddParagraph(const std::string& text, const std::string& font = "", int points = 0);
  // Rows of cells; the first column `firstColumnPt` points wide, short rows
  // are filled with empty cells.
  void AddTable(const std::vector<std::vector<std::string>>& rows, int firstColumnPt,
                int points = 0);

  std::string DocumentXml() const;
  std::string StylesXml() const;
  // The zipped package; empty with *error set on failure.
  std::string PackageBytes(std::string* error) const;
  // `errorText` is the user text of a failure.
  ReportStatus Save(const std::string& path, const std::string& errorText) const;

 private:
  std::string body_;
  std::string font_ = "Times New Roman";
  int points_ = 12;
};

}  // namespace vorn
