/*
 * Builds a six-column, read-only table with single-row selection whose rows are bound to indices
 * of the monitor's device list, and turns double clicks into commands on that list. ClearRows and
 * SetRow keep rowDevice_ the same length as the rows. DeviceOfRow checks each stored index against
 * the live list size, so rows without a device, and indices past a list that has since shrunk, are
 * ignored. The dialog hooks are std::function members that the constructor fills with Qt dialogs,
 * and a caller can replace them. A busy flag, set by the search window, blocks double clicks while
 * the line is in use.
 */
#include "netmon/gui/TDeviceGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>

#include "netmon/core/Discovery.h"

namespace vorn::netmon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The hints break their line with CR; a tooltip breaks on LF.
QString Hint(int column) { return Q(DeviceColumnHint(column)).replace('\r', '\n'); }

}  // namespace

TDeviceGrid::TDeviceGrid(TavloMonitor& monitor, QWidget* parent)
    : QTableWidget(parent), monitor_(monitor) {
  setColumnCount(6);
  QStringList header;
  for (const char* h : kDeviceGridHeader) header << QString::fromUtf8(h);
  setHorizontalHeaderLabels(header);
  // The header and every cell carry the same column hint, which is why SetCell sets it again on
  // each new item.
  for (int c = 0; c < 6; ++c) horizontalHeaderItem(c)->setToolTip(Hint(c));
  verticalHeader()->hide();
  // Cells are never edited in place; every change goes through CellDoubleClick.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  horizontalHeader()->setStretchLastSection(true);
  connect(this, &QTableWidget::cellDoubleClicked, this, &TDeviceGrid::CellDoubleClick);

  // Returns nullopt when the dialog is cancelled; the box opens holding `value`.
  AskText = [this](const QString& caption, const QString& prompt,
                   const QString& value) -> std::optional<QString> {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok) return std::nullopt;
    return text;
  };
  ShowError = [this](const QString& text) { QMessageBox::critical(this, "Ошибка", text); };
  // Does nothing by default; a caller that wants the text displayed must replace it.
  ShowSettings = [](const QString&) {};
  ShowNote = [this](const QString& text) { QMessageBox::information(this, "Сообщение", text); };
}

// Every cell gets an empty item with its hint rather than staying null, and every row maps to -1
// until SetRow binds it.
void TDeviceGrid::ClearRows(int rows) {
  clearContents();
  setRowCount(rows);
  rowDevice_.assign(rows, -1);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 6; ++c) SetCell(r, c, "");
}

// Row i is bound to list index i, so every row here has a device.
void TDeviceGrid::ShowDevices() {
  const auto& list = monitor_.Devices();
  ClearRows(static_cast<int>(list.size()));
  for (size_t i = 0; i < list.size(); ++i)
    SetRow(static_cast<int>(i), DeviceGridRow(list[i]), static_cast<int>(i));
}

// The cells are written for any row, but the binding is stored only when the row lies within
// rowDevice_.
void TDeviceGrid::SetRow(int row, const std::array<std::string, 6>& cells, int device) {
  for (int c = 0; c < 6; ++c) SetCell(row, c, cells[c]);
  if (row >= 0 && row < static_cast<int>(rowDevice_.size())) rowDevice_[row] = device;
}

// A new item replaces whatever item was at that position; the table takes ownership of it.
void TDeviceGrid::SetCell(int row, int column, const std::string& text) {
  auto* item = new QTableWidgetItem(Q(text));
  item->setToolTip(Hint(column));
  setItem(row, column, item);
}

// Gives -1 for a row outside the bound range or an index not below the current list size. Example:
// rowDevice_ {0,-1,1} with two devices gives -1 for row 1 and 1 for row 2.
int TDeviceGrid::DeviceOfRow(int row) const {
  if (row < 0 || row >= static_cast<int>(rowDevice_.size())) return -1;
  const int d = rowDevice_[row];
  return d < static_cast<int>(monitor_.Devices().size()) ? d : -1;
}

void TDeviceGrid::CellDoubleClick(int row, int column) {
  if (busy_) return;
  const int device = DeviceOfRow(row);
  if (device < 0) return;
  DeviceEntry& e = monitor_.Devices()[device];
  // DoubleClickFor counts rows from 1, so the zero-based grid row is shifted by one.
  switch (DoubleClickFor(row + 1, column, rowCount())) {
    case DoubleClickAction::ReadSettingsText: {
      std::string text, error;
      // busy_ is raised for the whole read, so any double click handled while it runs returns at
      // the top.
      busy_ = true;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      const bool ok = ReadSettingsText(monitor_.Master(), e.Address, text, &error);
      QApplication::restoreOverrideCursor();
      busy_ = false;
      // A failed read shows the error; text that is only whitespace gives a note instead of an
      // empty window.
      if (!ok)
        ShowError(Q(error));
      else if (Q(text).trimmed().isEmpty())
        ShowNote("Описание настройки в приборе отсутствует");
      else
        ShowSettings(Q(text));
      break;
    }
    case DoubleClickAction::TogglePolled:
      // Only the in-memory entry changes, so the polling cycle sees it at once; the file changes
      // only when a window saves it.
      e.Polled = !e.Polled;
      SetCell(row, column, e.PolledText());
      break;
    case DoubleClickAction::AskTimeout: {
      const auto text = AskText(kTimeoutCaption, kTimeoutPrompt, QString::number(e.Timeout));
      // On cancel or rejected text nothing changes. Otherwise the cell is rewritten from
      // e.Timeout, so " 60 " shows as 60.
      if (text && ApplyTimeoutText(e, text->toStdString()))
        SetCell(row, column, std::to_string(e.Timeout));
      break;
    }
    case DoubleClickAction::None:
      break;
  }
}

}  // namespace vorn::netmon
