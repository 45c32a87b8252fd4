#include "main/shell/ui/TForm1.h"

#include <unistd.h>

#include <QAction>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <clocale>
#include <cstdio>

#include "main/shell/PrepareProgramDirectory.h"
#include "main/shell/ProgramDir.h"

namespace vorn {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TForm1::TForm1(std::string programDir, QWidget* parent)
    : QMainWindow(parent), programDir_(std::move(programDir)) {
  setObjectName("Form1");
  BuildWindow();
  FormCreate();
}

TForm1::~TForm1() { FormDestroy(); }

std::string TForm1::IniPath() const { return ProgramDir::IniPath(programDir_); }

void TForm1::BuildWindow() {
  setWindowTitle("Ворн Монитор v1.15.10 - Программа для съема данных с вычислителей \"Ворн-2\" ");
  resize(796, 497);

  // Top-level commands; the device and archive menus go in front of them.
  aboutAction_ = menuBar()->addAction("О программе");
  aboutAction_->setObjectName("aboutAction");
  connect(aboutAction_, &QAction::triggered, this, &TForm1::AboutClick);
  exitAction_ = menuBar()->addAction("Выход");
  exitAction_->setObjectName("exitAction");
  connect(exitAction_, &QAction::triggered, this, &TForm1::ExitClick);

  // Date-range row; its commands come with the archive views, until then
  // the selectors stay disabled.
  rangeBar_ = addToolBar("range");
  rangeBar_->setObjectName("rangeBar");
  rangeBar_->setMovable(false);
  yearBox_ = new QComboBox(this);
  yearBox_->setObjectName("yearSelector");
  yearBox_->setToolTip("Выбор года архива для отображения");
  monthBox_ = new QComboBox(this);
  monthBox_->setObjectName("monthSelector");
  monthBox_->setToolTip("Выбор месяца для отображения");
  monthBox_->setMaxVisibleItems(13);
  dayBox_ = new QComboBox(this);
  dayBox_->setObjectName("daySelector");
  dayBox_->setToolTip("Выбор дня для отображения");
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
    p->setEnabled(false);
  }
  for (QComboBox* b : {yearBox_, monthBox_, dayBox_}) b->setEnabled(false);
  rangeBar_->addWidget(yearBox_);
  rangeBar_->addWidget(monthBox_);
  rangeBar_->addWidget(dayBox_);
  rangeBar_->addWidget(new QLabel(" c ", this));
  rangeBar_->addWidget(fromPicker_);
  rangeBar_->addWidget(new QLabel(" по ", this));
  rangeBar_->addWidget(toPicker_);

  central_ = new QWidget(this);
  central_->setObjectName("centralArea");
  central_->setLayout(new QVBoxLayout);
  setCentralWidget(central_);
}

void TForm1::FormCreate() {
  // 1. Formats: day.month.year dates, "." as decimal separator, also for
  // the C library (Qt took the user's locale at start).
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_NUMERIC, "C");

  // 2. Program directory and its layout.
  ProgramDirResult prep = PrepareProgramDirectory(programDir_);
  if (!prep.ok()) startupMessages_ << Q(prep.message);

  // 3-4. Settings record.
  bool created = false;
  IniResult r = Ini.LoadOrCreate(IniPath(), programDir_, created);
  if (!r.ok()) {
    startupMessages_ << Q(r.message);
    if (r.code == IniError::ReadFailed) {
      // Whatever is there stays; this run works with defaults.
      saveAtExit_ = false;
      Ini.Clear();
      Ini.SetOtherDefaults();
      startupMessages_ << "Настройки этого сеанса не будут сохранены.";
    }
  }

  // 5. Selectors: current year, month and day.
  const QDate today = QDate::currentDate();
  yearBox_->clear();
  yearBox_->addItem(QString::number(today.year()));
  yearBox_->setCurrentIndex(0);
  monthBox_->clear();
  for (int m = 1; m <= 12; ++m) monthBox_->addItem(QString::number(m));
  monthBox_->setCurrentIndex(today.month() - 1);
  dayBox_->clear();
  for (int d = 1; d <= 31; ++d) dayBox_->addItem(QString::number(d));
  dayBox_->setCurrentIndex(today.day() - 1);

  // 6. Date range; no device is selected yet, so the latest date is zero.
  NewDate.Init(0);

  // 8. Both pickers on today.
  fromPicker_->setDate(today);
  toPicker_->setDate(today);

  // 9. Empty directory entries get their defaults.
  if (!Ini.FillEmptyDirectories(programDir_)) {
    startupMessages_ << Q("Путь каталога программы не помещается в файл настроек: " + programDir_);
  }
}

void TForm1::FormShow() {
  if (::chdir(programDir_.c_str()) != 0) {
    startupMessages_ << Q("Не удалось перейти в каталог программы " + programDir_);
  }
  move(1, 1);
  // After the window is on screen, not inside its show event.
  QTimer::singleShot(0, this, &TForm1::ShowStartupMessages);
}

void TForm1::ShowStartupMessages() {
  if (!host_) return;
  const QStringList messages = startupMessages_;
  startupMessages_.clear();
  for (const QString& m : messages) host_->dialogs.ShowMessageBox(m.toStdString());
}

void TForm1::showEvent(QShowEvent* e) {
  if (!e->spontaneous() && !shownOnce_) {
    shownOnce_ = true;
    FormShow();
  }
  QMainWindow::showEvent(e);
}

void TForm1::closeEvent(QCloseEvent* e) {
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
  if (!saveAtExit_) return;
  IniResult r = Ini.Save(IniPath());
  if (r.ok()) return;
  settingsSaved_ = false;
  std::fprintf(stderr, "%s\n", r.message.c_str());
  if (host_) host_->dialogs.ShowMessageBox(r.message);
}

std::vector<std::string> TForm1::AboutLines() {
  return {"", "Ворн Монитор v1.15.10", "Программа для съема данных с вычислителей \"Ворн-2\"",
          "Разработка: проект Vorn, Linux"};
}

void TForm1::AboutClick() {
  if (host_) host_->dialogs.ShowInfoBox(AboutLines(), "О программе");
}

void TForm1::ExitClick() { close(); }

}  // namespace vorn
