#include "main/archive/ArchiveRowIndex.h"

namespace vorn {

ArchiveRowIndex::ArchiveRowIndex(const ArchiveViewRequest& request) {
  if (!view_.Open(request, head_)) {
    // Build's "-" grid has two rows of dashes: the first stands where the
    // header would, the second is the one data row.
    dashes_ = true;
    head_.cells.resize(1);
    return;
  }
  const DbfTable& table = view_.Table();
  if (!request.rangeFilter) rows_.reserve(table.RecordCount());
  const DbfStatus st = table.ForEachRow(view_.Query(), [&](const DbfRecord& rec) {
    if (failedRow_ == kNone && !view_.Readable(rec)) failedRow_ = rows_.size();
    rows_.push_back(static_cast<uint32_t>(rec.RecNo()));
    return true;
  });
  if (!st.ok() || failedRow_ != kNone) {
    head_.status = ArchiveViewStatus::ForeignTable;
    head_.message = ArchiveView::kForeignText;
  }
  // A query that cannot run on this table shows the header only.
  if (!st.ok() && failedRow_ == kNone) rows_.clear();
  rows_.shrink_to_fit();
  rec_ = table.NewRecord();
}

void ArchiveRowIndex::Row(size_t i, std::vector<std::string>& cells) const {
  cells.assign(static_cast<size_t>(Columns()), std::string());
  if (dashes_) {
    cells = head_.cells[0];
    return;
  }
  if (i >= rows_.size() || i > failedRow_) return;
  // A row that cannot be read now (the file changed under us) shows blank.
  if (!view_.Table().Read(rows_[i], rec_).ok()) return;
  ++decoded_;
  view_.Decode(rec_, cells);
}

std::vector<std::string> ArchiveRowIndex::Row(size_t i) const {
  std::vector<std::string> cells;
  Row(i, cells);
  return cells;
}

ArchiveGrid ArchiveRowIndex::Grid() const {
  ArchiveGrid g = head_;
  g.cells.reserve(RowCount() + 1);
  for (size_t i = 0; i < RowCount(); ++i) g.cells.push_back(Row(i));
  return g;
}

}  // namespace vorn
