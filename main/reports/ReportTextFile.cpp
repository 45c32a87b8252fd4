/*
 * Turns report lines into their text destinations. TxtBytes converts each UTF-8 line to code page
 * 1251 and ends it with CR LF, and WriteTxt replaces the file whole with those bytes.
 * ClipboardText keeps the lines in UTF-8, each followed by a lone CR.
 */
#include "main/reports/ReportTextFile.h"

#include "common/AtomicFile.h"
#include "common/CodePage.h"

namespace vorn {

std::string ReportTextFile::TxtBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) {
    out += Utf8ToCp1251(l);
    out += "\r\n";
  }
  return out;
}

ReportStatus ReportTextFile::WriteTxt(const std::string& path,
                                      const std::vector<std::string>& lines) {
  std::string error;
  if (!WriteFileWhole(path, TxtBytes(lines), Existing::Replace, &error)) {
    return {ReportError::Write, "Ошибка записи файла " + path + ": " + error};
  }
  return {};
}

std::string ReportTextFile::ClipboardText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r";
  return out;
}

}  // namespace vorn
