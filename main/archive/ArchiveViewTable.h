#pragma once
// The table of one archive view opened for reading, with the view's column
// set: the header, the widths and the cells of a record by the rules of the
// table family. ArchiveView reads a table through it in one pass,
// ArchiveRowIndex row by row.
#include <string>
#include <vector>

#include "common/dbf/DbfQuery.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveView.h"

namespace vorn {

class ArchiveViewTable {
 public:
  // Opens the request's table. On success `head` holds the header row and
  // the widths; on failure it is the "-" grid with its status and message,
  // and the result is false.
  bool Open(const ArchiveViewRequest& request, ArchiveGrid& head);

  const DbfTable& Table() const { return table_; }
  // The rows of the view: the request's range, or every row.
  const DbfQuery& Query() const { return query_; }
  size_t Columns() const { return columns_.size(); }

  // Fills `cells` (resized to Columns()) from a record. At a value the
  // column cannot hold (a foreign table) it stops and returns false: the
  // cells before it are filled, the rest stay blank.
  bool Decode(const DbfRecord& rec, std::vector<std::string>& cells) const;
  // Whether Decode would fill every cell, without making the texts.
  bool Readable(const DbfRecord& rec) const;

 private:
  enum class Cell { Date, Hour, Pressure, HeatPressure, Temperature, Quantity, Hours, Empty };
  struct Column {
    std::string header;
    int width = 0;
    Cell cell = Cell::Empty;
    const char* field = nullptr;
    int index = -1;  // of the field in this table; -1 when it has none
  };
  static std::vector<Column> ColumnsOf(TableFamily family, const ArchiveViewRequest& r);
  bool CellText(const Column& col, const DbfRecord& rec, std::string& text) const;
  bool CellReadable(const Column& col, const DbfRecord& rec) const;

  TableFamily family_ = TableFamily::GVRas;
  std::vector<Column> columns_;
  int npit_ = -1;
  DbfTable table_;
  DbfQuery query_;
};

}  // namespace vorn
