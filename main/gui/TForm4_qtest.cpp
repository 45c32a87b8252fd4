// The report window over a main window whose device was downloaded from the
// simulator: modes, pickers, file and directory rules, every destination,
// printing to PDF, and the main window's "Печать" command.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "common/CodePage.h"
#include "main/archive/DeviceFiles.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm4.h"
#include "main/gui/TForm5.h"
#include "main/reports/ReportPeriod.h"
#include "main/reports/ReportPrintLayout.h"
#include "main/session/SettingsReportSession.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// Takes day, month, year in that order and hands them to EncodeDate as year, month, day, so D(15,
// 3, 2026) is 15 March 2026.
TDateTime D(int d, int m, int y) { return EncodeDate(y, m, d); }

// Builds a whole program around the report window: a session over a simulated line, a main window
// TForm1, a progress window and the TForm4 under test, all homed in a temporary directory that
// goes away with the rig.
struct Rig {
  // Members initialise in declaration order, so tmp comes before home, clock before line, and host
  // after the four objects it takes by reference; reordering them would hand uninitialised objects
  // on.
  QTemporaryDir tmp;
  QString home = tmp.path() + "/Vorn2a";
  // The fake time, 15.03.2026 12:25, is why the default "Текущий месяц" range below is 01.03.2026
  // to 15.03.2026.
  FakeClock clock{D(15, 3, 2026) + EncodeTime(12, 25, 0)};
  sim::SimLine line{clock, sim::Scenario::Fixed("gas", "0012345", "15.03.2026 12:20:00")};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<TForm1> form;
  TForm5 progress;
  // Declared last, so it is destroyed before progress, form and session.
  std::unique_ptr<TForm4> form4;

  Rig() {
    // The session comes first because TForm1 is built on it and TForm4 takes it too.
    session = std::make_unique<DeviceSession>(host, home.toStdString());
    form = std::make_unique<TForm1>(*session);
    DirectPortSettings s;
    // Download opens the simulated line through this transport; the error string argument is
    // ignored.
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    form->DevLink()->SetPortSettings(s);
    // No TForm9 is given.
    form4 = std::make_unique<TForm4>(*session, nullptr, &progress);
    // The lambdas read the main window's year selector on every call, so the report window sees
    // the years a later Download fills in, not those at construction.
    form4->SetMainView(
        [this] {
          QStringList years;
          for (int i = 0; i < form->YearSelector()->count(); ++i) {
            years << form->YearSelector()->itemText(i);
          }
          return years;
        },
        [this] { return form->YearSelector()->currentIndex(); },
        [this] { return form->StatusText(); });
    // Ties the main window's "Печать" command to this report window, as printCommandTexts relies
    // on.
    form->SetReportWindow(form4.get());
    // Never a real print dialog.
    form4->PrintDialog = [](QPrinter&) { return false; };
  }
  // Runs before any member is destroyed; form4 is destroyed before form, so without this form
  // would keep a pointer to a dead report window.
  ~Rig() { form->SetReportWindow(nullptr); }

  // True when the downloaded serial is "12345". The recorded dialogs are cleared so later checks
  // on Texts() see only what the report window raises, and DataView(Reset) refreshes the main
  // window's grids and selectors from the new data.
  bool Download() {
    DownloadOptions o = form->Session()->OptionsFromSettings();
    o.depth = 3;
    o.readParamArchive = true;
    RegisterRequest request;
    const bool ok = form->Session()->Download(o, request).serial == "12345";
    dialogs.calls.clear();
    form->DataView(TForm1::SelectorColours::Reset);
    return ok;
  }
  // Ends in "/" because callers append bare file names such as "rep.txt".
  QString Out() const { return tmp.path() + "/out/"; }
  // Report files into Out(), the description file beside the program.
  void PrepareFiles() {
    QDir().mkpath(Out());
    form->Session()->Ini().SetReportDir(Out().toStdString());
    // Binary mode keeps the "\r\n" exactly, which the text and clipboard checks compare byte for
    // byte.
    std::ofstream f(SettingsReportPath(form->Session()->Ini()), std::ios::binary);
    f << "Settings description\r\n";
  }
  // Texts of every recorded dialog, in the order they were raised.
  std::vector<std::string> Texts() const {
    std::vector<std::string> v;
    for (const DialogCall& c : dialogs.calls) v.push_back(c.text);
    return v;
  }
  // The first channel whose box can be ticked.
  int TickFirstChannel() {
    // ChannelBox is numbered from 1; returns 0 when no channel can be ticked.
    for (int ch = 1; ch <= 4; ++ch) {
      if (form4->ChannelBox(ch)->isEnabled()) {
        form4->ChannelBox(ch)->setChecked(true);
        return ch;
      }
    }
    return 0;
  }
};

// setCurrentIndex alone never emits activated, which is the signal a user's pick sends, so both
// are done to reach the window's change handlers. QVERIFY2 returns from this helper only, leaving
// the caller to carry on.
void Choose(QComboBox* box, const QString& text) {
  const int i = box->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  box->setCurrentIndex(i);
  emit box->activated(i);
}

QStringList Items(QComboBox* b) {
  QStringList v;
  for (int i = 0; i < b->count(); ++i) v << b->itemText(i);
  return v;
}

// An unreadable or missing file gives an empty array, so startsWith and contains checks fail
// instead of the test crashing.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts page objects in the PDF; "[^s]" skips the "/Type /Pages" tree node, so a three-page file
// counts 3, not 4.
int PdfPages(const QString& path) {
  return static_cast<int>(
      QString::fromLatin1(Read(path)).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

}  // namespace

class TForm4Test : public QObject {
  Q_OBJECT

 private slots:
  void archiveModePickers() {
    Rig rig;
    QVERIFY(rig.Download());
    TForm4& w = *rig.form4;
    w.show();
    QVERIFY(w.ArchiveModeButton()->isChecked());
    QVERIFY(!w.ArchivePanel()->isHidden());
    QVERIFY(w.ReportPanel()->isHidden());
    QCOMPARE(w.windowTitle(), QString("Печать"));
    QCOMPARE(w.ArchiveTypeBox()->currentText(), QString("Месячные архивы"));
    QCOMPARE(w.TargetBox()->currentText(), QString("Принтер"));
    QCOMPARE(w.FileNameEdit()->text(), QString("V12345_new"));
    QCOMPARE(w.DirectoryDisplay()->text().toStdString(), rig.form->Session()->Ini().ReportDir());
    QVERIFY(w.OutputButton()->isDefault());
    // Channels follow the media of the image.
    const DevImage& img = rig.form->Snapshot()->Settings();
    // A channel box is enabled exactly when the image's medium code for that channel is one of
    // these letters.
    for (int ch = 1; ch <= 4; ++ch) {
      const char m = static_cast<char>(img.MediumOf(ch));
      QCOMPARE(w.ChannelBox(ch)->isEnabled(), QString("ABDHLPQSV").contains(QChar(m)));
    }
    // "Другое" / "Текущий месяц" by default.
    QCOMPARE(w.PrData.BeginDate, D(1, 3, 2026));
    QCOMPARE(w.PrData.EndDate, D(15, 3, 2026));
    QCOMPARE(w.MonthBox()->currentText(), QString("3"));
    QCOMPARE(w.DayBox()->currentText(), QString("15"));
    QCOMPARE(Items(w.YearBox()), Items(rig.form->YearSelector()));

    // February 2026 has 28 days, so the previous month ends on 28.02.
    w.PreviousMonthChoice()->click();
    QCOMPARE(w.PrData.BeginDate, D(1, 2, 2026));
    QCOMPARE(w.PrData.EndDate, D(28, 2, 2026));
    // The whole archive spans the session's earliest to latest record, date part only.
    w.WholeArchiveChoice()->click();
    QCOMPARE(w.PrData.BeginDate, DateOf(rig.form->Session()->Current().EarliestDate));
    QCOMPARE(w.PrData.EndDate, DateOf(rig.form->Session()->Current().LatestDate));

    // "За период:" by archive type.
    w.PeriodChoice()->click();
    // Daily archives show the month box and hide the day box. After month 2 the day box is rebuilt
    // with 28 items, reset to "1", and the range is the whole month.
    Choose(w.ArchiveTypeBox(), "Суточные архивы");
    QVERIFY(!w.MonthBox()->isHidden());
    QVERIFY(w.DayBox()->isHidden());
    Choose(w.YearBox(), "2026");
    Choose(w.MonthBox(), "2");
    QCOMPARE(w.DayBox()->count(), 28);
    QCOMPARE(w.DayBox()->currentText(), QString("1"));
    QCOMPARE(w.PrData.BeginDate, D(1, 2, 2026));
    QCOMPARE(w.PrData.EndDate, D(28, 2, 2026));
    // Hourly archives show the day box as well, and day 5 gives a one-day range from 05.02 to
    // 05.02.
    Choose(w.ArchiveTypeBox(), "Часовые архивы");
    QVERIFY(!w.DayBox()->isHidden());
    Choose(w.DayBox(), "5");
    QCOMPARE(w.PrData.BeginDate, D(5, 2, 2026));
    QCOMPARE(w.PrData.EndDate, D(5, 2, 2026));
    QCOMPARE(w.PrData.Kind, ArchivePeriod::Hourly);
    // Monthly archives hide the month box, and the range becomes the whole chosen year.
    Choose(w.ArchiveTypeBox(), "Месячные архивы");
    QVERIFY(w.MonthBox()->isHidden());
    QCOMPARE(w.PrData.BeginDate, D(1, 1, 2026));
    QCOMPARE(w.PrData.EndDate, D(31, 12, 2026));

    // "Диапазон печати" takes the pickers as they are.
    w.RangeChoice()->click();
    w.FromPicker()->setDate(QDate(2026, 3, 2));
    w.ToPicker()->setDate(QDate(2026, 3, 9));
    // setDate does not emit editingFinished, so it is emitted by hand to make the window read the
    // pickers.
    emit w.ToPicker()->editingFinished();
    QCOMPARE(w.PrData.BeginDate, D(2, 3, 2026));
    QCOMPARE(w.PrData.EndDate, D(9, 3, 2026));
    // None of these choices may raise a dialog.
    QVERIFY(rig.dialogs.calls.empty());
  }

  void reportModeRules() {
    Rig rig;
    QVERIFY(rig.Download());
    TForm4& w = *rig.form4;
    w.show();
    w.ReportModeButton()->click();
    QVERIFY(w.ArchivePanel()->isHidden());
    QVERIFY(!w.ReportPanel()->isHidden());
    const int hour = rig.form->Snapshot()->Settings().ContractHour();
    QCOMPARE(w.ContractHourEdit()->text(), QString::number(hour));
    QVERIFY(w.ContractHourEdit()->isReadOnly());
    // The contract year list ends with 2026, yet the first item is the one selected.
    QCOMPARE(w.ContractYearBox()->itemText(w.ContractYearBox()->count() - 1), QString("2026"));
    QCOMPARE(w.ContractYearBox()->currentIndex(), 0);
    QCOMPARE(w.ReportTypeBox()->currentText(), QString("Отчет за сутки по часам"));
    QCOMPARE(w.ContractDayLabel()->text(), QString("Отчетные сутки"));
    QCOMPARE(w.PrData.Kind, ArchivePeriod::Hourly);

    Choose(w.ReportTypeBox(), "Отчет за месяц по суткам");
    QCOMPARE(w.ContractDayLabel()->text(), QString("Контрактный день"));
    Choose(w.ContractYearBox(), "2026");
    // Month 1 with contract day 31 gives a period from 31.01.2026 to 28.02.2026; the end lands on
    // the last day of February, which has no 31st.
    Choose(w.ContractMonthBox(), "1");
    QCOMPARE(w.ContractDayBox()->count(), 31);
    Choose(w.ContractDayBox(), "31");
    QCOMPARE(w.PrData.BeginDate, D(31, 1, 2026));
    QCOMPARE(w.PrData.EndDate, D(28, 2, 2026));
    QCOMPARE(w.FirstPeriodLabel()->text(), QString("C  %1-00 часов 31.01.2026").arg(hour));
    QCOMPARE(w.SecondPeriodLabel()->text().toStdString(),
             ReportPeriod::SecondLabel(hour, D(28, 2, 2026)));

    // A day the month does not have, then "Вывод": the date error, no file.
    rig.PrepareFiles();
    rig.TickFirstChannel();
    w.TargetBox()->setCurrentIndex(1);
    Choose(w.ReportTypeBox(), "Отчет за сутки по часам");
    // Set without activated, so the month handler does not rebuild the day list and "31" can still
    // be picked for February; the bad date is only caught at "Вывод".
    w.ContractMonthBox()->setCurrentIndex(1);  // "2"
    w.ContractDayBox()->setCurrentIndex(w.ContractDayBox()->findText("31"));
    rig.dialogs.calls.clear();
    w.OutputButton()->click();
    // The only dialog is error 27, and no text file is written.
    QCOMPARE(rig.Texts(), std::vector<std::string>{"Ошибка 27: Неправильное значение даты"});
    QVERIFY(!QFile::exists(rig.Out() + "V12345_new.txt"));

    // Back to the archive mode.
    w.ArchiveModeButton()->click();
    QVERIFY(!w.ArchivePanel()->isHidden());
    QVERIFY(w.ReportPanel()->isHidden());

    // A start text that names no year.
    rig.form->Snapshot()->StartText = "неизвестно когда ...";
    rig.dialogs.calls.clear();
    w.ReportModeButton()->click();
    QCOMPARE(rig.Texts(), std::vector<std::string>{"Ошибка 16. (OtchInit)"});
  }

  void destinationsWriteTheirFiles() {
    Rig rig;
    QVERIFY(rig.Download());
    rig.PrepareFiles();
    TForm4& w = *rig.form4;
    w.show();
    const int ch = rig.TickFirstChannel();
    QVERIFY(ch > 0);
    w.FileNameEdit()->setText("rep");
    QCOMPARE(w.PrData.FileName(), std::string("rep"));

    // Text file: settings description first, the channel's heading, CR LF.
    w.TargetBox()->setCurrentIndex(1);
    w.OutputButton()->click();
    const QByteArray txt = Read(rig.Out() + "rep.txt");
    QVERIFY(txt.startsWith("Settings description\r\n"));
    // The default range is the current month up to the fake clock's day; the file is in CP1251, so
    // it is converted before the search.
    const std::string heading =
        " Печать архива канала " + std::to_string(ch) + " с 01.03.2026 по 15.03.2026\r\n";
    QVERIFY(Cp1251ToUtf8(txt.toStdString()).find(heading) != std::string::npos);
    QVERIFY(txt.contains("\r\n"));
    QVERIFY(!w.SettingsGroup()->isHidden());

    // Clipboard: the same lines, each followed by CR alone.
    w.TargetBox()->setCurrentIndex(2);
    w.OutputButton()->click();
    const QString clip = QGuiApplication::clipboard()->text();
    QVERIFY(clip.startsWith("Settings description\r"));
    QVERIFY(!clip.contains('\n'));
    QVERIFY(
        clip.contains(QString(" Печать архива канала %1 с 01.03.2026 по 15.03.2026\r").arg(ch)));
    // The same lines as the file: one CR on the clipboard for each CR LF in the file.
    QCOMPARE(clip.count('\r'), txt.count("\r\n"));

    // Word and Excel with the progress window's captions.
    w.TargetBox()->setCurrentIndex(3);
    w.OutputButton()->click();
    // Both Office files are ZIP packages, which start with "PK".
    QVERIFY(Read(rig.Out() + "rep.docx").startsWith("PK"));
    // The progress window keeps the last caption and step it showed, "90%" beside a full bar, and
    // is hidden once the file is written.
    QCOMPARE(rig.progress.windowTitle(), QString("Создание отчета в MS Word"));
    QCOMPARE(rig.progress.StatusText(), QString("Добавление архива параметров"));
    QCOMPARE(rig.progress.PercentText(), QString("90%"));
    QCOMPARE(rig.progress.Progress(), 100);
    QVERIFY(!rig.progress.isVisible());
    w.TargetBox()->setCurrentIndex(4);
    w.OutputButton()->click();
    QVERIFY(Read(rig.Out() + "rep.xlsx").startsWith("PK"));
    QCOMPARE(rig.progress.windowTitle(), QString("Создание отчета в MS Excel"));
    QCOMPARE(rig.progress.PercentText(), QString("30%"));
    QVERIFY(rig.dialogs.calls.empty());

    // A directory that is not there: each file destination says so.
    rig.form->Session()->Ini().SetReportDir((rig.Out() + "missing/").toStdString());
    w.TargetBox()->setCurrentIndex(4);
    w.OutputButton()->click();
    QCOMPARE(rig.Texts(), std::vector<std::string>{"Ошибка73: Ощибка вывода данных в Excel "});
    rig.dialogs.calls.clear();
    w.TargetBox()->setCurrentIndex(1);
    w.OutputButton()->click();
    QCOMPARE(rig.dialogs.calls.size(), size_t{1});
    QVERIFY(!QFile::exists(rig.Out() + "missing/rep.txt"));

    // Preview shows the text instead of writing it; "Закрыть" brings the
    // settings back.
    w.PreviewButton()->click();
    QVERIFY(w.SettingsGroup()->isHidden());
    QVERIFY(!w.TextPanel()->isHidden());
    QVERIFY(w.TextArea()->toPlainText().startsWith("Settings description\n"));
    w.CloseTextButton()->click();
    QVERIFY(!w.SettingsGroup()->isHidden());
    QVERIFY(w.TextPanel()->isHidden());
  }

  // A report reads the main window's grids over its own range; afterwards
  // the main window shows what it showed: tab, range, pickers and units.
  void reportLeavesTheMainWindowAsItWas() {
    Rig rig;
    QVERIFY(rig.Download());
    rig.PrepareFiles();
    TForm1& f = *rig.form;
    // Tab 0 of the channel tabs is channel 1, and period tab index 1 is the daily tab; the main
    // window shows 13.03 to 14.03 there.
    f.SelectTab(1, TForm1::PeriodTab::Daily);
    f.Session()->SetRangeChosen(true);
    f.Session()->Dates().BeginDate = D(13, 3, 2026);
    f.Session()->Dates().EndDate = D(14, 3, 2026);
    f.DataView(TForm1::SelectorColours::Keep);
    // Both lambdas read whatever grid is active when called, so comparing before and after catches
    // a changed tab, range or unit column.
    auto header = [&] {
      const QAbstractItemModel* m = f.ActiveGrid()->model();
      QStringList h;
      for (int c = 0; c < m->columnCount(); ++c) h << m->headerData(c, Qt::Horizontal).toString();
      return h;
    };
    auto cells = [&] {
      const QAbstractItemModel* m = f.ActiveGrid()->model();
      QStringList v;
      for (int r = 0; r < m->rowCount(); ++r) v << m->index(r, 0).data().toString();
      return v;
    };
    const QStringList headerBefore = header(), cellsBefore = cells();
    QVERIFY(!cellsBefore.isEmpty());
    QVERIFY(f.PeriodShown());

    TForm4& w = *rig.form4;
    w.show();
    // Every enabled channel is ticked, so the report switches the grids through each of them
    // before restoring.
    for (int ch = 1; ch <= 4; ++ch) {
      if (w.ChannelBox(ch)->isEnabled()) w.ChannelBox(ch)->setChecked(true);
    }
    w.TargetBox()->setCurrentIndex(1);
    w.OutputButton()->click();
    QVERIFY(QFile::exists(rig.Out() + w.FileNameEdit()->text() + ".txt"));

    QCOMPARE(f.ChannelTabs()->currentIndex(), 0);
    QCOMPARE(f.PeriodTabs(1)->currentIndex(), 1);
    QCOMPARE(f.Session()->Dates().BeginDate, D(13, 3, 2026));
    QCOMPARE(f.Session()->Dates().EndDate, D(14, 3, 2026));
    QCOMPARE(header(), headerBefore);
    QCOMPARE(cells(), cellsBefore);
    QVERIFY(f.PeriodShown());
    QVERIFY(!header().join(' ').contains("т.м3"));
  }

  // A report reads the stored rows: a report window on the session alone
  // writes what the one beside the main window writes, whatever tab and
  // range the main window shows.
  void reportDoesNotDependOnTheMainWindow() {
    Rig rig;
    QVERIFY(rig.Download());
    rig.PrepareFiles();
    // The main window shows channel 2 hourly for 14.03 only; the session's dates are then set back
    // to 01.03 to 15.03 without refreshing, so grid and session disagree.
    rig.form->SelectTab(2, TForm1::PeriodTab::Hourly);
    rig.session->SetRangeChosen(true);
    rig.session->Dates().BeginDate = D(14, 3, 2026);
    rig.session->Dates().EndDate = D(14, 3, 2026);
    rig.form->DataView(TForm1::SelectorColours::Keep);
    rig.session->Dates().BeginDate = D(1, 3, 2026);
    rig.session->Dates().EndDate = D(15, 3, 2026);
    // Each window is hidden after writing so that only the next one is shown.
    auto write = [&](TForm4& w, const QString& name) {
      w.show();
      for (int ch = 1; ch <= 4; ++ch) {
        if (w.ChannelBox(ch)->isEnabled()) w.ChannelBox(ch)->setChecked(true);
      }
      // Daily archives of the current month.
      const int daily = w.ArchiveTypeBox()->findText("Суточные архивы");
      w.ArchiveTypeBox()->setCurrentIndex(daily);
      emit w.ArchiveTypeBox()->activated(daily);
      w.TargetBox()->setCurrentIndex(1);
      w.FileNameEdit()->setText(name);
      // VORN_SHOTS names a folder for a picture of the window to look at.
      if (const QString shots = qEnvironmentVariable("VORN_SHOTS"); !shots.isEmpty()) {
        w.grab().save(shots + "/report-" + name + ".png");
      }
      w.OutputButton()->click();
      w.hide();
      return Read(rig.Out() + name + ".txt");
    };
    // No SetMainView here, so this window has no main window to take its years or status from.
    TForm4 alone(*rig.session, nullptr, &rig.progress);
    alone.PrintDialog = [](QPrinter&) { return false; };
    const QByteArray beside = write(*rig.form4, "beside");
    const QByteArray own = write(alone, "alone");
    QVERIFY(beside.contains("14.03.2026"));
    // The window without a main view writes the same bytes as the one beside it.
    QCOMPARE(own, beside);
    // Without the main window the years are the device's own.
    QVERIFY(alone.YearBox()->findText("2026") >= 0);
  }

  void fileAndDirectoryChoices() {
    Rig rig;
    TForm4& w = *rig.form4;
    w.show();
    // Without a download there is no serial, so the default name is "V_new", against "V12345_new"
    // after a download.
    QCOMPARE(w.FileNameEdit()->text(), QString("V_new"));
    QCOMPARE(w.FileNameEdit()->maxLength(), 30);
    QString asked;
    w.ChooseFile = [&](const QString& dir) {
      asked = dir;
      // The chosen path's file name, extension included, becomes the report name; its directory is
      // not taken.
      return QString("/elsewhere/deep/month.rep");
    };
    w.ChooseFileButton()->click();
    QCOMPARE(asked.toStdString(), rig.form->Session()->Ini().ReportDir());
    QCOMPARE(w.FileNameEdit()->text(), QString("month.rep"));
    QCOMPARE(w.PrData.FileName(), std::string("month.rep"));
    // A cancelled choice returns an empty string and leaves the name as it was.
    w.ChooseFile = [](const QString&) { return QString(); };
    w.ChooseFileButton()->click();
    QCOMPARE(w.FileNameEdit()->text(), QString("month.rep"));

    w.DefaultDirectoryButton()->click();
    // The default directory is "<home>/Report/"; it is created and stored as the session's report
    // directory.
    QCOMPARE(w.DirectoryDisplay()->text(), rig.home + "/Report/");
    QCOMPARE(QString::fromStdString(rig.form->Session()->Ini().ReportDir()), rig.home + "/Report/");
    QVERIFY(QDir(rig.home + "/Report").exists());
    QVERIFY(!QDir(rig.home + "/Reports").exists());
    QVERIFY(w.DirectoryDisplay()->isReadOnly());
  }

  void printsToPdf() {
    Rig rig;
    QVERIFY(rig.Download());
    rig.PrepareFiles();
    TForm4& w = *rig.form4;
    w.show();
    for (int ch = 1; ch <= 4; ++ch) {
      if (w.ChannelBox(ch)->isEnabled()) w.ChannelBox(ch)->setChecked(true);
    }
    // The whole hourly archive over every channel gives enough lines for at least two pages.
    w.WholeArchiveChoice()->click();
    Choose(w.ArchiveTypeBox(), "Часовые архивы");
    const QString pdf = rig.tmp.path() + "/report.pdf";
    int asked = 0;
    w.PrintDialog = [&](QPrinter& p) {
      ++asked;
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return true;
    };
    w.OutputButton()->click();
    QCOMPARE(asked, 1);
    const QStringList lines = w.TextArea()->toPlainText().split('\n');
    // Only the line count is used to predict the page total, so the PDF must have exactly as many
    // pages as Paginate makes for that many lines.
    const auto pages = ReportPrintLayout::Paginate(std::vector<std::string>(lines.size(), "x"), {});
    QVERIFY(pages.size() >= 2);
    QCOMPARE(PdfPages(pdf), static_cast<int>(pages.size()));
    // After printing, the settings are back and the text area keeps the application font; the 7 pt
    // Courier is used only on the printer.
    QVERIFY(w.TextPanel()->isHidden());
    QVERIFY(!w.SettingsGroup()->isHidden());
    QCOMPARE(w.TextArea()->font().pointSize(), QApplication::font().pointSize());

    // A cancelled dialog prints nothing.
    QFile::remove(pdf);
    // The dialog sets up the PDF but returns false, so no file may appear.
    w.PrintDialog = [&](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return false;
    };
    w.OutputButton()->click();
    QVERIFY(!QFile::exists(pdf));
  }

  void paintedPagesMatchTheLayout() {
    QTemporaryDir tmp;
    std::vector<std::string> text;
    // 250 lines must paginate to 3 portrait pages.
    for (int i = 0; i < 250; ++i) text.push_back("Строка " + std::to_string(i));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.path() + "/p.pdf");
    QVERIFY(TForm4::PaintPages(printer, ReportPrintLayout::Paginate(text, {})));
    QCOMPARE(PdfPages(tmp.path() + "/p.pdf"), 3);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
  }

  void printCommandTexts() {
    {
      // No device: it does not stop the steps; the report window is refused.
      Rig rig;
      // With no device both texts are shown in this order, and the report window stays hidden.
      rig.form->PrintClick();
      QCOMPARE(rig.Texts(), (std::vector<std::string>{"Прибор не выбран",
                                                      "Для печати надо выбрать вычислитель"}));
      QVERIFY(!rig.form4->isVisible());
      QCOMPARE(rig.form->PrintAction()->text(), QString("Печать"));
      QCOMPARE(rig.form->PrintButton()->toolTip(), QString("Печать архивов прибора"));
    }
    {
      // A downloaded device: the report window opens modally, silently.
      Rig rig;
      QVERIFY(rig.Download());
      bool shown = false;
      // trigger blocks inside the modal loop, so this zero-delay timer runs inside that loop,
      // records that the window is visible and modal, then clicks "Выход" so that trigger can
      // return.
      QTimer::singleShot(0, [&] {
        shown = rig.form4->isVisible() && rig.form4->isModal();
        rig.form4->ExitButton()->click();
      });
      rig.form->PrintButton()->trigger();
      QVERIFY(shown);
      QVERIFY(rig.dialogs.calls.empty());
    }
  }
};

// QTEST_MAIN makes the QApplication that the widgets and the clipboard need; the moc include is
// needed because the Q_OBJECT test class lives in this .cpp.
QTEST_MAIN(TForm4Test)
#include "TForm4_qtest.moc"
