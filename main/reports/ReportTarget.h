#pragma once
// Where a report goes, in the order of the window's "Печать (в/на):" list.

namespace vorn {

enum class ReportTarget {
  Printer,    // "Принтер"
  TextFile,   // "Текстовый файл"
  Clipboard,  // "Буффер обмена"
  Word,       // "Документ Word"
  Excel,      // "Таблица Excel"
};

}  // namespace vorn
