#pragma once
// One archive view read on demand, for tables of any size: one pass over the
// table notes which records the view shows (the range, no deleted or
// damaged rows) and checks that their fields hold what the columns need,
// without making any text; Row(i) then decodes row i when it is asked for.
// Header, widths, status, message and every row are those of
// ArchiveView::Build for the same request, the rows after a foreign value
// included (the failing row keeps the cells before it, later rows are
// blank).
//
//   ArchiveRowIndex rows(request);
//   if (!rows.Head().message.empty()) dialogs.ShowMessageBox(rows.Head().message);
//   std::vector<std::string> cells;
//   for (size_t i = first; i < last; ++i) rows.Row(i, cells);
#include <cstdint>
#include <string>
#include <vector>

#include "main/archive/ArchiveView.h"
#include "main/archive/ArchiveViewTable.h"

namespace vorn {

class ArchiveRowIndex {
 public:
  explicit ArchiveRowIndex(const ArchiveViewRequest& request);

  // Status, message and widths, and the header row as cells[0]. For the
  // "-" grid (no table) the first row of dashes; the second is Row(0).
  const ArchiveGrid& Head() const { return head_; }
  ArchiveViewStatus Status() const { return head_.status; }
  // The "-" grid, shown without a header.
  bool Dashes() const {
    return head_.status == ArchiveViewStatus::NoFamily ||
           head_.status == ArchiveViewStatus::NoTable;
  }
  int Columns() const { return head_.Columns(); }
  // Rows after the header: ArchiveGrid::DataRows of Build.
  size_t RowCount() const { return dashes_ ? 1 : rows_.size(); }

  // The cells of row i < RowCount(), as Build has them in its row i + 1.
  void Row(size_t i, std::vector<std::string>& cells) const;
  std::vector<std::string> Row(size_t i) const;
  // The whole view, as Build makes it.
  ArchiveGrid Grid() const;

  // Rows decoded into text so far.
  size_t DecodedRows() const { return decoded_; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  ArchiveViewTable view_;
  ArchiveGrid head_;
  bool dashes_ = false;
  std::vector<uint32_t> rows_;  // record numbers of the rows shown
  size_t failedRow_ = kNone;    // first row with a foreign value
  mutable DbfRecord rec_;
  mutable size_t decoded_ = 0;
};

}  // namespace vorn
