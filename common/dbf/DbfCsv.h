#pragma once
// A table as CSV text: UTF-8, a header row of field names, deleted and
// damaged rows skipped, dates as day.month.year, numbers as stored. Rows are
// written as they are read.
#include <ostream>
#include <string>
#include <string_view>

#include "common/dbf/DbfTable.h"

namespace vorn {

// Quotes a cell when it holds a separator, a quote, a line break or blanks
// at its ends; inner quotes are doubled.
std::string CsvCell(std::string_view text);
DbfStatus WriteCsv(const DbfTable& table, std::ostream& out);

}  // namespace vorn
