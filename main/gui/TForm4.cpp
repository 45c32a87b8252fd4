/*
 * Print and report dialog: the user picks archive or report mode, a period, channels and a
 * destination, and each change stores its dates and kind in PrData. Showing the dialog runs
 * FormShow, then FormActivate, which fills the panel for the chosen mode; the selector handlers
 * then keep PrData up to date. Output and preview call PrepareJob, which reads the widgets once
 * more, copies PrData into a ReportJob and hands it to the ReportRun built in the constructor for
 * printing, the clipboard or file output. Messages the run collects are shown after each job and
 * then cleared.
 */
#include "main/gui/TForm4.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "main/archive/DeviceFiles.h"
#include "main/device/Medium.h"
#include "main/gui/DateFormat.h"
#include "main/gui/TForm5.h"
#include "main/gui/TForm9.h"
#include "main/reports/ReportSelectors.h"
#include "main/reports/ReportTextFile.h"
#include "main/session/DeviceSession.h"
#include "main/session/SettingsReportSession.h"
#include "main/shell/DateRangeSelection.h"

namespace vorn {

namespace {

// Conversions between the session's std::string text and Qt strings.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Only the date part is kept; the time of day is dropped.
QDate ToQDate(TDateTime dt) {
  int y = 0, m = 0, d = 0;
  DecodeDate(dt, y, m, d);
  return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& q) { return EncodeDate(q.year(), q.month(), q.day()); }

// Refills a box with its signals blocked, so nothing listening to it runs halfway. The current
// index is clamped into range: asking for 30 in a 28-item list selects index 27. An empty list
// leaves no selection.
void Fill(QComboBox* box, const std::vector<std::string>& items, int current) {
  const QSignalBlocker block(box);
  box->clear();
  for (const std::string& i : items) box->addItem(Q(i));
  if (box->count() > 0) box->setCurrentIndex(std::clamp(current, 0, box->count() - 1));
}

}  // namespace

// The ReportRun reads the session's stored settings, current device and snapshot. PrintDialog and
// ChooseFile are replaceable function members; the defaults open Qt's dialogs, and Print and
// ChooseFileClick skip their work when they are empty.
TForm4::TForm4(DeviceSession& session, TForm9* directories, TForm5* progress, QWidget* parent)
    : QDialog(parent), session_(session), directories_(directories), progress_(progress) {
  setObjectName("Form4");
  setWindowTitle("Печать");
  // Reports read the stored rows, whatever the main window shows.
  run_ = std::make_unique<ReportRun>(session_.Ini(), session_.Current(), session_.Snapshot());
  PrintDialog = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    // True only when the user accepts; Print then paints into the printer the dialog has set up.
    return dialog.exec() == QDialog::Accepted;
  };
  ChooseFile = [this](const QString& dir) {
    // Returns an empty string when cancelled, which ChooseFileClick ignores.
    return QFileDialog::getSaveFileName(this, QString(), dir);
  };
  PrData.SetFileName(ReportSelectors::kDefaultFileName);
  BuildWindow();
}

TForm4::~TForm4() = default;

// The host's dialogs; callers still check the pointer before showing a message.
UserDialogs* TForm4::Dialogs() const { return &session_.GetHost().dialogs; }

TDateTime TForm4::Now() const { return session_.GetHost().clock.Now(); }

// Callbacks into the main window's year list, year choice and status text. If any is left empty,
// InitArchiveMode and FormShow fall back to the device's years, index 0 and an empty status.
void TForm4::SetMainView(std::function<QStringList()> years, std::function<int()> currentYear,
                         std::function<QString()> status) {
  mainYears_ = std::move(years);
  mainYear_ = std::move(currentYear);
  mainStatus_ = std::move(status);
}

// ---------------------------------------------------------------- layout

void TForm4::BuildWindow() {
  // Every widget is parented to the dialog, and object names let tests find each one.
  auto* top = new QVBoxLayout(this);

  settingsGroup_ = new QGroupBox("Настройки печати", this);
  settingsGroup_->setObjectName("settingsGroup");
  auto* groupLayout = new QVBoxLayout(settingsGroup_);

  auto* periodBox = new QGroupBox("Выбор периода печати", settingsGroup_);
  auto* periodLayout = new QVBoxLayout(periodBox);
  auto* modes = new QHBoxLayout;
  archiveMode_ = new QRadioButton("Архив", periodBox);
  archiveMode_->setObjectName("archiveMode");
  reportMode_ = new QRadioButton("Отчет", periodBox);
  reportMode_->setObjectName("reportMode");
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(archiveMode_);
  modeGroup->addButton(reportMode_);
  archiveMode_->setChecked(true);
  modes->addWidget(archiveMode_);
  modes->addWidget(reportMode_);
  modes->addStretch();
  periodLayout->addLayout(modes);
  archivePanel_ = BuildArchivePanel();
  reportPanel_ = BuildReportPanel();
  periodLayout->addWidget(archivePanel_);
  periodLayout->addWidget(reportPanel_);
  // Archive mode is checked first, so only its panel shows until the user switches.
  reportPanel_->hide();
  connect(archiveMode_, &QRadioButton::clicked, this, &TForm4::ArchiveModeClick);
  connect(reportMode_, &QRadioButton::clicked, this, &TForm4::ReportModeClick);

  auto* channelRow = new QHBoxLayout;
  channelRow->addWidget(new QLabel("Номер канала(ов):", periodBox));
  for (int ch = 1; ch <= 4; ++ch) {
    auto* box = new QCheckBox(QString("Канал %1").arg(ch), periodBox);
    box->setObjectName(QString("channel%1").arg(ch));
    // Channel boxes are stored at index channel minus one, the same indexing as PrData.ChannelOn.
    channels_[ch - 1] = box;
    channelRow->addWidget(box);
  }
  channelRow->addStretch();
  periodLayout->addLayout(channelRow);
  groupLayout->addWidget(periodBox);

  auto* destBox = new QGroupBox("Выбор места назначения", settingsGroup_);
  auto* dest = new QGridLayout(destBox);
  dest->addWidget(new QLabel("Печать (в/на):", destBox), 0, 0);
  target_ = new QComboBox(destBox);
  target_->setObjectName("targetBox");
  for (const std::string& t : ReportSelectors::Destinations()) target_->addItem(Q(t));
  dest->addWidget(target_, 0, 1);
  dest->addWidget(new QLabel("Имя файла:", destBox), 1, 0);
  fileName_ = new QLineEdit(Q(ReportSelectors::kDefaultFileName), destBox);
  fileName_->setObjectName("fileNameEdit");
  // The edit cannot take more characters than PrData can store for a file name.
  fileName_->setMaxLength(static_cast<int>(TPrData::kFileNameCapacity));
  connect(fileName_, &QLineEdit::textChanged, this,
          [this](const QString& t) { PrData.SetFileName(S(t)); });
  dest->addWidget(fileName_, 1, 1);
  chooseFileButton_ = new QPushButton("Выбрать файл", destBox);
  chooseFileButton_->setObjectName("chooseFileButton");
  // Buttons other than "Вывод" are not auto-default, so Enter always triggers output.
  chooseFileButton_->setAutoDefault(false);
  dest->addWidget(chooseFileButton_, 1, 2);
  dest->addWidget(new QLabel("Директория:", destBox), 2, 0);
  directory_ = new QLineEdit(destBox);
  directory_->setObjectName("directoryDisplay");
  // Read-only: the report directory changes only through the two directory buttons.
  directory_->setReadOnly(true);
  dest->addWidget(directory_, 2, 1);
  chooseDirButton_ = new QPushButton("Выбрать директорию", destBox);
  chooseDirButton_->setObjectName("chooseDirectoryButton");
  chooseDirButton_->setAutoDefault(false);
  dest->addWidget(chooseDirButton_, 2, 2);
  defaultDirButton_ = new QPushButton("Директория по умолчанию", destBox);
  defaultDirButton_->setObjectName("defaultDirectoryButton");
  defaultDirButton_->setAutoDefault(false);
  dest->addWidget(defaultDirButton_, 3, 2);
  printSettings_ = new QCheckBox("Печатать настройку прибора", destBox);
  printSettings_->setObjectName("printSettingsBox");
  printSettings_->setChecked(true);
  dest->addWidget(printSettings_, 4, 0, 1, 2);
  printParams_ = new QCheckBox("Печатать архив параметров", destBox);
  printParams_->setObjectName("printParamArchiveBox");
  printParams_->setChecked(true);
  dest->addWidget(printParams_, 5, 0, 1, 2);
  groupLayout->addWidget(destBox);
  connect(chooseFileButton_, &QPushButton::clicked, this, &TForm4::ChooseFileClick);
  connect(chooseDirButton_, &QPushButton::clicked, this, &TForm4::ChooseDirectoryClick);
  connect(defaultDirButton_, &QPushButton::clicked, this, &TForm4::DefaultDirectoryClick);
  top->addWidget(settingsGroup_);

  // The report text takes the place of the settings while it is shown.
  textPanel_ = new QWidget(this);
  textPanel_->setObjectName("textPanel");
  auto* textLayout = new QVBoxLayout(textPanel_);
  text_ = new QTextEdit(textPanel_);
  text_->setObjectName("reportText");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QTextEdit::NoWrap);
  QFont font(ReportPrintLayout::kFontFamily);
  font.setStyleHint(QFont::Monospace);
  text_->setFont(font);
  // Placeholder text until a preview or print replaces it.
  text_->setPlainText(kNoDataText);
  textLayout->addWidget(text_);
  closeTextButton_ = new QPushButton("Закрыть", textPanel_);
  closeTextButton_->setObjectName("closeTextButton");
  closeTextButton_->setAutoDefault(false);
  textLayout->addWidget(closeTextButton_, 0, Qt::AlignRight);
  connect(closeTextButton_, &QPushButton::clicked, this, &TForm4::CloseTextClick);
  textPanel_->hide();
  top->addWidget(textPanel_, 1);

  auto* buttons = new QHBoxLayout;
  outputButton_ = new QPushButton("Вывод", this);
  outputButton_->setObjectName("outputButton");
  outputButton_->setDefault(true);
  previewButton_ = new QPushButton("Предпросмотр", this);
  previewButton_->setObjectName("previewButton");
  previewButton_->setAutoDefault(false);
  exitButton_ = new QPushButton("Выход", this);
  exitButton_->setObjectName("exitButton");
  exitButton_->setAutoDefault(false);
  buttons->addWidget(outputButton_);
  buttons->addWidget(previewButton_);
  buttons->addStretch();
  buttons->addWidget(exitButton_);
  top->addLayout(buttons);
  connect(outputButton_, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
  connect(previewButton_, &QPushButton::clicked, this, &TForm4::PreviewClick);
  connect(exitButton_, &QPushButton::clicked, this, &TForm4::ExitClick);

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName("statusBar");
  // Shows the main window's status text given by FormShow.
  statusBar_->setSizeGripEnabled(false);
  top->addWidget(statusBar_);
}

// The three period choices are exclusive within periodGroup_, and the three choices under "Другое"
// within otherGroup_. The defaults are "Другое" with the current month.
QWidget* TForm4::BuildArchivePanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("archivePanel");
  auto* g = new QGridLayout(panel);
  g->addWidget(new QLabel("Тип архива:", panel), 0, 0);
  archiveType_ = new QComboBox(panel);
  archiveType_->setObjectName("archiveTypeBox");
  for (const std::string& t : ReportSelectors::ArchiveTypes()) archiveType_->addItem(Q(t));
  archiveType_->setCurrentIndex(ReportSelectors::kDefaultArchiveType);
  g->addWidget(archiveType_, 0, 1, 1, 3);

  periodChoice_ = new QRadioButton("За период:", panel);
  periodChoice_->setObjectName("periodChoice");
  rangeChoice_ = new QRadioButton("Диапазон печати", panel);
  rangeChoice_->setObjectName("rangeChoice");
  otherChoice_ = new QRadioButton("Другое", panel);
  otherChoice_->setObjectName("otherChoice");
  periodGroup_ = new QButtonGroup(panel);
  for (QRadioButton* b : {periodChoice_, rangeChoice_, otherChoice_}) periodGroup_->addButton(b);
  otherChoice_->setChecked(true);

  g->addWidget(periodChoice_, 1, 0);
  yearLabel_ = new QLabel("Год", panel);
  monthLabel_ = new QLabel("Месяц", panel);
  dayLabel_ = new QLabel("Число", panel);
  yearBox_ = new QComboBox(panel);
  yearBox_->setObjectName("yearBox");
  monthBox_ = new QComboBox(panel);
  monthBox_->setObjectName("monthBox");
  dayBox_ = new QComboBox(panel);
  dayBox_->setObjectName("dayBox");
  g->addWidget(yearLabel_, 1, 1);
  g->addWidget(yearBox_, 1, 2);
  g->addWidget(monthLabel_, 2, 1);
  g->addWidget(monthBox_, 2, 2);
  g->addWidget(dayLabel_, 3, 1);
  g->addWidget(dayBox_, 3, 2);

  g->addWidget(rangeChoice_, 4, 0);
  fromPicker_ = new QDateEdit(panel);
  fromPicker_->setObjectName("fromPicker");
  toPicker_ = new QDateEdit(panel);
  toPicker_->setObjectName("toPicker");
  for (QDateEdit* p : {fromPicker_, toPicker_}) {
    p->setDisplayFormat(kDateFormat);
    p->setCalendarPopup(true);
  }
  g->addWidget(new QLabel("С", panel), 4, 1);
  g->addWidget(fromPicker_, 4, 2);
  g->addWidget(new QLabel("По", panel), 5, 1);
  g->addWidget(toPicker_, 5, 2);

  g->addWidget(otherChoice_, 6, 0);
  currentMonth_ = new QRadioButton("Текущий месяц", panel);
  currentMonth_->setObjectName("currentMonthChoice");
  previousMonth_ = new QRadioButton("Предыдущий месяц", panel);
  previousMonth_->setObjectName("previousMonthChoice");
  wholeArchive_ = new QRadioButton("Весь архив", panel);
  wholeArchive_->setObjectName("wholeArchiveChoice");
  otherGroup_ = new QButtonGroup(panel);
  for (QRadioButton* b : {currentMonth_, previousMonth_, wholeArchive_}) otherGroup_->addButton(b);
  currentMonth_->setChecked(true);
  g->addWidget(currentMonth_, 6, 1, 1, 2);
  g->addWidget(previousMonth_, 7, 1, 1, 2);
  g->addWidget(wholeArchive_, 8, 1, 1, 2);

  // activated fires only on a user's choice, so the programmatic refills in InitArchiveMode and
  // MonthChange do not call these handlers.
  connect(archiveType_, &QComboBox::activated, this, &TForm4::ArchiveTypeChange);
  for (QRadioButton* b :
       {periodChoice_, rangeChoice_, otherChoice_, currentMonth_, previousMonth_, wholeArchive_}) {
    connect(b, &QRadioButton::clicked, this, &TForm4::PeriodChoiceClick);
  }
  connect(yearBox_, &QComboBox::activated, this, &TForm4::YearChange);
  connect(monthBox_, &QComboBox::activated, this, &TForm4::MonthChange);
  connect(dayBox_, &QComboBox::activated, this, &TForm4::DayChange);
  connect(fromPicker_, &QDateEdit::editingFinished, this, &TForm4::PickerCloseUp);
  connect(toPicker_, &QDateEdit::editingFinished, this, &TForm4::PickerCloseUp);
  return panel;
}

QWidget* TForm4::BuildReportPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("reportPanel");
  auto* g = new QGridLayout(panel);
  g->addWidget(new QLabel("Тип отчета:", panel), 0, 0);
  reportType_ = new QComboBox(panel);
  reportType_->setObjectName("reportTypeBox");
  for (const std::string& t : ReportSelectors::ReportTypes()) reportType_->addItem(Q(t));
  g->addWidget(reportType_, 0, 1, 1, 3);
  g->addWidget(new QLabel("Контрактный час:", panel), 1, 0);
  contractHour_ = new QLineEdit(panel);
  contractHour_->setObjectName("contractHourEdit");
  // Read-only; InitReportMode fills it from the run's contract hour.
  contractHour_->setReadOnly(true);
  g->addWidget(contractHour_, 1, 1);
  contractDayLabel_ = new QLabel(Q(ReportSelectors::DayLabel(ArchivePeriod::Hourly)), panel);
  contractDayLabel_->setObjectName("contractDayLabel");
  contractDay_ = new QComboBox(panel);
  contractDay_->setObjectName("contractDayBox");
  contractMonth_ = new QComboBox(panel);
  contractMonth_->setObjectName("contractMonthBox");
  contractYear_ = new QComboBox(panel);
  contractYear_->setObjectName("contractYearBox");
  g->addWidget(contractDayLabel_, 2, 0);
  g->addWidget(contractDay_, 2, 1);
  g->addWidget(new QLabel("Месяц", panel), 3, 0);
  g->addWidget(contractMonth_, 3, 1);
  g->addWidget(new QLabel("Год", panel), 4, 0);
  g->addWidget(contractYear_, 4, 1);
  firstLabel_ = new QLabel(panel);
  firstLabel_->setObjectName("firstPeriodLabel");
  secondLabel_ = new QLabel(panel);
  secondLabel_->setObjectName("secondPeriodLabel");
  g->addWidget(firstLabel_, 5, 0, 1, 4);
  g->addWidget(secondLabel_, 6, 0, 1, 4);
  connect(reportType_, &QComboBox::activated, this, &TForm4::ReportTypeChange);
  connect(contractYear_, &QComboBox::activated, this, &TForm4::ContractYearChange);
  connect(contractMonth_, &QComboBox::activated, this, &TForm4::ContractMonthChange);
  connect(contractDay_, &QComboBox::activated, this, &TForm4::ContractDayChange);
  return panel;
}

// ---------------------------------------------------------------- show

int TForm4::Execute() { return exec(); }

void TForm4::showEvent(QShowEvent* e) {
  // Once per showing: coming back from a message box, the save dialog or
  // the directory window keeps what the user has chosen.
  if (!e->spontaneous()) FormShow();
  QDialog::showEvent(e);
}

// Channels whose medium has no report archives are disabled and unchecked, and their PrData flags
// cleared. The dates start from the session's dates before FormActivate recomputes them for the
// chosen mode.
void TForm4::FormShow() {
  const DeviceSnapshot& device = session_.Snapshot();
  for (int ch = 1; ch <= 4; ++ch) {
    const bool usable = HasReportArchives(MediumOfLetter(device.MediumOf(ch)));
    channels_[ch - 1]->setEnabled(usable);
    if (!usable) {
      channels_[ch - 1]->setChecked(false);
      PrData.ChannelOn[ch - 1] = false;
    }
  }
  PrData.BeginDate = session_.Dates().BeginDate;
  PrData.EndDate = session_.Dates().EndDate;
  statusBar_->showMessage(mainStatus_ ? mainStatus_() : QString());
  FormActivate();
}

void TForm4::FormActivate() {
  // Saved so that done can restore the current directory however the dialog closes.
  rememberedDir_ = QDir::currentPath();
  const bool archive = archiveMode_->isChecked();
  archivePanel_->setVisible(archive);
  reportPanel_->setVisible(!archive);
  if (archive) {
    InitArchiveMode();
  } else {
    InitReportMode();
  }
  // The destination goes back to its first entry on every activation, including each mode switch.
  target_->setCurrentIndex(0);
  // Only archive mode applies its period here; in report mode InitReportMode has already set the
  // dates through ReportTypeChange.
  if (archive) ApplyPeriodChoice();
  // Goes through the edit's textChanged, so PrData takes the same name.
  fileName_->setText(Q(ReportSelectors::DefaultFileName(session_.Current().serial)));
  ShowDirectory();
}

void TForm4::ArchiveModeClick() { FormActivate(); }
void TForm4::ReportModeClick() { FormActivate(); }

void TForm4::ShowDirectory() { directory_->setText(Q(session_.Ini().ReportDir())); }

// ---------------------------------------------------------------- archive mode

void TForm4::InitArchiveMode() {
  const QDate today = ToQDate(Now());
  {
    const QSignalBlocker block(yearBox_);
    yearBox_->clear();
    // The years the main window offers, with its choice; without it, the
    // current device's years.
    if (mainYears_) {
      yearBox_->addItems(mainYears_());
    } else {
      for (const std::string& y :
           DateRangeSelection::ViewYearList(session_.Current().EarliestDate, Now())) {
        yearBox_->addItem(Q(y));
      }
    }
    // With the main window's callback the year matches the main window; otherwise the first year
    // in the list.
    yearBox_->setCurrentIndex(mainYear_ ? mainYear_() : 0);
  }
  // Indices are zero-based: March gives index 2 and the 15th gives index 14. The day list always
  // has 31 entries here; MonthChange shortens it once the user picks a month.
  Fill(monthBox_, ReportSelectors::MonthList(), today.month() - 1);
  Fill(dayBox_, ReportSelectors::DayList(31), today.day() - 1);
  {
    // Signals blocked so that setting today's date does not run date listeners.
    const QSignalBlocker a(fromPicker_), b(toPicker_);
    fromPicker_->setDate(today);
    toPicker_->setDate(today);
  }
  PrData.Kind = ReportSelectors::ArchiveKind(archiveType_->currentIndex());
  ShowArchiveSelectors();
}

// Monthly archives hide month and day, hourly archives show both, and any other kind shows the
// month only; the year always shows.
void TForm4::ShowArchiveSelectors() {
  const ArchivePeriod kind = ReportSelectors::ArchiveKind(archiveType_->currentIndex());
  monthLabel_->setVisible(kind != ArchivePeriod::Monthly);
  monthBox_->setVisible(kind != ArchivePeriod::Monthly);
  dayLabel_->setVisible(kind == ArchivePeriod::Hourly);
  dayBox_->setVisible(kind == ArchivePeriod::Hourly);
}

void TForm4::ArchiveTypeChange() {
  PrData.Kind = ReportSelectors::ArchiveKind(archiveType_->currentIndex());
  ShowArchiveSelectors();
  ApplyPeriodChoice();
}

// The range from the year, month and day boxes is bounded by the current device's earliest and
// latest dates. When ArchiveRange gives none, PrData keeps its earlier dates.
void TForm4::ApplyArchiveSelectors() {
  const auto range = ReportSelectors::ArchiveRange(
      ReportSelectors::ArchiveKind(archiveType_->currentIndex()), S(yearBox_->currentText()),
      S(monthBox_->currentText()), S(dayBox_->currentText()), session_.Current().EarliestDate,
      session_.Current().LatestDate);
  if (!range) return;
  PrData.BeginDate = range->begin;
  PrData.EndDate = range->end;
}

// Exactly one branch sets the dates; under "Другое" the current month is used unless the previous
// month or the whole archive is checked.
void TForm4::ApplyPeriodChoice() {
  if (periodChoice_->isChecked()) {
    ApplyArchiveSelectors();
  } else if (rangeChoice_->isChecked()) {
    PrData.BeginDate = FromQDate(fromPicker_->date());
    PrData.EndDate = FromQDate(toPicker_->date());
  } else {
    ReportRange r;
    if (previousMonth_->isChecked()) {
      r = ReportPeriod::PreviousMonth(Now());
    } else if (wholeArchive_->isChecked()) {
      // DateOf drops the time, so the whole archive runs from the first day to the last day
      // stored.
      r = {DateOf(session_.Current().EarliestDate), DateOf(session_.Current().LatestDate)};
    } else {
      r = ReportPeriod::CurrentMonth(Now());
    }
    PrData.BeginDate = r.begin;
    PrData.EndDate = r.end;
  }
}

void TForm4::PeriodChoiceClick() { ApplyPeriodChoice(); }

// The number of days depends on both year and month, so a year change rebuilds the day list the
// same way.
void TForm4::YearChange() { MonthChange(); }

void TForm4::MonthChange() {
  const int days =
      ReportSelectors::DaysOfChoice(S(yearBox_->currentText()), S(monthBox_->currentText()), Now());
  // The day list is rebuilt for the chosen month, 29 entries for February of a leap year, and goes
  // back to the first day.
  Fill(dayBox_, ReportSelectors::DayList(days), 0);
  if (periodChoice_->isChecked()) ApplyArchiveSelectors();
}

void TForm4::DayChange() {
  if (periodChoice_->isChecked()) ApplyArchiveSelectors();
}

// The pickers matter only while the range choice is checked.
void TForm4::PickerCloseUp() {
  if (rangeChoice_->isChecked()) ApplyPeriodChoice();
}

// ---------------------------------------------------------------- report mode

void TForm4::InitReportMode() {
  const DeviceSnapshot& device = session_.Snapshot();
  const TDateTime now = Now();
  contractHour_->setText(QString::number(run_->ContractHour()));
  // The snapshot's start text first, otherwise the one stored for the current device.
  std::string start = device.StartText;
  if (start.empty()) start = session_.Current().start;
  // A device not read in this run has no clock date; its latest archive
  // date stands in for it.
  TDateTime clockDate = device.ClockDate;
  if (clockDate <= 0)
    clockDate = session_.Current().LatestDate > 0 ? session_.Current().LatestDate : now;
  const ContractYearList years = ReportSelectors::ContractYears(start, clockDate, now);
  // On failure the message is shown and the contract selectors and dates are left as they were.
  if (!years.ok) {
    if (UserDialogs* d = Dialogs()) d->ShowMessageBox(years.message);
    return;
  }
  const QDate today = ToQDate(now);
  Fill(contractYear_, years.years, 0);
  Fill(contractMonth_, ReportSelectors::MonthList(), today.month() - 1);
  Fill(contractDay_, ReportSelectors::DayList(31), today.day() - 1);
  // The first report type is selected again and the dates and labels computed for it.
  reportType_->setCurrentIndex(0);
  ReportTypeChange();
}

// Returns false and leaves PrData's dates unchanged when the period cannot be computed. On success
// it stores the range and writes both period labels with the contract hour.
bool TForm4::ComputeContractPeriod() {
  const ArchivePeriod kind = ReportSelectors::ReportKind(reportType_->currentIndex());
  const TDateTime now = Now();
  if (kind == ArchivePeriod::Hourly && contractYear_->currentText().trimmed().isEmpty()) {
    const QString year = QString::number(ToQDate(now).year());
    // The current year is added only if it is missing, so no duplicate appears; an hourly report
    // then always has a year.
    if (contractYear_->findText(year) < 0) contractYear_->addItem(year);
    contractYear_->setCurrentIndex(contractYear_->findText(year));
  }
  const ContractPeriod p = ReportPeriod::ComputeContractPeriod(
      kind, S(contractDay_->currentText()), S(contractMonth_->currentText()),
      S(contractYear_->currentText()), now);
  if (!p.ok) {
    if (UserDialogs* d = Dialogs()) d->ShowMessageBox(p.message);
    return false;
  }
  PrData.BeginDate = p.range.begin;
  PrData.EndDate = p.range.end;
  firstLabel_->setText(Q(ReportPeriod::FirstLabel(run_->ContractHour(), PrData.BeginDate)));
  secondLabel_->setText(Q(ReportPeriod::SecondLabel(run_->ContractHour(), PrData.EndDate)));
  return true;
}

void TForm4::ReportTypeChange() {
  const ArchivePeriod kind = ReportSelectors::ReportKind(reportType_->currentIndex());
  PrData.Kind = kind;
  contractDayLabel_->setText(Q(ReportSelectors::DayLabel(kind)));
  ComputeContractPeriod();
}

void TForm4::ContractYearChange() { ContractMonthChange(); }

void TForm4::ContractMonthChange() {
  const int days = ReportSelectors::DaysOfChoice(S(contractYear_->currentText()),
                                                 S(contractMonth_->currentText()), Now());
  Fill(contractDay_, ReportSelectors::DayList(days), 0);
  ComputeContractPeriod();
}

void TForm4::ContractDayChange() { ComputeContractPeriod(); }

// ---------------------------------------------------------------- output

bool TForm4::PrepareJob(ReportTarget target, ReportJob& job) {
  for (int ch = 1; ch <= 4; ++ch) {
    PrData.ChannelOn[ch - 1] = channels_[ch - 1]->isEnabled() && channels_[ch - 1]->isChecked();
  }
  const bool report = reportMode_->isChecked();
  if (report) {
    PrData.Kind = ReportSelectors::ReportKind(reportType_->currentIndex());
    if (!ComputeContractPeriod()) return false;
  } else {
    PrData.Kind = ReportSelectors::ArchiveKind(archiveType_->currentIndex());
    // With the period choice the selectors stored their range on each change; the other choices
    // are recomputed now, so "Текущий месяц" follows today's date even if the dialog stayed open
    // across a month change.
    if (!periodChoice_->isChecked()) ApplyPeriodChoice();
  }
  PrData.Target = target;
  PrData.PrintSettings = printSettings_->isChecked();
  PrData.SetFileName(S(fileName_->text()));
  job.pr = PrData;
  job.reportMode = report;
  job.typeText = S(report ? reportType_->currentText() : archiveType_->currentText());
  job.printParamArchive = printParams_->isChecked();
  job.directory = session_.Ini().ReportDir();
  job.today = Now();
  // The settings report is read from its file only when it will be printed.
  if (PrData.PrintSettings) {
    ReadSettingsReportFile(SettingsReportPath(session_.Ini()), job.settingsLines);
  }
  // Cleared here so that ShowRunMessages shows only this job's messages.
  run_->ClearMessages();
  return true;
}

// Messages are cleared even when there are no dialogs to show them.
void TForm4::ShowRunMessages() {
  UserDialogs* d = Dialogs();
  if (d) {
    for (const std::string& m : run_->Messages()) d->ShowMessageBox(m);
  }
  run_->ClearMessages();
}

void TForm4::ShowText(const std::vector<std::string>& lines) {
  QStringList l;
  for (const std::string& s : lines) l << Q(s);
  text_->setPlainText(l.join('\n'));
}

void TForm4::BitBtn1Click() {
  ReportJob job;
  // The destination comes from the combo index; a failed PrepareJob returns before any output.
  if (!PrepareJob(TPrData::TargetOfIndex(target_->currentIndex()), job)) return;
  const ReportTarget target = job.pr.Target;
  if (target == ReportTarget::Printer) {
    Print(job);
  } else if (target == ReportTarget::Clipboard) {
    const std::vector<std::string> lines = run_->FullText(job);
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setText(Q(ReportTextFile::ClipboardText(lines)));
  } else {
    ReportProgress progress;
    if (progress_) {
      progress.begin = [this](const std::string& caption) {
        progress_->setWindowTitle(Q(caption));
        progress_->SetStatusText(QString());
        progress_->SetPercentText(QString());
        progress_->show();
        // Events are processed so the progress window paints while output runs synchronously.
        QCoreApplication::processEvents();
      };
      progress.step = [this](const std::string& status, int percent) {
        if (!status.empty()) progress_->SetStatusText(Q(status));
        // The percent text changes only strictly between 0 and 100; at 0 or 100 the last text
        // stays while the bar still moves.
        if (percent > 0 && percent < 100) progress_->SetPercentText(QString("%1%").arg(percent));
        progress_->SetProgress(percent);
        QCoreApplication::processEvents();
      };
      progress.end = [this] { progress_->hide(); };
    }
    const ReportStatus st = run_->Output(job, progress);
    // Hidden again in case the run stopped before calling progress.end.
    if (progress_) progress_->hide();
    if (!st.ok()) {
      if (UserDialogs* d = Dialogs()) d->ShowMessageBox(st.text);
    }
  }
  ShowRunMessages();
  // Print hides the settings, so they are shown again after every output.
  settingsGroup_->show();
}

// The full text is shown in the print font size while the dialog is open; the editor's earlier
// font size is restored afterwards, whether or not anything was printed.
void TForm4::Print(const ReportJob& job) {
  settingsGroup_->hide();
  textPanel_->show();
  QFont font = text_->font();
  const qreal size = font.pointSizeF();
  font.setPointSize(ReportPrintLayout::kFontPointSize);
  text_->setFont(font);
  const std::vector<std::string> lines = run_->FullText(job);
  ShowText(lines);
  const std::vector<PrintPage> pages = ReportPrintLayout::Paginate(lines, run_->PrintHeader(Now()));
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
  // A cancelled dialog prints nothing.
  if (PrintDialog && PrintDialog(printer)) {
    if (!PaintPages(printer, pages)) {
      if (UserDialogs* d = Dialogs()) d->ShowMessageBox(kPrintErrorText);
    }
  }
  font.setPointSizeF(size);
  text_->setFont(font);
  textPanel_->hide();
}

// Returns false when the painter cannot begin or a new page cannot be started; otherwise the
// result of ending the painter.
bool TForm4::PaintPages(QPrinter& printer, const std::vector<PrintPage>& pages) {
  printer.setPageOrientation(QPageLayout::Portrait);
  QPainter p;
  if (!p.begin(&printer)) return false;
  QFont font(ReportPrintLayout::kFontFamily);
  font.setStyleHint(QFont::Monospace);
  font.setPointSize(ReportPrintLayout::kFontPointSize);
  p.setFont(font);
  const QFontMetricsF fm(p.font(), &printer);
  // 105 lines fill a page; a font taller than that is drawn a little closer.
  const qreal step =
      std::min<qreal>(fm.lineSpacing(), qreal(printer.height()) / ReportPrintLayout::kLinesPerPage);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && !printer.newPage()) {
      p.end();
      return false;
    }
    // The first baseline sits at the font's ascent, so the top line starts at the top of the
    // printable area.
    qreal y = fm.ascent();
    for (const std::string& line : pages[i].lines) {
      p.drawText(QPointF(0, y), Q(line));
      y += step;
    }
  }
  return p.end();
}

void TForm4::PreviewClick() {
  ReportJob job;
  // Builds the text as for file output but writes nothing; only the text panel shows it.
  if (!PrepareJob(ReportTarget::TextFile, job)) return;
  ShowText(run_->FullText(job));
  ShowRunMessages();
  settingsGroup_->hide();
  textPanel_->show();
}

void TForm4::CloseTextClick() {
  textPanel_->hide();
  settingsGroup_->show();
}

void TForm4::ExitClick() { reject(); }

// Every close, whether by "Выход", Esc or accept, goes through here, so the current directory
// returns to what it was when the dialog was last activated.
void TForm4::done(int result) {
  if (!rememberedDir_.isEmpty()) QDir::setCurrent(rememberedDir_);
  QDialog::done(result);
}

// ---------------------------------------------------------------- files

void TForm4::ChooseFileClick() {
  if (!ChooseFile) return;
  const QString path = ChooseFile(Q(session_.Ini().ReportDir()));
  if (path.isEmpty()) return;
  // Only the file name part is kept, "x.txt" from "/r/x.txt"; the directory stays the stored
  // report directory.
  fileName_->setText(QFileInfo(path).fileName());
}

void TForm4::ChooseDirectoryClick() {
  if (!directories_) return;
  directories_->ChosenDir = session_.Ini().ReportDir();
  // Only an explicit choice in the directory window changes the report directory.
  if (directories_->Execute() != TForm9::kChosen) return;
  session_.Ini().SetReportDir(directories_->ChosenDir);
  ShowDirectory();
}

void TForm4::DefaultDirectoryClick() {
  const std::string dir = ReportSelectors::DefaultDirectory(session_.ProgramDir());
  // Made at once, so that the next report can be written there.
  QDir().mkpath(Q(dir));
  session_.Ini().SetReportDir(dir);
  ShowDirectory();
}

}  // namespace vorn
