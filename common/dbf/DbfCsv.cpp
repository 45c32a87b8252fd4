/*
 * Prints a table as CSV: a header row of field names, then one line per row that ForEachRow hands
 * over, each cell the field's display text quoted by CsvCell when needed.
 */
#include "common/dbf/DbfCsv.h"

#include <vector>

namespace vorn {

std::string CsvCell(std::string_view text) {
  bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

DbfStatus WriteCsv(const DbfTable& table, std::ostream& out) {
  if (!table.IsOpen()) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  const auto& fields = table.Fields();
  for (size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << CsvCell(fields[i].name);
  out << '\n';
  // Row by row: a large table is printed as it is read, not held in memory.
  auto st = table.ForEachRow([&](const DbfRecord& r) {
    for (size_t i = 0; i < fields.size(); ++i)
      out << (i ? "," : "") << CsvCell(r.GetDisplay(static_cast<int>(i)));
    out << '\n';
    // Hands the stream state back to ForEachRow; a write error is still reported by the stream
    // check below even when ForEachRow returns success.
    return static_cast<bool>(out);
  });
  if (!st) return st;
  if (!out) return DbfStatus::Fail(DbfError::Io, "Ошибка вывода таблицы");
  return {};
}

}  // namespace vorn
