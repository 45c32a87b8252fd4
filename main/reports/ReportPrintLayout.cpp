/*
 * Lays out a report's text as printer pages. Paginate indents each line and opens a new page
 * whenever the running line count reaches a page boundary. Only the first pages get the Header
 * lines.
 */
#include "main/reports/ReportPrintLayout.h"

namespace vorn {

std::vector<std::string> ReportPrintLayout::Header(int page, const PrintHeaderFields& f) {
  const std::string indent(kIndent, ' ');
  return {
      indent + "Страница " + std::to_string(page),
      "",
      indent + FormatDateTime(f.now) + " Вл-ц:" + f.owner + " Объект:" + f.object,
      indent + f.deviceName + " Зав.№:" + f.serial + " " + f.setupBy + " " + f.programVersion,
      indent + "Начало работы:" + (f.start ? FormatDate(*f.start) : std::string()),
      "",
  };
}

std::vector<PrintPage> ReportPrintLayout::Paginate(const std::vector<std::string>& text,
                                                   const PrintHeaderFields& f) {
  std::vector<PrintPage> pages;
  const std::string indent(kIndent, ' ');
  // A header adds kHeaderLines to the count rather than the actual size of Header, so the two must
  // stay equal or the page breaks drift. Example: a 6-line header plus 99 lines reaches 105, and
  // the next line opens page 2.
  long long printed = 0;  // running count, header lines included
  for (const std::string& line : text) {
    if (printed % kLinesPerPage == 0) {
      PrintPage page;
      page.number = static_cast<int>(pages.size()) + 1;
      if (page.number <= kMaxHeaderPages) {
        page.hasHeader = true;
        page.lines = Header(page.number, f);
        printed += kHeaderLines;
      }
      pages.push_back(std::move(page));
    }
    pages.back().lines.push_back(indent + line);
    ++printed;
  }
  return pages;
}

}  // namespace vorn
