#pragma once
// The text destinations: a ".txt" file in code page 1251 with CR LF line
// ends (replaced whole), and the clipboard text (each line followed by CR).
#include <string>
#include <vector>

#include "main/reports/ReportOutput.h"

namespace vorn {

class ReportTextFile {
 public:
  static std::string TxtBytes(const std::vector<std::string>& lines);
  static ReportStatus WriteTxt(const std::string& path, const std::vector<std::string>& lines);
  static std::string ClipboardText(const std::vector<std::string>& lines);
};

}  // namespace vorn
