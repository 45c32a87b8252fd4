#pragma once
// The rows of one archive view for a table view, decoded when the view asks
// for them: only the rows on the screen are ever made into text, so a table
// of any size opens at once and takes memory for its row index only.
// A few hundred decoded rows are kept for repainting and scrolling.
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <vector>

#include "main/archive/ArchiveRowIndex.h"

namespace vorn {

class ArchiveGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ArchiveGridModel(QObject* parent = nullptr);

  // Shows another view (null: nothing).
  void SetRows(std::shared_ptr<const ArchiveRowIndex> rows);
  const ArchiveRowIndex* Rows() const { return rows_.get(); }
  // The "-" grid: its first row stands in the cells, the header is hidden.
  bool Dashes() const { return rows_ && rows_->Dashes(); }
  QStringList Header() const { return header_; }
  QString Cell(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  static constexpr size_t kCachedRows = 512;
  struct Slot {
    int row = -1;
    QStringList cells;
  };
  const QStringList& RowCells(int row) const;

  std::shared_ptr<const ArchiveRowIndex> rows_;
  QStringList header_;
  // Direct-mapped by row number: the rows on the screen never evict each
  // other.
  mutable std::vector<Slot> cache_;
  mutable std::vector<std::string> scratch_;
};

}  // namespace vorn
