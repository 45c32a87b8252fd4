/*
 * Qt table model over an ArchiveRowIndex. Row and column counts come from the index. data goes
 * through RowCells, which turns a row into strings only when asked and keeps it in a fixed set of
 * slots chosen by row number modulo 512. In the dashes grid an extra row 0 shows the header cells
 * and index rows shift down by one.
 */
#include "main/gui/ArchiveGridModel.h"

namespace vorn {

ArchiveGridModel::ArchiveGridModel(QObject* parent)
    : QAbstractTableModel(parent), cache_(kCachedRows) {}

// The reset brackets the swap so attached views drop old indices; slots are cleared because their
// row numbers referred to the old index.
void ArchiveGridModel::SetRows(std::shared_ptr<const ArchiveRowIndex> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  header_.clear();
  // The header is the first head line's cells, or empty when there is none.
  if (rows_ && !rows_->Head().cells.empty()) {
    for (const std::string& h : rows_->Head().cells[0]) header_ << QString::fromStdString(h);
  }
  for (Slot& s : cache_) s = Slot();
  endResetModel();
}

int ArchiveGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !rows_) return 0;
  return static_cast<int>(rows_->RowCount()) + (Dashes() ? 1 : 0);
}

int ArchiveGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !rows_) return 0;
  return rows_->Columns();
}

const QStringList& ArchiveGridModel::RowCells(int row) const {
  // Example: rows 5 and 517 share slot 5, so asking for 517 re-decodes over row 5.
  Slot& slot = cache_[static_cast<size_t>(row) % cache_.size()];
  if (slot.row != row) {
    slot.row = row;
    slot.cells.clear();
    if (Dashes() && row == 0) {
      slot.cells = header_;
    } else {
      // scratch_ is reused across rows; the dashes grid shifts back by one to reach the index row.
      rows_->Row(static_cast<size_t>(Dashes() ? row - 1 : row), scratch_);
      for (const std::string& c : scratch_) slot.cells << QString::fromStdString(c);
    }
  }
  return slot.cells;
}

QString ArchiveGridModel::Cell(int row, int column) const {
  // Bounds are checked here because RowCells assumes a valid row; value() gives an empty string
  // for a column the row lacks.
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return QString();
  return RowCells(row).value(column);
}

QVariant ArchiveGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return Cell(index.row(), index.column());
    case Qt::TextAlignmentRole:
      // Dashes grid cells keep the default alignment; all others are right-aligned.
      if (Dashes()) return QVariant();
      return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    default:
      return QVariant();
  }
}

QVariant ArchiveGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (section < 0 || section >= header_.size()) return QVariant();
    return header_[section];
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace vorn
