#pragma once
// Pages of a printed report: every text line indented by 14 blanks, a
// six-line page header whenever the running line count (headers included)
// reaches a multiple of 105, headers on at most 201 pages. Lines after the
// last header page go on further pages of 105 lines without a header, so
// nothing is printed past the bottom of a sheet.
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"

namespace vorn {

// Text fields of the settings image and the moment of printing.
struct PrintHeaderFields {
  TDateTime now = 0;
  std::string owner;
  std::string object;
  std::string deviceName;
  std::string serial;
  std::string setupBy;
  std::string programVersion;
  // Date of the start-of-operation stamp; none when the stamp is erased.
  std::optional<TDateTime> start;
};

struct PrintPage {
  int number = 0;          // 1-based
  bool hasHeader = false;  // the first six lines are the header
  std::vector<std::string> lines;
};

class ReportPrintLayout {
 public:
  static constexpr int kIndent = 14;
  static constexpr int kLinesPerPage = 105;
  static constexpr int kMaxHeaderPages = 201;
  static constexpr int kHeaderLines = 6;
  static constexpr int kFontPointSize = 7;
  static constexpr const char* kFontFamily = "Courier New";

  static std::vector<std::string> Header(int page, const PrintHeaderFields& f);
  static std::vector<PrintPage> Paginate(const std::vector<std::string>& text,
                                         const PrintHeaderFields& f);
};

}  // namespace vorn
