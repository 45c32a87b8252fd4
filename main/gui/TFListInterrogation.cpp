/*
 * Implements the polling-list window. The left grid shows the device registry, read again on each
 * FormShow, and the right grid shows list_, the polling list. Each row's status, warning and line
 * come from run_ and lineOf_ and are keyed by row number. Every editing command is refused while a
 * run is going: it changes list_, then calls Rebuild, which redraws all rows, refits the columns
 * and puts the selection back on the same row number. Polling goes through run_ on one line, or
 * through PollOverLines when several modem ports are given, with a worker thread, queued updates
 * and a local event loop. Apply and OK write list_ to its file; Cancel, the frame and Escape are
 * refused while polling.
 */
#include "main/gui/TFListInterrogation.h"

#include <QBrush>
#include <QColor>
#include <QEventLoop>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "common/Utf8Text.h"
#include "main/archive/DeviceFiles.h"
#include "main/gui/TFEditDataListInterr.h"
#include "main/session/UnattendedLine.h"
#include "main/shell/ConnectionForm.h"

namespace vorn {

namespace {

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// One caption for each of the kColumns columns of the polling grid, in ShowEntry's cell order.
const char* const kGridCaptions[TFListInterrogation::kColumns] = {
    "№", "Зав. №", "Состояние", "Объект", "Телефон (адрес)", "Опрос", "Дата опроса", "Линия"};
// The designed widths; a column grows where this font needs more.
constexpr int kGridWidths[TFListInterrogation::kColumns] = {20, 40, 60, 120, 120, 60, 100, 60};
// The least row height of either grid; a font taller than 16 pixels makes rows its height plus 4.
constexpr int kRowHeight = 20;

// Captions of the registry grid, in the cell order FillRegistry writes.
const char* const kRegistryCaptions[TFListInterrogation::kRegistryColumns] = {
    "№",         "Зав. №", "Идентификация", "Объект", "Телефон (адрес)", "Начало архивации",
    "Версия ПО", "Дата"};

// Title of every text prompt raised through Ask.
constexpr const char* kInputCaption = "Test program";
// A download on one of several lines still running after this is given up.
constexpr int kLineDownloadLimitSeconds = 3600;
// Between the list commands and the polling commands on one line.
constexpr int kCommandGap = 24;

// Both grids are read-only and select one whole row at a time, with no row header and no word
// wrap; the cells are filled later by their owners.
QTableWidget* MakeTable(QWidget* parent, int columns, const char* const* captions) {
  auto* t = new QTableWidget(0, columns, parent);
  for (int c = 0; c < columns; ++c)
    t->setHorizontalHeaderItem(c, new QTableWidgetItem(captions[c]));
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setWordWrap(false);
  t->verticalHeader()->setVisible(false);
  t->horizontalHeader()->setMinimumSectionSize(16);
  return t;
}

}  // namespace

TFListInterrogation::TFListInterrogation(DeviceSession& session, RegisterRequest& request,
                                         QWidget* parent)
    : QDialog(parent),
      host_(session.GetHost()),
      ini_(session.Ini()),
      programDir_(session.ProgramDir()),
      run_(session, list_, request) {
  setObjectName("FListInterrogation");
  setWindowTitle("Список опрашиваемых приборов");
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  setModal(true);
  resize(1000, 560);
  edit_ = new TFEditDataListInterr(this);

  // By default a Qt input dialog. A cancelled dialog returns the proposed text, so AddClick still
  // adds an entry built from the proposals.
  AskText = [this](const std::string& caption, const std::string& prompt,
                   const std::string& proposed) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(proposed), &ok);
    return ok ? answer.toStdString() : proposed;
  };

  QStyle* st = style();
  // Makes a tool button with a standard style icon, a tooltip and an object name, without the
  // auto-raise look.
  auto tool = [&](QWidget* parent, QStyle::StandardPixmap icon, const char* hint,
                  const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(st->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(false);
    return b;
  };

  // Left: the registry.
  auto* left = new QGroupBox("Список приборов", this);
  registry_ = MakeTable(left, kRegistryColumns, kRegistryCaptions);
  registry_->setObjectName("RegistryGrid");
  // For example, a font 19 pixels high gives 23-pixel rows.
  registry_->verticalHeader()->setDefaultSectionSize(
      std::max(kRowHeight, registry_->fontMetrics().height() + 4));
  addFromRegistry_ =
      tool(left, QStyle::SP_ArrowRight, "Добавить в список", "AddFromRegistryButton");
  auto* lb = new QHBoxLayout;
  lb->addStretch(1);
  lb->addWidget(addFromRegistry_);
  auto* lv = new QVBoxLayout(left);
  lv->addWidget(registry_, 1);
  lv->addLayout(lb);

  // Right: the polling list.
  auto* right = new QGroupBox("Список опрашиваемых приборов", this);
  grid_ = MakeTable(right, kColumns, kGridCaptions);
  grid_->setObjectName("PollingGrid");
  // Rows of the polling grid never shrink below kRowHeight, even when the font is small.
  grid_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  grid_->verticalHeader()->setDefaultSectionSize(
      std::max(kRowHeight, grid_->fontMetrics().height() + 4));
  moveUp_ = tool(right, QStyle::SP_ArrowUp, "Переместить вверх", "MoveUpButton");
  moveDown_ = tool(right, QStyle::SP_ArrowDown, "Переместить вниз", "MoveDownButton");
  add_ = tool(right, QStyle::SP_FileDialogNewFolder, "Добавить", "AddButton");
  delete_ = tool(right, QStyle::SP_TrashIcon, "Удалить", "DeleteButton");
  auto* rb = new QHBoxLayout;
  for (QToolButton* b : {moveUp_, moveDown_, add_, delete_}) rb->addWidget(b);
  rb->addStretch(1);
  auto* rv = new QVBoxLayout(right);
  rv->addWidget(grid_, 1);
  rv->addLayout(rb);

  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(left);
  split->addWidget(right);
  // The polling list has more columns to show than the registry.
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 3);

  // Bottom: list commands, the polling loops and the status line.
  ok_ = new QPushButton("ОК", this);
  cancel_ = new QPushButton("Отмена", this);
  apply_ = new QPushButton("Применить", this);
  editButton_ = new QPushButton("Изменить", this);
  clearStatus_ = new QPushButton("Очистить состояние", this);
  auto* pollLabel = new QLabel("Опрос", this);
  QFont bold = pollLabel->font();
  bold.setBold(true);
  pollLabel->setFont(bold);
  fromStart_ = new QPushButton("с начала", this);
  fromSelected_ = new QPushButton("с выбранного", this);
  selectedOnly_ = new QPushButton("выбранного", this);
  stop_ = new QPushButton("преравать", this);
  // Enter in the grid must not close the window.
  for (QPushButton* b : {ok_, cancel_, apply_, editButton_, clearStatus_, fromStart_, fromSelected_,
                         selectedOnly_, stop_}) {
    // With auto-default off, none of these buttons takes Enter.
    b->setAutoDefault(false);
  }
  // Captions are never cut: the list commands and the polling commands
  // share one line where the window is wide enough, else take two.
  listCommands_ = new QHBoxLayout;
  for (QPushButton* b : {ok_, cancel_, apply_, editButton_, clearStatus_}) {
    listCommands_->addWidget(b);
  }
  listCommands_->addStretch(1);
  pollCommands_ = new QHBoxLayout;
  pollCommands_->addWidget(pollLabel);
  for (QPushButton* b : {fromStart_, fromSelected_, selectedOnly_, stop_}) {
    pollCommands_->addWidget(b);
  }
  pollCommands_->addStretch(1);
  // On one line, the polling commands stand 24 pixels clear of the list commands.
  pollCommands_->setContentsMargins(kCommandGap, 0, 0, 0);
  // resizeEvent switches this layout between one row and two stacked rows.
  bottom_ = new QBoxLayout(QBoxLayout::LeftToRight);
  bottom_->addLayout(listCommands_);
  bottom_->addLayout(pollCommands_, 1);
  // The window starts on one line, so the buttons may still shrink.
  BoundCommandWidths(true);
  auto* linesLabel = new QLabel("Линии опроса", this);
  linesLabel->setFont(bold);
  lines_ = new QLineEdit(this);
  lines_->setObjectName("PollLinesEdit");
  lines_->setPlaceholderText("COM1,COM2,COM3");
  lines_->setToolTip(
      "Порты модемов, опрашивающих список одновременно: каждая линия берет следующий "
      "неопрошенный прибор. Один порт или ни одного: опрос по порту настроек связи");
  linesLabel->setBuddy(lines_);
  auto* linesRow = new QHBoxLayout;
  linesRow->addWidget(linesLabel);
  linesRow->addWidget(lines_, 1);
  status_ = new QLabel(this);
  status_->setObjectName("StatusLine");
  status_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  status_->setMinimumHeight(status_->fontMetrics().height() + 6);

  auto* v = new QVBoxLayout(this);
  v->addWidget(split, 1);
  v->addLayout(bottom_);
  v->addLayout(linesRow);
  v->addWidget(status_);

  connect(addFromRegistry_, &QToolButton::clicked, this, [this] { AddFromRegistryClick(); });
  connect(moveUp_, &QToolButton::clicked, this, [this] { MoveUpClick(); });
  connect(moveDown_, &QToolButton::clicked, this, [this] { MoveDownClick(); });
  connect(add_, &QToolButton::clicked, this, [this] { AddClick(); });
  connect(delete_, &QToolButton::clicked, this, [this] { DeleteClick(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(apply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(clearStatus_, &QPushButton::clicked, this, [this] { ClearStatusClick(); });
  connect(fromStart_, &QPushButton::clicked, this, [this] { PollClick(PollMode::FromStart); });
  connect(fromSelected_, &QPushButton::clicked, this,
          [this] { PollClick(PollMode::FromSelected); });
  connect(selectedOnly_, &QPushButton::clicked, this,
          [this] { PollClick(PollMode::SelectedOnly); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopClick(); });
  connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

  // Sizes the grid to whatever list_ holds now; the list file itself is loaded by FormShow when
  // Execute opens the window.
  Rebuild();
}

TFListInterrogation::~TFListInterrogation() = default;

// On one line each button may shrink to a single pixel; on two lines it keeps its size-hint width.
void TFListInterrogation::BoundCommandWidths(bool oneLine) {
  // On two lines the buttons keep their width, and so bound the window's;
  // on one line a narrower window must stay possible, to get to two.
  for (QPushButton* b : {ok_, cancel_, apply_, editButton_, clearStatus_, fromStart_, fromSelected_,
                         selectedOnly_, stop_}) {
    b->setMinimumWidth(oneLine ? 1 : b->sizeHint().width());
  }
}

// The one-line width counts the poll row with its 24-pixel gap whatever its margin is now, so the
// test gives the same answer in both directions. For example, with list commands 400, spacing 6,
// poll commands 350 and window margins 9 each, the width is 774; a window 773 wide stacks the
// rows.
void TFListInterrogation::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const QMargins m = layout()->contentsMargins();
  const int poll =
      pollCommands_->sizeHint().width() - pollCommands_->contentsMargins().left() + kCommandGap;
  const int oneLine =
      listCommands_->sizeHint().width() + bottom_->spacing() + poll + m.left() + m.right();
  const bool wide = e->size().width() >= oneLine;
  // Nothing changes while the direction already fits the width, so this layout does not keep
  // re-triggering resizes.
  if (wide == (bottom_->direction() == QBoxLayout::LeftToRight)) return;
  bottom_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  pollCommands_->setContentsMargins(wide ? kCommandGap : 0, 0, 0, 0);
  BoundCommandWidths(wide);
  // The layout has already placed the children for this size.
  layout()->activate();
}

QPushButton* TFListInterrogation::PollButton(PollMode mode) const {
  switch (mode) {
    case PollMode::FromStart:
      return fromStart_;
    case PollMode::FromSelected:
      return fromSelected_;
    case PollMode::SelectedOnly:
      return selectedOnly_;
  }
  // Reached only for a value outside the three modes.
  return nullptr;
}

std::filesystem::path TFListInterrogation::ListFile() const {
  return PollingList::FilePath(ini_.DevDir());
}

void TFListInterrogation::ShowMessage(const std::string& text) {
  host_.dialogs.ShowMessageBox(text);
}

// Opens maximised, loads both lists, then blocks until the window is accepted or rejected,
// returning exec()'s result.
int TFListInterrogation::Execute() {
  setWindowState(windowState() | Qt::WindowMaximized);
  FormShow();
  return exec();
}

// A missing registry leaves the left grid empty with no message; only a registry that exists but
// cannot be read is reported.
void TFListInterrogation::FormShow() {
  rows_.clear();
  registryOpen_ = false;
  const DeviceRegistry registry(host_, ini_.DevDir());
  if (registry.Exists()) {
    // A registry that cannot be read is told, not shown as empty.
    if (auto rows = registry.TryList()) {
      rows_ = std::move(*rows);
      registryOpen_ = true;
    } else {
      ShowMessage("Невозможно открыть список приборов");
    }
  }
  FillRegistry();

  status_->clear();
  const PollingListStatus loaded = list_.Load(ListFile());
  // A list that fails to load is reported, and the grid is still rebuilt from whatever list_
  // holds.
  if (!loaded.ok()) ShowMessage(loaded.text);
  Rebuild();
}

void TFListInterrogation::FillRegistry() {
  registry_->clearContents();
  registry_->setRowCount(static_cast<int>(rows_.size()));
  for (size_t i = 0; i < rows_.size(); ++i) {
    const RegistryRow& r = rows_[i];
    // Only the number column is stripped of spaces; the other cells show the registry text as
    // stored.
    const std::string cells[kRegistryColumns] = {
        std::string(TrimSpaces(r.id)), r.serial, r.ident, r.us, r.telefon, r.start, r.po, r.data};
    for (int c = 0; c < kRegistryColumns; ++c) {
      registry_->setItem(static_cast<int>(i), c, new QTableWidgetItem(Q(cells[c])));
    }
  }
  registry_->resizeColumnsToContents();
  // The first registry row is made current, so "Добавить в список" works without a click first.
  if (!rows_.empty()) registry_->setCurrentCell(0, RegSerial);
}

void TFListInterrogation::Rebuild() {
  // Blocking the grid's signals keeps the clearing and reselecting below from reaching
  // SelectionChanged.
  const QSignalBlocker block(grid_);
  const int count = list_.Count();
  // A row that is gone takes its status along: an entry added later in its
  // place was never polled.
  for (int n = count + 1; n <= PollingList::kCapacity; ++n) run_.SetStatus(n, PollStatus::None);
  grid_->setRowCount(count);
  for (int n = 1; n <= count; ++n) ShowRow(n);
  FitColumns();
  // The selection stays on its row number, whatever moved there.
  grid_->clearSelection();
  // A selected_ past the end, such as after deleting the last row, selects nothing, and selected_
  // keeps its old value.
  if (selected_ >= 1 && selected_ <= count) {
    grid_->setCurrentCell(selected_ - 1, ColSerial);
    grid_->selectRow(selected_ - 1);
  }
}

void TFListInterrogation::ShowRow(int n) {
  // Numbers outside the grid's rows are ignored, both here and in ShowEntry.
  if (n < 1 || n > grid_->rowCount()) return;
  ShowEntry(n, list_.Entry(n));
}

void TFListInterrogation::ShowEntry(int n, const PollingEntry& e) {
  if (n < 1 || n > grid_->rowCount()) return;
  const std::string number = std::to_string(n);
  // The number text lives in the local string above, which outlives the views built from it.
  const std::string_view cells[kColumns] = {number,
                                            e.SerialNo,
                                            PollStatusText(run_.Status(n)),
                                            e.ObjectName,
                                            e.PhoneOrAddress,
                                            e.PollFlag,
                                            e.LastPollDate,
                                            lineOf_.at(static_cast<size_t>(n - 1))};
  for (int c = 0; c < kColumns; ++c) {
    QTableWidgetItem* item = grid_->item(n - 1, c);
    if (!item) {
      item = new QTableWidgetItem;
      grid_->setItem(n - 1, c, item);
    }
    // Only a cell whose text differs is rewritten; rows are redrawn on every polling step.
    if (item->text() != Q(cells[c])) item->setText(Q(cells[c]));
  }
  // Another device at the entry's number: the status cell keeps the warning
  // that the status line loses to the next entry.
  QTableWidgetItem* status = grid_->item(n - 1, ColStatus);
  // An entry with a warning gets it as the status cell's tooltip and a pale yellow background;
  // both go back to default when the warning is empty.
  const QString warning = Q(run_.Warning(n));
  if (status->toolTip() != warning) {
    status->setToolTip(warning);
    status->setBackground(warning.isEmpty() ? QBrush() : QBrush(QColor(255, 230, 150)));
  }
}

// Each column takes the widest of its texts plus 14, or the header's size hint, or the designed
// width, whichever is largest. For example, a status text of 90 pixels gives 104, which beats a
// header hint of 80 and the designed 60.
void TFListInterrogation::FitColumns() {
  // Never narrower than designed; wide enough for the caption, the values
  // and, in the status column, every status a poll may write.
  const QFontMetrics fm = grid_->fontMetrics();
  for (int c = 0; c < kColumns; ++c) {
    int fit = 0;
    for (int r = 0; r < grid_->rowCount(); ++r) {
      if (const QTableWidgetItem* item = grid_->item(r, c)) {
        fit = std::max(fit, fm.horizontalAdvance(item->text()));
      }
    }
    if (c == ColStatus) {
      for (PollStatus s : {PollStatus::Skipped, PollStatus::Polling, PollStatus::Polled,
                           PollStatus::NotPolled, PollStatus::Stopped}) {
        fit = std::max(fit, fm.horizontalAdvance(Q(PollStatusText(s))));
      }
    }
    fit = std::max(fit + 14, grid_->horizontalHeader()->sectionSizeHint(c));
    grid_->setColumnWidth(c, std::max(kGridWidths[c], fit));
  }
}

void TFListInterrogation::SelectionChanged() {
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  // An empty selection, such as the one Rebuild makes, leaves selected_ alone.
  if (ranges.isEmpty()) return;
  // selected_ counts from 1, like the list's entry numbers.
  selected_ = ranges.first().topRow() + 1;
}

std::string TFListInterrogation::Ask(const std::string& prompt, const std::string& proposed) {
  // With no AskText set, the proposed text is taken as the answer.
  return AskText ? AskText(kInputCaption, prompt, proposed) : proposed;
}

void TFListInterrogation::AddFromRegistryClick() {
  // Ignored while polling, when the registry could not be read or is empty, or when no registry
  // row is current.
  if (run_.Running() || !registryOpen_ || rows_.empty()) return;
  const int i = registry_->currentRow();
  if (i < 0 || i >= static_cast<int>(rows_.size())) return;
  const RegistryRow& r = rows_[static_cast<size_t>(i)];
  // An older row may hold the zero-padded serial; the list keeps the
  // device's one serial, the form every download reports.
  const std::string serial = IsValidSerial(r.serial) ? CanonicalSerial(r.serial) : r.serial;
  // The phone is stripped of spaces; the object name is added as the registry holds it.
  const PollingListStatus st = list_.Add(serial, r.us, TrimSpaces(r.telefon));
  if (!st.ok()) ShowMessage(st.text);
  Rebuild();
}

void TFListInterrogation::AddClick() {
  if (run_.Running()) return;
  // Asks for the phone first, then the object name; the serial stays unknown until a download
  // reports it.
  const std::string phone = Ask("Пожалуйста, укажите телефон для опроса", kSamplePhone);
  const std::string object = Ask("Пожалуйста, укажите Название объекта", "Объект");
  const PollingListStatus st = list_.Add(PollingEntry::kUnknownSerial, object, phone);
  if (!st.ok()) ShowMessage(st.text);
  Rebuild();
}

void TFListInterrogation::MoveUpClick() {
  const int n = selected_;
  // The first row cannot move up. Both swapped numbers lose their status, whether or not the move
  // succeeded.
  if (run_.Running() || n < 2 || n > list_.Count()) return;
  if (!list_.MoveUp(n).ok()) ShowMessage("Невозможно переместить прибор в списке");
  run_.SetStatus(n, PollStatus::None);
  run_.SetStatus(n - 1, PollStatus::None);
  Rebuild();
}

void TFListInterrogation::MoveDownClick() {
  const int n = selected_;
  // The last row cannot move down.
  if (run_.Running() || n < 1 || n >= list_.Count()) return;
  if (!list_.MoveDown(n).ok()) ShowMessage("Невозможно переместить прибор в списке");
  run_.SetStatus(n, PollStatus::None);
  run_.SetStatus(n + 1, PollStatus::None);
  Rebuild();
}

void TFListInterrogation::DeleteClick() {
  const int n = selected_;
  if (run_.Running() || n < 1 || n > list_.Count()) return;
  if (!list_.Delete(n).ok()) ShowMessage("Невозможно удалить прибор из списка");
  Rebuild();
}

void TFListInterrogation::EditClick() {
  const int n = selected_;
  if (run_.Running() || n < 1 || n > list_.Count()) return;
  // The dialog starts from the entry as it is now; nothing changes unless it returns true after
  // "Применить".
  edit_->Fill(list_.Entry(n));
  if (!edit_->Execute()) return;
  // Only the object name, phone and poll switch are passed on; the serial shown in the dialog is
  // not.
  const PollingListStatus st = list_.Edit(n, edit_->ObjectName(), edit_->Phone(), edit_->PollOn());
  if (!st.ok()) ShowMessage(st.text);
  Rebuild();
}

void TFListInterrogation::ClearStatusClick() {
  if (run_.Running()) return;
  // Every status goes back, and Rebuild redraws the status column.
  run_.ClearStatuses();
  Rebuild();
}

void TFListInterrogation::ApplyClick() {
  // Writes the whole list to its file and leaves the window open; a failure is only reported.
  const PollingListStatus st = list_.Save(ListFile());
  if (!st.ok()) ShowMessage(st.text);
}

void TFListInterrogation::OkClick() {
  if (run_.Running()) return;
  // A failed save is reported by ApplyClick, and the window closes either way.
  ApplyClick();
  accept();
}

void TFListInterrogation::CancelClick() { reject(); }

// Reached from "Отмена", from the frame's close button and from Escape.
void TFListInterrogation::reject() {
  // The loop runs inside this window; it ends by its own rules or "преравать".
  if (run_.Running() || linesRun_) return;
  QDialog::reject();
}

void TFListInterrogation::SetRunning(bool running) {
  // "преравать" and the polling grid stay enabled, so a run can still be stopped and watched.
  for (QWidget* w : std::initializer_list<QWidget*>{
           registry_, addFromRegistry_, moveUp_, moveDown_, add_, delete_, ok_, cancel_, apply_,
           editButton_, clearStatus_, fromStart_, fromSelected_, selectedOnly_, lines_}) {
    w->setEnabled(!running);
  }
}

void TFListInterrogation::PollClick(PollMode mode) {
  if (run_.Running()) return;
  PollingHooks hooks;
  hooks.download = Download;
  // During a single-line run, each changed row is redrawn and the columns refitted to the new
  // text.
  hooks.rowChanged = [this](int n) {
    ShowRow(n);
    FitColumns();
  };
  hooks.statusLine = [this](const std::string& text) { status_->setText(Q(text)); };
  // The ConnectionType callback, when set, overrides the link type from the settings.
  const int type = ConnectionType ? ConnectionType() : ini_.LinkType();

  // A window shown while a modal one is up takes no input unless it
  // belongs to it: the transfer window is lent to this one for the run.
  QWindow* lent = nullptr;
  QWindow* owner = nullptr;
  if (transfer_ && windowHandle()) {
    // Asking for the window id creates the native window, so windowHandle() below is not null.
    transfer_->winId();
    lent = transfer_->windowHandle();
    // The transfer window's previous transient parent is kept, to hand it back when the run ends.
    owner = lent->transientParent();
    lent->setTransientParent(windowHandle());
  }
  SetRunning(true);
  const std::vector<std::string> ports = PollLines();
  // Several ports are used only with a modem link. For example, "COM1,COM2" on another link type
  // still polls once, through run_, starting from selected_.
  if (ports.size() > 1 && type == TIniRecord::kLinkModem) {
    PollOverLines(mode, ports);
  } else {
    run_.Run(mode, selected_, PendingKindOf(type), hooks);
  }
  // The controls come back only when the polling call has returned.
  SetRunning(false);
  if (lent) lent->setTransientParent(owner);
}

void TFListInterrogation::StopClick() {
  // While a multi-line run is going, the stop goes to it; otherwise it goes to run_.
  if (linesRun_) {
    linesRun_->Stop();
    return;
  }
  run_.Stop();
}

std::vector<std::string> TFListInterrogation::PollLines() const {
  std::vector<std::string> out;
  for (const QString& part :
       lines_->text().split(QRegularExpression("[,;\\s]+"), Qt::SkipEmptyParts)) {
    const std::string port = part.toStdString();
    if (std::find(out.begin(), out.end(), port) == out.end()) out.push_back(port);
  }
  return out;
}

std::string TFListInterrogation::LineOf(int n) const {
  // A number outside 1 to kCapacity has no line and gives an empty string.
  return n >= 1 && n <= PollingList::kCapacity ? lineOf_.at(static_cast<size_t>(n - 1)) : "";
}

void TFListInterrogation::PollOverLines(PollMode mode, const std::vector<std::string>& ports) {
  // Each line downloads on a thread of its own; the window learns of every
  // step through queued calls and stays live for "преравать".
  std::mutex writes;
  std::vector<std::unique_ptr<UnattendedLine>> sessions;
  std::vector<PollLine> lines;
  for (const std::string& port : ports) {
    sessions.push_back(std::make_unique<UnattendedLine>(port, ini_, programDir_, writes,
                                                        kLineDownloadLimitSeconds));
    UnattendedLine* s = sessions.back().get();
    PollLine line;
    line.name = port;
    // The raw session pointer stays valid because sessions outlives the worker's join.
    line.download = [s](const PollTarget& t) { return s->Download(t); };
    lines.push_back(std::move(line));
  }
  // The line column is emptied before the run starts.
  for (std::string& l : lineOf_) l.clear();
  // The run lives on this stack frame; linesRun_ points at it only until after the worker is
  // joined.
  PollingLines run(host_.clock, list_, writes);
  const auto file = ListFile();
  PollingLinesHooks hooks;
  // Called under the run's lock on a line's thread: the list is read here
  // and the window gets copies.
  auto show = [this](int n, PollStatus status, std::string line, PollingEntry entry,
                     std::string text) {
    QMetaObject::invokeMethod(
        this,
        [this, n, status, line = std::move(line), entry = std::move(entry),
         text = std::move(text)] {
          if (n > 0) {
            run_.SetStatus(n, status);
            // An empty line, as a skipped entry gets, keeps the line shown before.
            if (!line.empty()) lineOf_.at(static_cast<size_t>(n - 1)) = line;
            ShowEntry(n, entry);
            FitColumns();
          }
          if (!text.empty()) status_->setText(Q(text));
        },
        Qt::QueuedConnection);
  };
  hooks.started = [&](int n, int line) {
    const PollingEntry& e = list_.Entry(n);
    // A line's index points into ports, because lines were built in the same order.
    show(n, PollStatus::Polling, ports[static_cast<size_t>(line)], e,
         "Ведется опрос прибора:" + e.SerialNo + " (" + ports[static_cast<size_t>(line)] + ")");
  };
  hooks.skipped = [&](int n) { show(n, PollStatus::Skipped, "", list_.Entry(n), ""); };
  hooks.finished = [&](const PolledEntry& e) {
    // The list on disk follows every entry: a run cut short keeps its dates.
    list_.Save(file);
    // An entry finished with no line shows "-" in the line column.
    const std::string line = e.line >= 0 ? ports[static_cast<size_t>(e.line)] : "-";
    show(e.entry, e.status, line, list_.Entry(e.entry), e.warning);
  };
  hooks.lineFailed = [&](int line, const std::string& why) {
    show(0, PollStatus::None, "", PollingEntry(),
         "Линия " + ports[static_cast<size_t>(line)] + " оставлена: " + why);
  };
  hooks.refused = [&](const std::string& text) {
    show(0, PollStatus::None, "", PollingEntry(), text);
  };
  // done is set only by the worker's last queued call, and the loop is entered again until that
  // call has run.
  bool done = false;
  QEventLoop loop;
  linesRun_ = &run;
  // The worker captures every local by reference; all of them live until the join below.
  std::thread worker([&] {
    // Every line is polled as an RS232M link.
    run.Run(mode, selected_, LinkKind::RS232M, lines, hooks);
    // The sessions are closed on the worker's thread before the window is told the run is over.
    for (auto& s : sessions) s->Close();
    QMetaObject::invokeMethod(
        &loop,
        [&] {
          done = true;
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  while (!done) loop.exec();
  // By now the worker has only to return, so the join does not hold the window for long.
  worker.join();
  linesRun_ = nullptr;
  // The queued copies are all in; the list itself is whole again.
  Rebuild();
  // Shown last, after Rebuild, so no queued status text can replace it.
  status_->setText(Q("Опрос окончен"));
}

}  // namespace vorn
