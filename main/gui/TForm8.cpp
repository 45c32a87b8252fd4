/*
 * A registry browser dialog: it lists every device row in a grid, lets the owner, object and phone
 * cells be corrected, and chooses, searches for or deletes a device. rows_ mirrors the grid row
 * for row and is refilled from the registry by RefreshList and after a delete. A corrected cell
 * marks its row in pendingRow_, and Post writes that row through the session when the current row
 * moves, the list refreshes, a device is chosen or the dialog closes. filling_ is set while the
 * code itself writes cells, so those writes are never taken for corrections. Choosing a device
 * goes through the session and then emits the status text and the phone number.
 */
#include "main/gui/TForm8.h"
#include "common/Utf8Text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Column captions in column order; FillGrid builds its cells in the same order, so the two must
// change together.
const char* const kCaptions[TForm8::kColumns] = {"№",
                                                 "Заводской №",
                                                 "Тип прибора",
                                                 "Владелец",
                                                 "Объект",
                                                 "Начало работы",
                                                 "Версия ПО",
                                                 "Дата программирования",
                                                 "Номер телефона (адрес)"};

}  // namespace

TForm8::TForm8(DeviceSession& session, QWidget* parent)
    : QDialog(parent),
      session_(session),
      ini_(session.Ini()),
      host_(session.GetHost()),
      current_(session.Current()),
      device_(session.Snapshot()) {
  setObjectName("Form8");
  setWindowTitle("Список приборов");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setWindowState(Qt::WindowMaximized);
  resize(900, 480);

  // Replaceable confirmation; the delete handler does nothing when it is empty or returns false.
  // The default asks with Cancel as the default button.
  ConfirmDelete = [this] {
    return QMessageBox::warning(this, "Подтверждение", "Вы уверенны ?",
                                QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel) == QMessageBox::Ok;
  };

  // Top panel: where the registry is, and the search by serial.
  location_ = new QLineEdit(this);
  location_->setObjectName("LocationEdit");
  location_->setReadOnly(true);
  search_ = new QLineEdit(this);
  search_->setObjectName("SearchEdit");
  // Four digit positions with "_" shown for blanks; FormShow fills it with "0000", and the search
  // trims the text before matching.
  search_->setInputMask("0000;_");
  search_->setFixedWidth(search_->fontMetrics().horizontalAdvance("00000") + 16);
  button4_ = new QPushButton("Поиск", this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Расположение базы данных", this));
  top->addWidget(location_, 1);
  top->addSpacing(16);
  top->addWidget(new QLabel("Поиск прибора по номеру", this));
  top->addWidget(search_);
  top->addWidget(button4_);

  grid_ = new QTableWidget(0, kColumns, this);
  grid_->setObjectName("DBGrid1");
  for (int c = 0; c < kColumns; ++c) {
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(kCaptions[c]));
  }
  // The type column is hidden but still gets its designed width in SetColumnWidths.
  grid_->setColumnHidden(ColIdent, true);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A click chooses the device; typing or the navigator's edit corrects
  // the cells that may be corrected.
  grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->verticalHeader()->setVisible(false);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->horizontalHeader()->setMinimumSectionSize(16);
  auto* group = new QGroupBox("Список приборов", this);
  auto* gl = new QVBoxLayout(group);
  gl->addWidget(grid_);

  // Bottom: the commands and a navigator over the rows.
  button1_ = new QPushButton("Выбрать прибор", this);
  button3_ = new QPushButton("Удалить прибор", this);
  button2_ = new QPushButton("Отмена", this);
  auto tool = [this](QStyle::StandardPixmap icon, const char* tip) {
    auto* b = new QToolButton(this);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    return b;
  };
  first_ = tool(QStyle::SP_MediaSkipBackward, "Первая запись");
  prior_ = tool(QStyle::SP_MediaSeekBackward, "Предыдущая запись");
  next_ = tool(QStyle::SP_MediaSeekForward, "Следующая запись");
  last_ = tool(QStyle::SP_MediaSkipForward, "Последняя запись");
  edit_ = tool(QStyle::SP_FileDialogDetailedView, "Редактировать запись");
  cancel_ = tool(QStyle::SP_DialogCancelButton, "Отменить изменения");
  refresh_ = tool(QStyle::SP_BrowserReload, "Обновить");
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(button1_);
  bottom->addWidget(button3_);
  bottom->addWidget(button2_);
  bottom->addStretch(1);
  for (QToolButton* b : {first_, prior_, next_, last_, edit_, cancel_, refresh_}) {
    bottom->addWidget(b);
  }

  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(group, 1);
  v->addLayout(bottom);

  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(button3_, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(button4_, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(grid_, &QTableWidget::cellClicked, this, [this] { DBGrid1CellClick(); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { DBGrid1DblClick(); });
  connect(first_, &QToolButton::clicked, this, [this] { SetCurrentIndex(0); });
  connect(prior_, &QToolButton::clicked, this,
          [this] { SetCurrentIndex(std::max(0, CurrentIndex() - 1)); });
  connect(next_, &QToolButton::clicked, this, [this] { SetCurrentIndex(CurrentIndex() + 1); });
  connect(last_, &QToolButton::clicked, this,
          [this] { SetCurrentIndex(static_cast<int>(rows_.size()) - 1); });
  connect(refresh_, &QToolButton::clicked, this, [this] { RefreshList(); });
  connect(edit_, &QToolButton::clicked, this, [this] { EditClick(); });
  connect(cancel_, &QToolButton::clicked, this, [this] { CancelClick(); });
  // Only user edits of editable columns mark a row; FillGrid and ShowRow set filling_, so their
  // own setText calls never create a pending write.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!filling_ && item && Editable(item->column())) pendingRow_ = item->row();
  });
  // Leaving the edited row writes it; moving between cells of the same row keeps it pending.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (pendingRow_ >= 0 && row != pendingRow_) Post();
  });
}

bool TForm8::Editable(int column) {
  return column == ColOwner || column == ColUs || column == ColTelefon;
}

// Every close, including reject and Cancel, posts the pending correction first.
void TForm8::done(int r) {
  Post();
  QDialog::done(r);
}

void TForm8::EditClick() {
  const int row = CurrentIndex();
  if (row < 0) return;
  // The current column if it may be edited, otherwise the owner column.
  const int column = Editable(grid_->currentColumn()) ? grid_->currentColumn() : int{ColOwner};
  grid_->setCurrentCell(row, column);
  grid_->editItem(grid_->item(row, column));
}

void TForm8::CancelClick() {
  // Pressing the button has ended the cell's editor; its text is dropped.
  const int row = pendingRow_;
  pendingRow_ = -1;
  if (row >= 0) ShowRow(row);
}

bool TForm8::Post() {
  // pendingRow_ is cleared before anything else, so a row is posted at most once even if this runs
  // again while the grid changes. With nothing pending it returns true.
  const int row = pendingRow_;
  pendingRow_ = -1;
  if (row < 0 || row >= static_cast<int>(rows_.size())) return true;
  auto text = [&](int c) { return grid_->item(row, c)->text().toStdString(); };
  const RegistryRow before = rows_[static_cast<size_t>(row)];
  const RegistryStatus st =
      session_.EditDevice(before, {text(ColOwner), text(ColUs), text(ColTelefon)});
  if (st == RegistryStatus::Ok) {
    // On success the row is re-read from the registry, so rows_ holds the stored values rather
    // than the typed text.
    const auto stored = Registry().FindBySerial(before.serial);
    if (stored) rows_[static_cast<size_t>(row)] = *stored;
  }
  // The grid shows what the registry holds: the cut texts, or the old ones.
  ShowRow(row);
  if (st == RegistryStatus::Ok && current_.selected &&
      DeviceRegistry::IndexOfSerial({before}, current_.serial) == 0) {
    WriteStatusText();
    CopyTelefon();
  }
  return st == RegistryStatus::Ok;
}

void TForm8::ShowRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  const RegistryRow& r = rows_[static_cast<size_t>(row)];
  filling_ = true;
  grid_->item(row, ColOwner)->setText(Q(r.owner));
  grid_->item(row, ColUs)->setText(Q(r.us));
  grid_->item(row, ColTelefon)->setText(Q(r.telefon));
  filling_ = false;
}

DeviceRegistry TForm8::Registry() const { return DeviceRegistry(host_, ini_.DevDir()); }

int TForm8::CurrentIndex() const {
  const int r = grid_->currentRow();
  // -1 when there is no current row or it lies beyond rows_.
  return (r >= 0 && r < static_cast<int>(rows_.size())) ? r : -1;
}

void TForm8::SetCurrentIndex(int index) {
  if (rows_.empty()) return;
  // Out-of-range indexes clamp, so "next" on the last row stays there; an empty list is left
  // untouched.
  index = std::clamp(index, 0, static_cast<int>(rows_.size()) - 1);
  grid_->setCurrentCell(index, ColSerial);
  grid_->selectRow(index);
}

int TForm8::Execute() {
  // The list is filled before exec, so the rows are there when the dialog opens.
  FormShow();
  return exec();
}

void TForm8::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  SetColumnWidths();
}

void TForm8::FormCreate() {
  // Clears any earlier choice and asks for a connection when the record says so. A device is
  // chosen only if the remembered serial is still listed; RefreshList has already made its row
  // current.
  current_.selected = false;
  if (ini_.AutoConnect()) emit ConnectRequested();
  if (ini_.LastSerial().empty()) return;
  RefreshList();
  // Only the remembered device; without its row nothing is selected.
  if (DeviceRegistry::IndexOfSerial(rows_, ini_.LastSerial()) < 0) return;
  SelectDevice();
  CopyTelefon();
}

void TForm8::FormShow() {
  search_->setText("0000");
  RefreshList();
}

void TForm8::RefreshList() {
  // Pending corrections are written first, because FillGrid below drops pendingRow_.
  Post();
  location_->setText(Q(ini_.DevDir()));
  const DeviceRegistry registry = Registry();
  // Without a registry the grid is emptied and no row is made current.
  listOpen_ = registry.Exists();
  rows_ = listOpen_ ? registry.List() : std::vector<RegistryRow>{};
  FillGrid();
  if (!listOpen_) return;
  SetColumnWidths();
  // The remembered device's row becomes current, otherwise the first row.
  const int at = DeviceRegistry::IndexOfSerial(rows_, ini_.LastSerial());
  if (at >= 0) {
    SetCurrentIndex(at);
  } else if (!rows_.empty()) {
    SetCurrentIndex(0);
  }
}

void TForm8::FillGrid() {
  filling_ = true;
  pendingRow_ = -1;
  grid_->clearContents();
  grid_->setRowCount(static_cast<int>(rows_.size()));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const RegistryRow& r = rows_[i];
    // The number is shown without surrounding spaces.
    const std::string cells[kColumns] = {std::string(TrimSpaces(r.id)),
                                         r.serial,
                                         r.ident,
                                         r.owner,
                                         r.us,
                                         r.start,
                                         r.po,
                                         r.data,
                                         r.telefon};
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QTableWidgetItem(Q(cells[c]));
      // Only the three editable columns keep the editable flag.
      if (!Editable(c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid_->setItem(static_cast<int>(i), c, item);
    }
  }
  filling_ = false;
}

void TForm8::SetColumnWidths() {
  // The designed widths of the first six columns are the least they get; a
  // column grows to show its caption and the longest value whole (ten-digit
  // serials and 18-letter objects did not fit in this font).
  static constexpr int kWidths[6] = {24, 50, 70, 146, 100, 146};
  for (int c = 0; c < kColumns; ++c) {
    if (grid_->isColumnHidden(c)) {
      if (c < 6) grid_->setColumnWidth(c, kWidths[c]);
      continue;
    }
    grid_->resizeColumnToContents(c);
    if (c < 6) grid_->setColumnWidth(c, std::max(kWidths[c], grid_->columnWidth(c)));
  }
}

void TForm8::ShowMessage(const std::string& text) { host_.dialogs.ShowMessageBox(text); }

void TForm8::WriteStatusText() {
  emit StatusTextChanged(Q(DeviceRegistry::StatusText(current_, &device_)));
}

void TForm8::CopyTelefon() {
  // The phone is offered only when a device serial is remembered.
  if (!ini_.LastSerial().empty()) emit TelefonChosen(Q(current_.phoneOrAddress));
}

DeviceChoice TForm8::SelectDevice() {
  const int i = CurrentIndex();
  // With no current row nothing is asked of the session.
  if (i < 0) return DeviceChoice::NotListed;
  const DeviceChoice found = session_.SelectDevice(rows_[static_cast<size_t>(i)]);
  WriteStatusText();
  return found;
}

DeviceChoice TForm8::SelectSerial(const std::string& serial) {
  // Refreshing posts pending corrections and reloads the rows before the serial is looked up.
  RefreshList();
  const int at = DeviceRegistry::IndexOfSerial(rows_, serial);
  if (at < 0) return DeviceChoice::NotListed;
  SetCurrentIndex(at);
  const DeviceChoice found = SelectDevice();
  CopyTelefon();
  return found;
}

void TForm8::Button1Click() {
  Post();
  const DeviceChoice found = SelectDevice();
  CopyTelefon();
  // Closes with kOk only when the session loaded the device; otherwise kNo, still after posting
  // and copying the phone.
  done(found == DeviceChoice::Loaded ? kOk : kNo);
}

void TForm8::Button2Click() { done(kNo); }

void TForm8::Button3Click() {
  const int i = CurrentIndex();
  if (!listOpen_ || rows_.empty() || i < 0) return;
  if (!ConfirmDelete || !ConfirmDelete()) return;
  // Once the rows are reloaded, pendingRow_ would point at a different row.
  pendingRow_ = -1;  // corrections of a row about to go are not written
  DeviceRegistry registry = Registry();
  registry.Delete(rows_[static_cast<size_t>(i)]);
  rows_ = registry.List();
  FillGrid();
  // The same position stays current, or the new last row: deleting row 2 of 3 leaves row 1
  // current. An empty list selects nothing.
  SetCurrentIndex(std::min(i, static_cast<int>(rows_.size()) - 1));
}

void TForm8::Button4Click() {
  if (!listOpen_) {
    ShowMessage("Ощибка 26: Ощибка при поиске прибора");
    return;
  }
  // Without a match the current row stays.
  const int at = DeviceRegistry::IndexOfSerial(rows_, search_->text().trimmed().toStdString());
  if (at >= 0) SetCurrentIndex(at);
}

void TForm8::DBGrid1CellClick() { Button1Click(); }

void TForm8::DBGrid1DblClick() {
  // The first click of a double click has already selected and closed.
  if (isVisible()) Button1Click();
}

}  // namespace vorn
