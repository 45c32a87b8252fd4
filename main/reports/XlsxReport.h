#pragma once
// The Excel form of the archive report: sheet "Настройки" with the settings
// description, then one sheet per channel with its grid and totals row.
#include <string>
#include <vector>

#include "main/reports/ReportOutput.h"
#include "main/reports/ReportText.h"

namespace vorn {

class XlsxReport {
 public:
  static constexpr const char* kStartText = "Ошибка63: Не могу запустить Excel ";
  static constexpr const char* kWriteText = "Ошибка73: Ощибка вывода данных в Excel ";

  // `settingsLines` go into column A of "Настройки" (none when empty).
  static ReportStatus Write(const std::string& path, const std::vector<std::string>& settingsLines,
                            const std::vector<ReportSheet>& sheets);
};

}  // namespace vorn
