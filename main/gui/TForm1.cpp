/*
 * Builds and drives the program's main window: a menu, a command toolbar and a date-range toolbar
 * above four channel tabs, each holding monthly, daily and hourly archive grids, with a coverage
 * strip below. Construction runs BuildWindow and then FormCreate, which sets C number formats,
 * takes the program folder's lock (opening read-only when it is busy) and fills the year, month
 * and day selectors. The date controls write begin and end dates into the shared DeviceSession and
 * then call OpenClick, which goes through DataView to build an ArchiveRowIndex for the active
 * channel and period, hand it to that grid's model and size its columns. Other windows are
 * attached later through the Set...Window setters, which show or hide the matching actions.
 * Connect, download and delete run through the session and refresh the view when they finish.
 */
#include "main/gui/TForm1.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "main/archive/ArchiveRowIndex.h"
#include "main/archive/ArchiveSchedule.h"
#include "main/archive/DeviceFiles.h"
#include "main/gui/ArchiveGridModel.h"
#include "main/gui/CoverageStrip.h"
#include "main/gui/TFArhParam.h"
#include "main/gui/TFListInterrogation.h"
#include "main/gui/TFSettingsHistory.h"
#include "main/gui/TForm7.h"
#include "main/gui/TForm8.h"
#include "main/session/ProgramStart.h"
#include "main/session/SettingsReportSession.h"
#include "main/shell/ProgramDir.h"

namespace vorn {

namespace {

// Converts a std::string, read as UTF-8 by fromStdString, into a QString for widgets.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Splits a TDateTime into year, month and day with DecodeDate; any time of day is dropped.
QDate ToQDate(TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  return QDate(y, m, d);
}

// Rebuilds a TDateTime from a QDate's year, month and day; a QDate carries no time of day, so none
// is passed on.
TDateTime FromQDate(const QDate& q) { return EncodeDate(q.year(), q.month(), q.day()); }

// Indexed by ArchivePeriod value: BuildTabs uses the same index p for the enum cast and for the
// tab title, so this order must match the enum and ActivePeriod's cast of the tab index.
const char* const kPeriodTitles[3] = {"Месячные", "Суточные", "Часовые"};

// Grid cells when the grid's own default width is meant.
constexpr int kDefaultColumnWidth = 64;
// Minimum row height; the default row height is this plus 3, i.e. 18 pixels.
constexpr int kRowHeight = 15;

}  // namespace

// device_ holds the address of the session's snapshot, so the form reads whatever the session has
// put there, and the session must outlive the form.
TForm1::TForm1(DeviceSession& session, QWidget* parent)
    : QMainWindow(parent),
      programDir_(session.ProgramDir()),
      host_(&session.GetHost()),
      session_(session),
      device_(&session.Snapshot()) {
  // Object names here and on the children let other code find widgets by name; SetReadOnly looks
  // up "downloadButton" this way.
  setObjectName("Form1");
  // FormCreate fills widgets that BuildWindow creates, so the two must run in this order.
  BuildWindow();
  FormCreate();
  // BuildMenu hides both evidence actions; they appear only when at least one evidence setting is
  // on.
  const bool evidence = session_.Evidence().Settings().AnyOn();
  settingsHistoryAction_->setVisible(evidence);
  evidenceBundleAction_->setVisible(evidence);
  // Modem status text is appended to the current status line rather than replacing it; the lambda
  // captures this, so the destructor clears it.
  session_.Modem().AppendStatus = [this](const std::string& text) {
    SetStatusText(StatusText().toStdString() + text);
  };
  // The session calls this with true when a workflow starts and false when it ends, which locks
  // and unlocks the main window.
  session_.SetWorkflowView([this](bool running) { ShowWorkflow(running); });
}

TForm1::~TForm1() {
  // FormDestroy is guarded by destroyed_, so settings are saved at most once even if it has
  // already run.
  FormDestroy();
  // The session outlives this window.
  session_.Modem().AppendStatus = nullptr;
  session_.SetWorkflowView(nullptr);
}

std::string TForm1::IniPath() const { return ProgramDir::IniPath(programDir_); }

// Disables the whole main window while a workflow runs and shows the transfer window, if one is
// set, so progress stays visible and usable.
void TForm1::ShowWorkflow(bool running) {
  setEnabled(!running);
  if (!transferWindow_) return;
  if (running) {
    // A window shown while a modal one is up (the connection window, the
    // polling list, the monitor) takes no input unless it belongs to it.
    QWidget* modal = QApplication::activeModalWidget();
    // Only when another modal window is active is the transfer window given that modal window as
    // transient parent, so it can take input above it.
    if (modal && modal != transferWindow_) {
      // winId forces both native windows to exist; without it windowHandle can return null before
      // a widget was first shown.
      transferWindow_->winId();
      modal->winId();
      QWindow* lent = transferWindow_->windowHandle();
      // The former transient parent is kept so the end of the workflow can put it back.
      transferOwner_ = lent->transientParent();
      lent->setTransientParent(modal->windowHandle());
      transferLent_ = true;
    }
    transferWindow_->setEnabled(true);
    transferWindow_->show();
    transferWindow_->raise();
    return;
  }
  // At the end the transfer window is disabled, hidden and, only if it was lent, returned to its
  // former transient parent.
  transferWindow_->setEnabled(false);
  transferWindow_->hide();
  if (transferLent_) transferWindow_->windowHandle()->setTransientParent(transferOwner_);
  transferLent_ = false;
  transferOwner_ = nullptr;
}

void TForm1::SetParamArchiveWindow(TFArhParam* window) {
  paramWindow_ = window;
  if (!paramWindow_) return;
  // The source is a lambda, so the parameter table path is worked out at each call from the
  // session's current serial and follows later device changes.
  paramWindow_->SetTableSource([this] {
    return ParamTablePath(DeviceTableDir(session_.Ini().DataDir(), session_.Current().serial),
                          session_.Current().serial);
  });
  paramWindow_->SetDialogs(&host_->dialogs);
}

void TForm1::SetDeviceListWindow(TForm8* window) {
  // Signals of the previous list window are cut first; otherwise both the old and new windows
  // would reach these handlers.
  if (deviceList_) disconnect(deviceList_, nullptr, this, nullptr);
  deviceList_ = window;
  chooseDeviceAction_->setVisible(window != nullptr);
  chooseDeviceButton_->setVisible(window != nullptr);
  if (!window) return;
  connect(window, &TForm8::StatusTextChanged, this,
          [this](const QString& text) { statusLabel_->setText(text); });
  // The automatic connection starts once the program is running.
  connect(window, &TForm8::ConnectRequested, this, &TForm1::ConnectClick, Qt::QueuedConnection);
}

void TForm1::SetConnectionWindow(TForm7* window) {
  // Same replacement rule as for the device list: the old window's connections to this form are
  // removed before the new one is stored.
  if (connection_) disconnect(connection_, nullptr, this, nullptr);
  connection_ = window;
  settingsAction_->setVisible(window != nullptr);
  settingsButton_->setVisible(window != nullptr);
  if (window) {
    // Request() calls this to get the window's current request; with no window it falls back to
    // noRequest_.
    registerRequest_ = [window]() -> RegisterRequest& { return window->Request(); };
    connect(window, &TForm7::ModemChosen, this, &TForm1::SetModemControlsVisible);
    // Modem menu and buttons start in the state of the link type the window already has chosen.
    SetModemControlsVisible(window->ChosenLinkType() == TIniRecord::kLinkModem);
  } else {
    registerRequest_ = nullptr;
    SetModemControlsVisible(false);
  }
}

void TForm1::SetPollingListWindow(TFListInterrogation* window) {
  pollingList_ = window;
  pollingListAction_->setVisible(window != nullptr);
  if (!window) return;
  // The polling list triggers a download through N2Click; N2Click resets lastDownload_ first, so
  // an early return (read-only or busy) hands back an empty result.
  window->Download = [this] {
    N2Click();
    return lastDownload_;
  };
  window->ConnectionType = [this] {
    // With a connection window the link type it shows is used, otherwise the one stored in the
    // settings record.
    return connection_ ? connection_->ChosenLinkType() : int{session_.Ini().LinkType()};
  };
}

void TForm1::SetModemControlsVisible(bool visible) {
  // modemChosen_ is also what HangUpClick checks before ending a call.
  modemChosen_ = visible;
  modemMenu_->menuAction()->setVisible(visible);
  dialButton_->setVisible(visible);
  hangUpButton_->setVisible(visible);
}

void TForm1::BuildWindow() {
  setWindowTitle("Ворн Монитор v1.15.10 - Программа для съема данных с вычислителей \"Ворн-2\" ");
  resize(796, 497);
  BuildMenu();
  BuildCommandBar();
  // The break puts the range bar on a second row under the command bar, so it must come between
  // the two toolbar builders.
  addToolBarBreak();
  BuildRangeBar();
  BuildTabs();
  // The label gets stretch 1 so it fills the status bar's width.
  statusLabel_ = new QLabel(kNoDeviceText, this);
  statusLabel_->setObjectName("statusText");
  statusBar()->addWidget(statusLabel_, 1);
}

// Actions for windows attached later start hidden; each Set...Window setter shows its own pair
// when a window is given.
void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  deviceMenu_ = bar->addMenu("Прибор");
  deviceMenu_->setObjectName("deviceMenu");
  // Shown once the device list window exists.
  chooseDeviceAction_ = deviceMenu_->addAction("Выбрать прибор");
  chooseDeviceAction_->setObjectName("chooseDeviceAction");
  chooseDeviceAction_->setVisible(false);
  connect(chooseDeviceAction_, &QAction::triggered, this, &TForm1::ChooseDeviceClick);
  connectAction_ = deviceMenu_->addAction("Подключиться");
  connectAction_->setObjectName("connectAction");
  connect(connectAction_, &QAction::triggered, this, &TForm1::ConnectClick);
  // Shown once the monitor window exists.
  monitorAction_ = deviceMenu_->addAction("Мониторинг");
  monitorAction_->setObjectName("monitorAction");
  monitorAction_->setVisible(false);
  connect(monitorAction_, &QAction::triggered, this, &TForm1::MonitorClick);
  // Shown once the polling list window exists.
  pollingListAction_ = deviceMenu_->addAction("Список опрашиваемых приборов");
  pollingListAction_->setObjectName("pollingListAction");
  pollingListAction_->setVisible(false);
  connect(pollingListAction_, &QAction::triggered, this, &TForm1::PollingListClick);

  // Shown while the modem link is chosen.
  modemMenu_ = bar->addMenu("Модем");
  modemMenu_->setObjectName("modemMenu");
  modemMenu_->menuAction()->setVisible(false);
  modemConnectAction_ = modemMenu_->addAction("Соединиться");
  modemConnectAction_->setObjectName("modemConnectAction");
  connect(modemConnectAction_, &QAction::triggered, this, &TForm1::ConnectClick);
  modemHangUpAction_ = modemMenu_->addAction("Отключиться");
  modemHangUpAction_->setObjectName("modemHangUpAction");
  connect(modemHangUpAction_, &QAction::triggered, this, &TForm1::HangUpClick);

  archiveMenu_ = bar->addMenu("Архивы");
  archiveMenu_->setObjectName("archiveMenu");
  downloadAction_ = archiveMenu_->addAction("Скачать");
  downloadAction_->setObjectName("downloadAction");
  connect(downloadAction_, &QAction::triggered, this, &TForm1::N2Click);
  openAction_ = archiveMenu_->addAction("Открыть");
  openAction_->setObjectName("openAction");
  connect(openAction_, &QAction::triggered, this, &TForm1::OpenClick);
  paramArchiveAction_ = archiveMenu_->addAction("Архив параметров");
  paramArchiveAction_->setObjectName("paramArchiveAction");
  connect(paramArchiveAction_, &QAction::triggered, this, &TForm1::ParamArchiveClick);
  deleteAllAction_ = archiveMenu_->addAction("Удалить все");
  deleteAllAction_->setObjectName("deleteAllAction");
  connect(deleteAllAction_, &QAction::triggered, this, &TForm1::DeleteAllClick);
  // Evidence for disputes, shown once the user
  // turned it on in the options file (see SetHost).
  settingsHistoryAction_ = archiveMenu_->addAction("История настроек");
  settingsHistoryAction_->setObjectName("settingsHistoryAction");
  connect(settingsHistoryAction_, &QAction::triggered, this, &TForm1::SettingsHistoryClick);
  evidenceBundleAction_ = archiveMenu_->addAction("Пакет данных...");
  evidenceBundleAction_->setObjectName("evidenceBundleAction");
  connect(evidenceBundleAction_, &QAction::triggered, this, &TForm1::EvidenceBundleClick);
  // Hidden here; the constructor shows them afterwards according to the evidence settings.
  settingsHistoryAction_->setVisible(false);
  evidenceBundleAction_->setVisible(false);

  // These sit directly on the menu bar as commands, not inside a drop-down menu.
  printAction_ = bar->addAction("Печать");
  printAction_->setObjectName("printAction");
  printAction_->setVisible(false);
  connect(printAction_, &QAction::triggered, this, &TForm1::PrintClick);

  // Shown once the graph chooser exists.
  graphAction_ = bar->addAction("График");
  graphAction_->setObjectName("graphAction");
  graphAction_->setVisible(false);
  connect(graphAction_, &QAction::triggered, this, &TForm1::GraphClick);

  settingsAction_ = bar->addAction("Настройки");
  settingsAction_->setObjectName("settingsAction");
  settingsAction_->setVisible(false);
  connect(settingsAction_, &QAction::triggered, this, &TForm1::SettingsClick);

  aboutAction_ = bar->addAction("О программе");
  aboutAction_->setObjectName("aboutAction");
  connect(aboutAction_, &QAction::triggered, this, &TForm1::AboutClick);
  exitAction_ = bar->addAction("Выход");
  exitAction_->setObjectName("exitAction");
  connect(exitAction_, &QAction::triggered, this, &TForm1::ExitClick);
}

// The button lambda makes a toolbar action with a standard style icon, uses the hint as both text
// and tooltip, names it and connects it to the given handler.
void TForm1::BuildCommandBar() {
  commandBar_ = addToolBar("commands");
  commandBar_->setObjectName("commandBar");
  commandBar_->setMovable(false);
  commandBar_->setIconSize(QSize(16, 16));
  QStyle* st = style();
  auto button = [&](const char* name, QStyle::StandardPixmap icon, const char* hint,
                    void (TForm1::*handler)()) {
    QAction* a = commandBar_->addAction(st->standardIcon(icon), hint);
    a->setObjectName(name);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  chooseDeviceButton_ = button("chooseDeviceButton", QStyle::SP_DirOpenIcon, "Выбор прибора",
                               &TForm1::ChooseDeviceClick);
  chooseDeviceButton_->setVisible(false);
  // This button is not kept in a member; SetReadOnly finds it by its object name, so renaming it
  // would leave it enabled in read-only mode.
  button("downloadButton", QStyle::SP_ArrowDown, "Скачать архивы", &TForm1::N2Click);
  // The settings viewer puts "Настройка прибора" here, before "Печать".
  printButton_ = button("printButton", QStyle::SP_FileDialogContentsView, "Печать архивов прибора",
                        &TForm1::PrintClick);
  printButton_->setVisible(false);
  // Shows the stored archive of the active tab, as "Открыть" of the menu.
  button("openButton", QStyle::SP_DialogOpenButton, "Открыть архивы прибора", &TForm1::OpenClick);
  settingsButton_ = button("settingsButton", QStyle::SP_ComputerIcon, "Настройки программы",
                           &TForm1::SettingsClick);
  settingsButton_->setVisible(false);
  button("paramArchiveButton", QStyle::SP_FileDialogDetailedView, "Архив параметров",
         &TForm1::ParamArchiveClick);
  monitorButton_ =
      button("monitorButton", QStyle::SP_MediaPlay, "Мониторинг", &TForm1::MonitorClick);
  monitorButton_->setVisible(false);
  // The graph button carries no hint of its own; its caption is all it says.
  graphButton_ =
      button("graphButton", QStyle::SP_FileDialogListView, "График", &TForm1::GraphClick);
  // The tooltip is cleared after the lambda set it to the caption.
  graphButton_->setToolTip(QString());
  graphButton_->setVisible(false);
  // Shown while the modem link is chosen.
  dialButton_ = button("dialButton", QStyle::SP_DialogYesButton, "Дозвониться до удаленного модема",
                       &TForm1::ConnectClick);
  dialButton_->setVisible(false);
  hangUpButton_ = button("hangUpButton", QStyle::SP_DialogNoButton,
                         "Прекратить связь с удаленным модемом", &TForm1::HangUpClick);
  hangUpButton_->setVisible(false);
  button("exitButton", QStyle::SP_DialogCloseButton, "Выход из программы", &TForm1::ExitClick);
}

// Builds the second toolbar: three quick-range buttons, year, month and day selectors, and from/to
// date pickers.
void TForm1::BuildRangeBar() {
  rangeBar_ = addToolBar("range");
  rangeBar_->setObjectName("rangeBar");
  rangeBar_->setMovable(false);
  rangeBar_->setIconSize(QSize(16, 16));
  rangeBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);

  // Short marks instead of pictures; the hints say the rest.
  currentMonthAction_ = rangeBar_->addAction("Тек.");
  currentMonthAction_->setObjectName("currentMonthButton");
  currentMonthAction_->setToolTip("Показать текущий месяц");
  connect(currentMonthAction_, &QAction::triggered, this, &TForm1::CurrentMonthClick);
  wholeArchiveAction_ = rangeBar_->addAction("Весь");
  wholeArchiveAction_->setObjectName("wholeArchiveButton");
  wholeArchiveAction_->setToolTip("Показать весь архив");
  connect(wholeArchiveAction_, &QAction::triggered, this, &TForm1::WholeArchiveClick);
  previousMonthAction_ = rangeBar_->addAction("Пред.");
  previousMonthAction_->setObjectName("previousMonthButton");
  previousMonthAction_->setToolTip("Показать предыдущий месяц");
  connect(previousMonthAction_, &QAction::triggered, this, &TForm1::PreviousMonthClick);

  yearBox_ = new QComboBox(this);
  yearBox_->setObjectName("yearSelector");
  yearBox_->setToolTip("Выбор года архива для отображения");
  yearBox_->setMinimumContentsLength(8);
  monthBox_ = new QComboBox(this);
  monthBox_->setObjectName("monthSelector");
  monthBox_->setToolTip("Выбор месяца для отображения");
  // Thirteen visible items let all twelve months show without scrolling.
  monthBox_->setMaxVisibleItems(13);
  monthBox_->setMinimumContentsLength(3);
  dayBox_ = new QComboBox(this);
  dayBox_->setObjectName("daySelector");
  dayBox_->setToolTip("Выбор дня для отображения");
  dayBox_->setMinimumContentsLength(3);
  fromPicker_ = new QDateEdit(this);
  fromPicker_->setObjectName("fromPicker");
  fromPicker_->setToolTip("Выбор архива с данной даты");
  toPicker_ = new QDateEdit(this);
  toPicker_->setObjectName("toPicker");
  toPicker_->setToolTip("Выбор архива по данную дату");
  for (QDateEdit* p : {fromPicker_, toPicker_}) {
    p->setDisplayFormat(kDateFormat);
    p->setCalendarPopup(true);
    // Numbers stay in the C locale, month names in the calendar are Russian.
    p->calendarWidget()->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
  }
  // Selectors stay disabled until DataView enables them for a view.
  for (QComboBox* b : {yearBox_, monthBox_, dayBox_}) b->setEnabled(false);
  rangeBar_->addWidget(yearBox_);
  rangeBar_->addWidget(monthBox_);
  rangeBar_->addWidget(dayBox_);
  rangeBar_->addWidget(new QLabel(" c ", this));
  rangeBar_->addWidget(fromPicker_);
  rangeBar_->addWidget(new QLabel(" по ", this));
  rangeBar_->addWidget(toPicker_);

  // Only the user's choices count: filling the lists is no choice.
  connect(yearBox_, &QComboBox::activated, this, &TForm1::YearSelectorChange);
  connect(monthBox_, &QComboBox::activated, this, &TForm1::MonthSelectorChange);
  connect(dayBox_, &QComboBox::activated, this, &TForm1::DaySelectorChange);
  // A click on a day in either popup calendar applies the range at once.
  connect(fromPicker_->calendarWidget(), &QCalendarWidget::clicked, this,
          &TForm1::FromPickerCloseUp);
  connect(toPicker_->calendarWidget(), &QCalendarWidget::clicked, this, &TForm1::ToPickerCloseUp);
  // editingFinished fires on Return and on focus loss; the focus check lets only Return count, so
  // leaving the field after typing applies nothing.
  connect(fromPicker_, &QDateEdit::editingFinished, this, [this] {
    if (fromPicker_->hasFocus()) FromPickerCloseUp();
  });
  connect(toPicker_, &QDateEdit::editingFinished, this, [this] {
    if (toPicker_->hasFocus()) ToPickerCloseUp();
  });
}

// Builds 4 channels × 3 periods = 12 grids, each with its own ArchiveGridModel parented to the
// grid, and stores them in grids_ and models_ by [channel-1][period].
void TForm1::BuildTabs() {
  channelTabs_ = new QTabWidget(this);
  channelTabs_->setObjectName("channelTabs");
  for (int ch = 1; ch <= 4; ++ch) {
    auto* periods = new QTabWidget(channelTabs_);
    periods->setObjectName(QString("periodTabs%1").arg(ch));
    periodTabs_[ch - 1] = periods;
    for (int p = 0; p < 3; ++p) {
      auto* grid = new QTableView(periods);
      auto* model = new ArchiveGridModel(grid);
      grid->setModel(model);
      grid->setObjectName(
          QString("grid%1%2").arg(ch).arg(PeriodLetter(static_cast<ArchivePeriod>(p))));
      grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
      grid->verticalHeader()->setVisible(false);
      grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
      grid->verticalHeader()->setDefaultSectionSize(kRowHeight + 3);
      // Rows of one height: a view of any length is laid out at once.
      grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      grid->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
      grid->setWordWrap(false);
      // Channel 1 grids allow column sizing and range selection.
      if (ch == 1) {
        grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
      } else {
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // Other channels get fixed-width columns and single-cell selection.
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
      }
      grids_[ch - 1][p] = grid;
      models_[ch - 1][p] = model;
      periods->addTab(grid, kPeriodTitles[p]);
    }
    channelTabs_->addTab(periods, QString("Канал%1").arg(ch));
    // Changing a period tab or a channel tab rebuilds the view with reset selector colours;
    // SelectTab blocks these signals to avoid rebuilding twice.
    connect(periods, &QTabWidget::currentChanged, this,
            [this] { DataView(SelectorColours::Reset); });
  }
  connect(channelTabs_, &QTabWidget::currentChanged, this,
          [this] { DataView(SelectorColours::Reset); });
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(channelTabs_, 1);
  // The coverage strip sits under the tabs and is refreshed by ShowCoverage with each view.
  coverage_ = new CoverageStrip(central);
  column->addWidget(coverage_);
  setCentralWidget(central);
}

// Sets the program's number and date formats for both Qt and the C library; called first in
// FormCreate so later parsing and printing use them.
void TForm1::UseProgramFormats() {
  // Day.month.year dates, "." as decimal separator, also for the C library
  // (Qt took the user's locale at start).
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_NUMERIC, "C");
}

void TForm1::FormCreate() {
  // 1. Formats.
  UseProgramFormats();

  // 2. Program directory, settings record, templates and registry. One
  // writer per folder: while another program writes it, this one opens it
  // read-only and leaves that program's files alone.
  std::error_code made;
  // The error_code form keeps a failed create from throwing; the result is not checked here.
  std::filesystem::create_directories(programDir_, made);  // a first start makes it
  // Read-only mode is chosen only when the lock reports Busy; other lock results leave the program
  // writable.
  readOnly_ = folderLock_.TryAcquire(programDir_).result == FolderLock::Result::Busy;
  // The third argument tells StartProgram whether it may write into the folder.
  const ProgramStart start = StartProgram(programDir_, session_.Ini(), !readOnly_);
  // Start messages are collected now and shown by ShowStartupMessages once the window is on
  // screen.
  for (const std::string& m : start.messages) startupMessages_ << Q(m);
  // With an unreadable settings record nothing is saved at exit, so FormDestroy leaves the file as
  // it was.
  if (start.settingsUnreadable) saveAtExit_ = false;
  if (readOnly_) SetReadOnly();

  // 3. Selectors: current year, month and day.
  const QDate today = QDate::currentDate();
  // The year list starts with the current year alone; DataView and ShowDevicePeriod refill it with
  // real years.
  yearBox_->clear();
  yearBox_->addItem(QString::number(today.year()));
  yearBox_->setCurrentIndex(0);
  monthBox_->clear();
  for (int m = 1; m <= 12; ++m) monthBox_->addItem(QString::number(m));
  // Index is month minus one, e.g. March selects index 2.
  monthBox_->setCurrentIndex(today.month() - 1);
  dayBox_->clear();
  // All 31 days are listed whatever the month; MonthSelectorChange later refills the list with the
  // month's real day count.
  for (int d = 1; d <= 31; ++d) dayBox_->addItem(QString::number(d));
  dayBox_->setCurrentIndex(today.day() - 1);

  // 4. Date range; no device is selected yet, so the latest date is zero.
  session_.Dates().Init(0);

  // 5. Both pickers on today.
  fromPicker_->setDate(today);
  toPicker_->setDate(today);
}

void TForm1::SetReadOnly() {
  // Read-only mode also stops the settings record from being saved at exit.
  saveAtExit_ = false;
  FolderLock probe;
  // A second attempt on a local lock only yields the Attempt that FailureText turns into the
  // message text.
  const FolderLock::Attempt held = probe.TryAcquire(programDir_);
  startupMessages_ << Q(FolderLock::FailureText(programDir_, held) +
                        ". Программа открыта только для просмотра: скачивание, подключение, "
                        "опрос и удаление архивов недоступны.");
  // dialButton_ and hangUpButton_ are toolbar actions; findChild may return null, hence the null
  // check on each entry.
  for (QAction* a : {connectAction_, pollingListAction_, monitorAction_, modemConnectAction_,
                     modemHangUpAction_, downloadAction_, deleteAllAction_, dialButton_,
                     hangUpButton_, findChild<QAction*>("downloadButton")}) {
    if (a) a->setEnabled(false);
  }
}

void TForm1::FormShow() {
  // Relative paths used later resolve against the program folder; a failed chdir only adds a start
  // message.
  if (::chdir(programDir_.c_str()) != 0) {
    startupMessages_ << Q("Не удалось перейти в каталог программы " + programDir_);
  }
  move(1, 1);
  // After the window is on screen, not inside its show event.
  QTimer::singleShot(0, this, &TForm1::ShowStartupMessages);
}

void TForm1::ShowStartupMessages() {
  // The list is copied and cleared before the dialogs run, so anything added while a dialog is
  // open is not shown twice here.
  const QStringList messages = startupMessages_;
  startupMessages_.clear();
  for (const QString& m : messages) host_->dialogs.ShowMessageBox(m.toStdString());
}

void TForm1::ShowMessage(const std::string& text) { host_->dialogs.ShowMessageBox(text); }

void TForm1::showEvent(QShowEvent* e) {
  // Spontaneous show events come from the window system, e.g. restoring a minimized window;
  // FormShow runs only on the first show the program asks for.
  if (!e->spontaneous() && !shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
  QMainWindow::showEvent(e);
}

void TForm1::closeEvent(QCloseEvent* e) {
  // FormCloseQuery can refuse the close, in which case the window stays open.
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  e->accept();
  // Closing the main window ends the program even while other windows are
  // still open.
  QCoreApplication::quit();
}

void TForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (saveAtExit_) {
    IniResult r = session_.Ini().Save(IniPath());
    // A failed save sets settingsSaved_ to false and reports the message both on stderr and in a
    // dialog.
    if (!r.ok()) {
      settingsSaved_ = false;
      std::fprintf(stderr, "%s\n", r.message.c_str());
      host_->dialogs.ShowMessageBox(r.message);
    }
  }
  // Our own network monitor ends with the program (another user's, or a
  // program of the same name elsewhere, is left alone).
  session_.EndMonitor();
}

std::vector<std::string> TForm1::AboutLines() {
  // The first line is left empty.
  return {"", "Ворн Монитор v1.15.10", "Программа для съема данных с вычислителей \"Ворн-2\"",
          "Разработка: проект Vorn, Linux"};
}

void TForm1::AboutClick() { host_->dialogs.ShowInfoBox(AboutLines(), "О программе"); }

void TForm1::ExitClick() { close(); }

// ---------------------------------------------------------------- grids

TForm1::PeriodTab TForm1::ActivePeriod(int channel) const {
  // channel is 1-based; the tab index is cast straight to PeriodTab, so the period tab order must
  // match the enum.
  return static_cast<PeriodTab>(periodTabs_[channel - 1]->currentIndex());
}

QTableView* TForm1::ActiveGrid() const {
  // Channel number is the channel tab index plus one.
  const int ch = channelTabs_->currentIndex() + 1;
  return Grid(ch, ActivePeriod(ch));
}

void TForm1::SelectTab(int channel, PeriodTab period) {
  // One view for the move, not one per tab widget.
  const QSignalBlocker block(channelTabs_);
  const QSignalBlocker blockPeriods(periodTabs_[channel - 1]);
  channelTabs_->setCurrentIndex(channel - 1);
  periodTabs_[channel - 1]->setCurrentIndex(static_cast<int>(period));
}

// Reads back the status label, which is how appended status texts keep earlier text.
QString TForm1::StatusText() const { return statusLabel_->text(); }

void TForm1::SetStatusText(const std::string& text) { statusLabel_->setText(Q(text)); }

// Marks which controls set the range: Selectors paints the year, month and day boxes in the Base
// colour and the pickers in the Button colour, Calendar does the reverse and disables month and
// day, Neutral paints all in Button colour.
void TForm1::SetSelectorMode(SelectorMode mode) {
  const QPalette base = QApplication::palette();
  auto paint = [&](QWidget* w, bool window) {
    QPalette p = w->palette();
    const QColor c = window ? base.color(QPalette::Base) : base.color(QPalette::Button);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
  };
  const bool selectors = mode == SelectorMode::Selectors;
  const bool calendar = mode == SelectorMode::Calendar;
  for (QWidget* w : {static_cast<QWidget*>(yearBox_), static_cast<QWidget*>(monthBox_),
                     static_cast<QWidget*>(dayBox_)}) {
    paint(w, selectors);
  }
  paint(fromPicker_, calendar);
  paint(toPicker_, calendar);
  if (calendar) {
    monthBox_->setEnabled(false);
    dayBox_->setEnabled(false);
  }
}

void TForm1::DataView(SelectorColours colours) {
  // Keep leaves the colours from the last range choice; Reset returns them to neutral.
  if (colours == SelectorColours::Reset) SetSelectorMode(SelectorMode::Neutral);

  // Channel captions.
  DevImage* obj = &device_->Settings();
  const DeviceKind kind = device_->Kind();
  for (int ch = 1; ch <= 4; ++ch) {
    // Each channel caption is built from the device kind, channel number and that channel's medium
    // code.
    const char medium = obj ? static_cast<char>(obj->MediumOf(ch)) : '\xff';
    channelTabs_->setTabText(ch - 1, Q(ArchiveView::TabCaption(kind, ch, medium)));
  }

  // Active channel and period.
  const int channel = channelTabs_->currentIndex() + 1;
  const PeriodTab period = ActivePeriod(channel);

  // Selectors.
  monthBox_->setEnabled(false);
  dayBox_->setEnabled(false);
  yearBox_->setEnabled(true);
  // The year list is rebuilt from the device's earliest date to now only while no range is chosen,
  // so a chosen year is not replaced under the user.
  if (!session_.RangeChosen()) {
    const QSignalBlocker block(yearBox_);
    yearBox_->clear();
    for (const std::string& y :
         DateRangeSelection::ViewYearList(session_.Current().EarliestDate, host_->clock.Now())) {
      yearBox_->addItem(Q(y));
    }
  }
  monthBox_->setEnabled(true);
  // Monthly tables have no day to choose, so the day selector is enabled only for daily and hourly
  // views.
  dayBox_->setEnabled(period != PeriodTab::Monthly);

  // The table of this channel and period.
  ArchiveViewRequest r;
  r.dataDir = session_.Ini().DataDir();
  r.serial = session_.Current().serial;
  r.deviceKind = kind;
  r.channel = channel;
  r.period = period;
  if (obj) {
    // The settings object is switched to the viewed channel before ChannelInfo reads it.
    obj->SelectChannel(channel);
    r.info = ArchiveView::ChannelInfo(*obj, channel);
    const std::string imageSerial = obj->SerialNumber();
    // A valid serial from the settings object is passed in canonical form, any other is passed
    // unchanged.
    r.imageSerial = IsValidSerial(imageSerial) ? CanonicalSerial(imageSerial) : imageSerial;
  } else {
    r.info.medium = '\xff';
  }
  r.rangeFilter = session_.RangeChosen();
  r.begin = session_.Dates().BeginDate;
  r.end = session_.Dates().EndDate;
  // For a recognised family the chosen range is used once: periodShown_ keeps whether this view
  // was filtered and RangeChosen is reset, so the next view is unfiltered unless a range is chosen
  // again.
  if (ArchiveView::FamilyOf(kind, r.info.medium)) {
    periodShown_ = r.rangeFilter;
    session_.SetRangeChosen(false);
  }

  // The row index is built from the request and shared with the grid model, which reads rows from
  // it on demand.
  auto rows = std::make_shared<const ArchiveRowIndex>(r);
  // The message is copied before the rows are moved into FillGrid, and shown only after the grid
  // and coverage are drawn.
  const std::string message = rows->Head().message;
  FillGrid(channel, period, std::move(rows));
  ShowCoverage(channel, r.period, obj);
  if (!message.empty()) ShowMessage(message);
}

// Shows in the strip which records a download would have fetched for this table; with an invalid
// serial the strip is cleared instead.
void TForm1::ShowCoverage(int channel, ArchivePeriod period, const DevImage* obj) {
  if (!IsValidSerial(session_.Current().serial)) {
    coverage_->Clear();
    return;
  }
  // The records a download would have read, by the download's own rules.
  const int D = obj ? ArchiveSchedule::UsableContractHour(obj->ContractHour()) : 0;
  const int depth = ArchiveSchedule::DownloadDepth(session_.Ini().DownloadDays());
  const auto dir = DeviceTableDir(session_.Ini().DataDir(), session_.Current().serial);
  coverage_->ShowTable(ArchiveTablePath(dir, session_.Current().serial, channel, period), period, D,
                       depth);
}

// Hands the rows to the grid's model, then sizes columns; a table shown as dashes gets default
// widths and no header.
void TForm1::FillGrid(int channel, PeriodTab period, std::shared_ptr<const ArchiveRowIndex> rows) {
  QTableView* grid = Grid(channel, period);
  ArchiveGridModel* model = GridModel(channel, period);
  model->SetRows(rows);
  if (model->Dashes()) {
    // No header: the four cells are all "-".
    grid->horizontalHeader()->setVisible(false);
    for (int c = 0; c < model->columnCount(); ++c) grid->setColumnWidth(c, kDefaultColumnWidth);
    return;
  }
  grid->horizontalHeader()->setVisible(true);
  // The widths the layout names are the least a column gets; headers and
  // values in this font may need more than that. A long table is measured
  // on a thousand rows spread over its length (and its last row), so that
  // opening it decodes no more than those and the rows on the screen.
  constexpr size_t kMeasuredRows = 1000;
  const size_t count = rows->RowCount();
  // step is count/1000 rounded down: 250000 rows gives step 250, measuring rows 0, 250, … 249750
  // plus the last; 1999 rows gives step 1 and every row is read.
  const size_t step = count <= kMeasuredRows ? 1 : count / kMeasuredRows;
  const QFontMetrics fm = grid->fontMetrics();
  const QStringList header = model->Header();
  std::vector<int> fit(static_cast<size_t>(rows->Columns()), 0);
  // Each column starts at its header's width; header.value returns an empty string for a missing
  // header entry.
  for (int c = 0; c < rows->Columns(); ++c) fit[c] = fm.horizontalAdvance(header.value(c));
  std::vector<std::string> cells;
  auto measure = [&](size_t i) {
    rows->Row(i, cells);
    // Only cells that have a column in fit are measured, so a row with extra cells does not
    // overflow the vector.
    for (size_t c = 0; c < cells.size() && c < fit.size(); ++c) {
      fit[c] = std::max(fit[c], fm.horizontalAdvance(Q(cells[c])));
    }
  };
  for (size_t i = 0; i < count; i += step) measure(i);
  // The stride can stop short of the last row, so it is measured separately.
  if (count > 0) measure(count - 1);
  const std::vector<int>& widths = rows->Head().widths;
  for (int c = 0; c < rows->Columns(); ++c) {
    // A layout width of 0 means the default 64; the result is the larger of that and the measured
    // width plus 12, e.g. a value 80 pixels wide gives a 92-pixel column.
    const int wanted = widths[c] ? widths[c] : kDefaultColumnWidth;
    grid->setColumnWidth(c, std::max(wanted, fit[c] + 12));
  }
}

// ---------------------------------------------------------------- ranges

void TForm1::SetPickers(TDateTime from, TDateTime to) {
  // Signals are blocked so setting the dates reaches no picker handler and starts no second range
  // change.
  const QSignalBlocker a(fromPicker_), b(toPicker_);
  fromPicker_->setDate(ToQDate(from));
  toPicker_->setDate(ToQDate(to));
}

void TForm1::ApplyRange(const DateRange& range) {
  // Writes the range into the session, lets Apply work out the picker dates, shows them and
  // rebuilds the view through OpenClick.
  session_.Dates().BeginDate = range.begin;
  session_.Dates().EndDate = range.end;
  PickerDates p = session_.Dates().Apply();
  SetPickers(p.From, p.To);
  OpenClick();
}

void TForm1::YearSelectorChange() {
  // Year returns an empty result for text it cannot use; the selection is then ignored and nothing
  // changes.
  auto range = DateRangeSelection::Year(yearBox_->currentText().toStdString(), Limits());
  if (!range) return;
  SetSelectorMode(SelectorMode::Selectors);
  session_.SetRangeChosen(true);
  ApplyRange(*range);
}

void TForm1::MonthSelectorChange() {
  auto month = DateRangeSelection::Month(yearBox_->currentText().toStdString(),
                                         monthBox_->currentText().toStdString());
  if (!month) return;
  SetSelectorMode(SelectorMode::Selectors);
  {
    // The day list is rebuilt with the chosen month's day count and set to the first day; blocking
    // keeps that from counting as a day choice.
    const QSignalBlocker block(dayBox_);
    dayBox_->clear();
    for (const std::string& d : DateRangeSelection::DayList(month->days)) dayBox_->addItem(Q(d));
    dayBox_->setCurrentIndex(0);
  }
  session_.SetRangeChosen(true);
  ApplyRange(month->range);
}

void TForm1::DaySelectorChange() {
  auto day = DateRangeSelection::Day(yearBox_->currentText().toStdString(),
                                     monthBox_->currentText().toStdString(),
                                     dayBox_->currentText().toStdString());
  if (!day) return;
  SetSelectorMode(SelectorMode::Selectors);
  session_.SetRangeChosen(true);
  ApplyRange(*day);
}

void TForm1::FromPickerCloseUp() {
  SetSelectorMode(SelectorMode::Calendar);
  // The closed picker's date and the other one go through FromPickerClosed with the limits, which
  // gives back corrected picker dates and the range to apply.
  PickerAction a = DateRangeSelection::FromPickerClosed(FromQDate(fromPicker_->date()),
                                                        FromQDate(toPicker_->date()), Limits());
  SetPickers(a.from, a.to);
  session_.SetRangeChosen(true);
  ApplyRange(a.range);
}

void TForm1::ToPickerCloseUp() {
  SetSelectorMode(SelectorMode::Calendar);
  PickerAction a = DateRangeSelection::ToPickerClosed(FromQDate(fromPicker_->date()),
                                                      FromQDate(toPicker_->date()), Limits());
  SetPickers(a.from, a.to);
  session_.SetRangeChosen(true);
  ApplyRange(a.range);
}

void TForm1::CurrentMonthClick() {
  session_.SetRangeChosen(true);
  // The current and previous month are taken from the host clock, not from the device's dates.
  ApplyRange(DateRangeSelection::CurrentMonth(host_->clock.Now()));
}

void TForm1::PreviousMonthClick() {
  session_.SetRangeChosen(true);
  ApplyRange(DateRangeSelection::PreviousMonth(host_->clock.Now()));
}

void TForm1::WholeArchiveClick() {
  // RangeChosen stays as it is: the next view shows every record.
  ApplyRange(DateRangeSelection::WholeArchive(Limits()));
}

// Redraws the active table with the current range and keeps the selector colours.
void TForm1::OpenClick() { DataView(SelectorColours::Keep); }

// ---------------------------------------------------------------- commands

RegisterRequest& TForm1::Request() { return registerRequest_ ? registerRequest_() : noRequest_; }

void TForm1::ShowReadDevice() {
  // The status line changes only for a chosen device with a serial; the period is shown only when
  // the snapshot holds a serial.
  if (session_.Current().selected && !session_.Current().serial.empty()) {
    SetStatusText(DeviceRegistry::StatusText(session_.Current(), device_));
  }
  if (!device_->Serial.empty()) ShowDevicePeriod();
}

void TForm1::ShowDevicePeriod() {
  {
    const QSignalBlocker block(yearBox_);
    yearBox_->clear();
    // The year list comes from the session's dates; blocking keeps the refill from acting as a
    // year choice.
    for (const std::string& y : session_.Dates().FillYearList()) yearBox_->addItem(Q(y));
  }
  // A range wholly before the device's start (the zero range of a program
  // that has seen no device yet) would be clamped to the start day alone;
  // the device's whole period is meant.
  if (session_.Dates().EndDate < session_.Current().EarliestDate)
    session_.Dates().EndDate = session_.Current().LatestDate;
  // ClampAndShowPeriod fits the range into the device's limits and may return a message, which is
  // shown after the pickers are set.
  PickerDates p = session_.Dates().ClampAndShowPeriod(
      Limits(), device_->StartText, device_->Settings().SerialNumber(), host_->clock.Now());
  SetPickers(p.From, p.To);
  if (!p.Message.empty()) ShowMessage(p.Message);
}

void TForm1::ChooseDeviceClick() {
  if (!deviceList_) return;
  // The list window runs first; the view is rebuilt only if the snapshot then holds a valid
  // serial.
  deviceList_->Execute();
  if (IsValidSerial(device_->Settings().SerialNumber())) DataView(SelectorColours::Reset);
}

void TForm1::ShowChosenDevice() {
  if (!session_.Current().selected) return;
  if (!IsValidSerial(device_->Settings().SerialNumber())) return;
  // Pickers change only when a latest date is known; with no earliest date both show the latest,
  // e.g. earliest 0 and latest X gives X to X.
  if (session_.Current().LatestDate > 0) {
    SetPickers(session_.Current().EarliestDate > 0 ? session_.Current().EarliestDate
                                                   : session_.Current().LatestDate,
               session_.Current().LatestDate);
  }
  DataView(SelectorColours::Reset);
}

void TForm1::SettingsClick() {
  if (connection_) connection_->Execute();
}

void TForm1::ConnectClick() {
  // Read-only mode and a running workflow both make Connect do nothing.
  if (readOnly_ || session_.Busy()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The description of the settings just read goes into the viewer, shown
  // at once when the settings record asks for it.
  session_.Connect(Request(), [this] {
    // The callback runs after settings are read: the description goes into the viewer, and the
    // wait cursor is lifted while the viewer is shown, then set again so the later restore stays
    // balanced.
    if (loadSettingsViewer_) loadSettingsViewer_(session_.LastDescription());
    if (session_.Ini().ShowSettingsOnConnect() && showSettingsViewer_) {
      QApplication::restoreOverrideCursor();
      showSettingsViewer_();
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
  });
  QApplication::restoreOverrideCursor();
  // After the connection the status line, period and view are refreshed from what was read.
  ShowReadDevice();
  DataView(SelectorColours::Reset);
}

void TForm1::HangUpClick() {
  if (readOnly_) return;
  // Only a modem call is there to end.
  if (modemChosen_) session_.HangUp();
}

void TForm1::PollingListClick() {
  if (readOnly_) return;
  if (pollingList_) pollingList_->Execute();
}

void TForm1::SetMonitorWindow(QDialog* window) {
  // A null window hides the matching menu action and toolbar button; the same rule holds for the
  // graph chooser and report window below.
  monitorWindow_ = window;
  monitorAction_->setVisible(window != nullptr);
  monitorButton_->setVisible(window != nullptr);
}

void TForm1::SetGraphChooser(QDialog* window) {
  graphChooser_ = window;
  graphAction_->setVisible(window != nullptr);
  graphButton_->setVisible(window != nullptr);
}

void TForm1::MonitorClick() {
  if (readOnly_) return;
  if (!monitorWindow_) return;
  // The monitor is opened maximized and run modally.
  monitorWindow_->setWindowState(monitorWindow_->windowState() | Qt::WindowMaximized);
  monitorWindow_->exec();
}

void TForm1::GraphClick() {
  // Graphs need a device serial; without one a message is shown instead.
  if (session_.Current().serial.empty()) {
    ShowMessage("Для построения графиков нужно выбрать вычислитель");
    return;
  }
  if (graphChooser_) graphChooser_->exec();
}

void TForm1::N2Click() {
  // A second "Скачать" while a workflow runs does nothing.
  if (readOnly_ || session_.Busy()) return;
  // Cleared first so any early end of the download leaves an empty result for the polling list.
  lastDownload_ = {};
  DownloadSteps steps;
  steps.archivesRead = [this] {
    // An open parameter-archive window shows what was just read.
    if (paramWindow_ && paramWindow_->isVisible() && session_.Ini().ReadParamArchive()) {
      paramWindow_->ShowReadRows(device_->ParamRows);
    }
  };
  // Shown before a modem call is hung up, whose " Связь разорвана" follows.
  steps.registered = [this] {
    ShowReadDevice();
    // The view is rebuilt only when the download was not aborted; batch polling adds its own note
    // to the status line.
    if (session_.GetHost().AbortCode == AbortCode::None) DataView(SelectorColours::Reset);
    if (session_.Fields().BatchPolling)
      SetStatusText(StatusText().toStdString() + " Опрос завершен");
  };
  lastDownload_ = session_.Download(session_.OptionsFromSettings(), Request(), steps);
  // The window is maximized after each download that runs.
  if (!isMaximized()) showMaximized();
}

void TForm1::ParamArchiveClick() {
  if (session_.Current().serial.empty()) {
    ShowMessage("Для просмотра нужно выбрать вычислитель");
    return;
  }
  // Without a serial a message is shown; without an attached window nothing happens.
  if (!paramWindow_) return;
  paramWindow_->show();
  paramWindow_->raise();
  paramWindow_->FormActivate();
}

TFSettingsHistory* TForm1::SettingsHistoryWindow() {
  // Created once on first use, parented to the main window, and reused afterwards.
  if (!settingsHistory_) settingsHistory_ = new TFSettingsHistory(this);
  return settingsHistory_;
}

// Both show the chosen device over the main window's period; the bundle
// then asks where to write it.
void TForm1::SettingsHistoryClick() {
  if (session_.Current().serial.empty()) {
    ShowMessage("Для просмотра нужно выбрать вычислитель");
    return;
  }
  TFSettingsHistory* w = SettingsHistoryWindow();
  // The history covers the chosen device over the session's begin and end dates.
  w->ShowDevice(session_.Ini().DevDir(), session_.Ini().DataDir(), session_.Current().serial,
                session_.Dates().BeginDate, session_.Dates().EndDate);
  w->show();
  w->raise();
}

void TForm1::EvidenceBundleClick() {
  SettingsHistoryClick();
  // BundleClick runs only if the history window is visible after that call; with no serial and no
  // earlier history window, nothing more happens.
  if (settingsHistory_ && settingsHistory_->isVisible()) settingsHistory_->BundleClick();
}

void TForm1::DeleteAllClick() {
  if (readOnly_) return;
  const ArchiveDeletion d = session_.DeleteArchives();
  // The view is rebuilt when archives were deleted or deletion failed; any other outcome leaves it
  // as it is.
  if (d == ArchiveDeletion::Deleted || d == ArchiveDeletion::Failed)
    DataView(SelectorColours::Reset);
}

void TForm1::SetSettingsViewer(std::function<void(const std::vector<std::string>&)> load,
                               std::function<void()> show) {
  // Both callbacks are used by ConnectClick and PrintClick; either may be empty and is then
  // skipped.
  loadSettingsViewer_ = std::move(load);
  showSettingsViewer_ = std::move(show);
}

void TForm1::SetReportWindow(QDialog* window) {
  reportWindow_ = window;
  printAction_->setVisible(window != nullptr);
  printButton_->setVisible(window != nullptr);
}

void TForm1::PrintClick() {
  // The description is written and loaded into the settings viewer, not
  // shown; a device that is not chosen does not stop the command.
  const SettingsDescription description =
      DescribeStoredSettings(*device_, session_.Current(), session_.Ini(),
                             session_.GetHost().dialogs, false, session_.ReportHooks());
  // Lines reach the viewer only when the description was written and a loader is set.
  if (description.outcome == SettingsDescriptionOutcome::Written && loadSettingsViewer_) {
    loadSettingsViewer_(description.lines);
  }
  // The device check comes after the description, so a description is made even when printing then
  // stops.
  if (!HasSettingsObject(*device_)) {
    ShowMessage("Для печати надо выбрать вычислитель");
    return;
  }
  if (reportWindow_) reportWindow_->exec();
}

}  // namespace vorn
