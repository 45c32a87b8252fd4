#pragma once
// Outcome of writing a report file: a closed code and the user text.
#include <string>

namespace vorn {

enum class ReportError {
  None,
  NoChannel,  // nothing to report
  BadPeriod,  // "Ошибка 27: ..."
  Write,      // the file could not be written
  Excel,      // the workbook could not be made or written
  Word,       // the document could not be made or written
  Printer,    // the printer refused the job
};

struct ReportStatus {
  ReportError code = ReportError::None;
  std::string text;  // user text; empty when ok
  bool ok() const { return code == ReportError::None; }
};

}  // namespace vorn
