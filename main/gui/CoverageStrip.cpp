/*
 * Draws a strip of coloured cells, one per DayCoverage entry, for one archive table. ShowTable
 * loads the table through ArchiveCoverage, trims it to the download depth and stores the days in
 * days_ and the period in kind_. paintEvent splits the widget width evenly among those days, and
 * CellOf and ColorOf pick each cell's colour. Tooltips map the pointer's x to a day with IndexAt
 * and describe it with CellText. Until ShowTable succeeds, or after Clear, the strip is empty.
 */
#include "main/gui/CoverageStrip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vorn {

namespace {
// Used both as the minimum height and as the height in sizeHint; with the fixed vertical policy
// the strip keeps this height.
constexpr int kHeight = 14;
}  // namespace

CoverageStrip::CoverageStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("coverageStrip");
  setMinimumHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CoverageStrip::sizeHint() const { return {400, kHeight}; }

void CoverageStrip::Clear() {
  days_.clear();
  update();
}

void CoverageStrip::ShowTable(const std::filesystem::path& table, ArchivePeriod kind,
                              int contractHour, int depthDays) {
  // Cleared before loading, so a table that fails to load or has no last day leaves the strip
  // empty.
  days_.clear();
  kind_ = kind;
  StoredArchive a;
  // Only the download depth is drawn: the rest of a long table is not kept.
  if (ArchiveCoverage::Load(table, kind, contractHour, a, depthDays).ok() && a.lastDay) {
    int64_t from = *a.FirstSlot();
    const int64_t to = *a.LastSlot();
    // Only non-monthly tables are cut to the depth. A last day of 6 March with a depth of 6 moves
    // the start to the first slot of 28 February, which gives seven cells.
    if (kind != ArchivePeriod::Monthly)
      from = ArchiveCoverage::FirstSlotOfDay(kind, *a.lastDay - depthDays);
    days_ = ArchiveCoverage::Days(a, from, to);
  }
  update();
}

// Precedence: a day with nothing present is Missing; any missing slot beside present ones makes it
// Partial; then Erased, then Zero, then Stored. For example 20 stored, 1 erased and 3 missing
// gives Partial, not Erased.
CoverageStrip::Cell CoverageStrip::CellOf(const DayCoverage& d) {
  const int present = d.stored + d.erased + d.zero;
  if (present == 0) return Cell::Missing;
  if (d.missing > 0) return Cell::Partial;
  if (d.erased > 0) return Cell::Erased;
  if (d.zero > 0) return Cell::Zero;
  return Cell::Stored;
}

QColor CoverageStrip::ColorOf(Cell c) {
  switch (c) {
    case Cell::Stored:
      return QColor(76, 175, 80);
    case Cell::Partial:
      return QColor(255, 179, 0);
    case Cell::Missing:
      return QColor(211, 47, 47);
    case Cell::Erased:
      return QColor(158, 158, 158);
    case Cell::Zero:
      return QColor(100, 149, 237);
  }
  // Reached only when c holds a value outside the five enumerators.
  return Qt::white;
}

QString CoverageStrip::CellText(int index) const {
  // Any index outside days_, including the -1 from IndexAt, gives an empty string, which event()
  // takes as "hide the tooltip".
  if (index < 0 || index >= static_cast<int>(days_.size())) return {};
  const DayCoverage& d = days_[static_cast<size_t>(index)];
  const std::string day = FormatDate(d.day);
  return QString("%1: %2 записей, %3 пустых, %4 нулевых, %5 отсутствуют")
      .arg(QString::fromStdString(kind_ == ArchivePeriod::Monthly ? day.substr(3) : day))
      .arg(d.stored)
      .arg(d.erased)
      .arg(d.zero)
      .arg(d.missing);
}

int CoverageStrip::IndexAt(int x) const {
  if (days_.empty() || width() <= 0) return -1;
  // The 64-bit product avoids overflow. With a width of 140 and 7 days, x = 70 gives 490 / 140 =
  // 3.
  return static_cast<int>(static_cast<int64_t>(x) * static_cast<int64_t>(days_.size()) / width());
}

void CoverageStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const int n = static_cast<int>(days_.size());
  for (int i = 0; i < n; ++i) {
    // Each edge comes from integer division, so the remainder pixels are spread across the cells.
    // With a width of 140 and 7 days every cell is 20 px, drawn 19 px wide to leave a 1 px gap;
    // std::max keeps at least 1 px when there are more days than pixels.
    const int x0 = static_cast<int>(static_cast<int64_t>(i) * width() / n);
    const int x1 = static_cast<int>(static_cast<int64_t>(i + 1) * width() / n);
    p.fillRect(QRect(x0, 1, std::max(1, x1 - x0 - 1), height() - 2),
               ColorOf(CellOf(days_[static_cast<size_t>(i)])));
  }
}

bool CoverageStrip::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = CellText(IndexAt(help->pos().x()));
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    // The tooltip event counts as handled in both cases, so an empty text hides any tooltip that
    // is already showing.
    return true;
  }
  return QWidget::event(e);
}

}  // namespace vorn
