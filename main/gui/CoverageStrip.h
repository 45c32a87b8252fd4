#pragma once
// A strip of one cell per accounting day (per month for monthly tables)
// beside the main window's grids: which records of the shown table are
// stored, partly or wholly missing, erased, or zero. Hovering a cell names
// the day and its counts.
#include <QWidget>
#include <filesystem>
#include <vector>

#include "main/archive/ArchiveCoverage.h"

namespace vorn {

class CoverageStrip : public QWidget {
  Q_OBJECT
 public:
  explicit CoverageStrip(QWidget* parent = nullptr);

  // Cells of the table of `kind` at `table` over the last `depthDays` up to
  // its last stored record (monthly: every stored month and the gaps between).
  // A table that cannot be read leaves the strip empty.
  void ShowTable(const std::filesystem::path& table, ArchivePeriod kind, int contractHour,
                 int depthDays);
  void Clear();

  enum class Cell { Stored, Partial, Missing, Erased, Zero };
  static Cell CellOf(const DayCoverage& d);
  static QColor ColorOf(Cell c);

  const std::vector<DayCoverage>& Days() const { return days_; }
  ArchivePeriod Kind() const { return kind_; }
  // "05.03.2026: 20 записей, 1 пустых, 0 нулевых, 3 отсутствуют".
  QString CellText(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  int IndexAt(int x) const;

  std::vector<DayCoverage> days_;
  ArchivePeriod kind_ = ArchivePeriod::Hourly;
};

}  // namespace vorn
