/*
 * A dialog listing parameter changes in a five-column grid that does not wrap text. Each show the
 * program asks for calls FormActivate. FormActivate sets the table header, gets the table path
 * from source_, builds the rows with ParamArchiveView::Build, fills the grid and passes any build
 * messages to dialogs_. ShowReadRows instead fills decoded download rows under the reading header.
 * SetHeader must come before FillRows, because it clears the grid and sets the column count.
 */
#include "main/gui/TFArhParam.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/archive/ParamArchiveView.h"
#include "main/gui/WindowSizes.h"

namespace vorn {

TFArhParam::TFArhParam(QWidget* parent) : QDialog(parent) {
  setObjectName("FArhParam");
  setWindowTitle("Архив параметров");
  WindowSizes::Track(this, QSize(1100, 560));

  grid_ = new QTableWidget(this);
  grid_->setObjectName("grid");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setWordWrap(false);
  // Descriptions are long: the grid scrolls sideways rather than cut them.
  grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  auto* panel = new QWidget(this);
  auto* buttons = new QHBoxLayout(panel);
  buttons->addStretch();
  button1_ = new QPushButton("Закрыть", panel);
  button1_->setObjectName("closeButton");
  buttons->addWidget(button1_);
  connect(button1_, &QPushButton::clicked, this, &TFArhParam::Button1Click);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_, 1);
  layout->addWidget(panel);
}

void TFArhParam::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, such as restoring the window, so the list
  // is rebuilt only when the program itself shows the dialog.
  if (!e->spontaneous()) FormActivate();
}

void TFArhParam::SetHeader(const std::array<std::string, 5>& header) {
  // clear() also removes the header items, so the labels are set again below.
  grid_->clear();
  grid_->setColumnCount(static_cast<int>(header.size()));
  QStringList labels;
  for (const std::string& h : header) labels << QString::fromStdString(h);
  grid_->setHorizontalHeaderLabels(labels);
  grid_->setRowCount(0);
}

void TFArhParam::FillRows(const std::vector<std::array<std::string, 5>>& rows) {
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    // Five columns, matching the header and the row arrays.
    for (int c = 0; c < 5; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
      // The tooltip repeats the full text, because cells do not wrap and a long text may be cut
      // off.
      item->setToolTip(item->text());
      grid_->setItem(r, c, item);
    }
  }
  grid_->resizeColumnsToContents();
  // Headings are long; keep them readable without pushing the description
  // out of sight.
  if (grid_->columnWidth(3) > 380) grid_->setColumnWidth(3, 380);
}

void TFArhParam::ShowReadRows(const std::vector<ParamRow>& rows) {
  SetHeader(ParamArchiveView::ReadingHeader());
  std::vector<std::array<std::string, 5>> list;
  for (const ParamRow& r : rows) {
    // Rows of type 0 are left out of the reading view.
    if (r.type != 0) list.push_back(r.list);
  }
  FillRows(list);
}

void TFArhParam::FormActivate() {
  SetHeader(ParamArchiveView::TableHeader());
  // Without a source the grid keeps the header and no rows.
  if (!source_) return;
  ParamListResult list = ParamArchiveView::Build(source_());
  FillRows(list.rows);
  // Build messages are dropped when no dialogs were set.
  if (dialogs_) {
    for (const std::string& m : list.messages) dialogs_->ShowMessageBox(m);
  }
}

void TFArhParam::Button1Click() { close(); }

}  // namespace vorn
