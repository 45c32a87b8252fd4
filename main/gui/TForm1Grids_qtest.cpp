// The main window's archive grids, date-range selectors and archive
// commands, with tables written in a temporary program directory, and a
// download from the device simulator.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <map>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveRowIndex.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"
#include "main/gui/ArchiveGridModel.h"
#include "main/gui/CoverageStrip.h"
#include "main/gui/QtEventPump.h"
#include "main/gui/TFArhParam.h"
#include "main/gui/TFTrans.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm7.h"
#include "main/gui/TForm8.h"
#include "main/gui/Vorn2aWindows.h"
#include "testing/FakeClock.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/SessionWorld.h"

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// One stored record: its date, its hour (0 from Gas unless given), and field values by column name
// as written to the table.
struct Row {
  TDateTime dt;
  int hour;
  std::map<std::string, double> values;
};

// The main window's grids, read through their models as the view shows them.
int Rows(QTableView* g) { return g->model()->rowCount(); }
int Columns(QTableView* g) { return g->model()->columnCount(); }

// Reads captions through the model, so the result does not depend on whether the view shows its
// header.
QStringList Header(QTableView* g) {
  QStringList h;
  for (int c = 0; c < Columns(g); ++c) {
    h << g->model()->headerData(c, Qt::Horizontal).toString();
  }
  return h;
}

// Display-role text, which is the text the view paints.
QString Cell(QTableView* g, int r, int c) { return g->model()->index(r, c).data().toString(); }

QStringList Column(QTableView* g, int c) {
  QStringList v;
  for (int r = 0; r < Rows(g); ++r) v << Cell(g, r, c);
  return v;
}

QStringList Items(QComboBox* b) {
  QStringList v;
  for (int i = 0; i < b->count(); ++i) v << b->itemText(i);
  return v;
}

// The user picks item `text` of a selector.
void Choose(QComboBox* box, const QString& text) {
  // A missing item fails the test with the text that was asked for.
  const int i = box->findText(text);
  QVERIFY2(i >= 0, qPrintable(text));
  box->setCurrentIndex(i);
  // The form's selectors react to a user pick. setCurrentIndex alone does not emit activated, so
  // it is emitted by hand; without this the range would not change.
  emit box->activated(i);
}

// False means the form gave the widget a base colour of its own. Which of the selectors and
// pickers keep the default colour shows the selector mode the form is in.
bool IsWindowColour(QWidget* w) {
  return w->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Base);
}

// Takes day, month, year, the same order as the dd.MM.yyyy text the grids show; EncodeDate takes
// the year first.
TDateTime D(int d, int m, int y) { return EncodeDate(y, m, d); }

// A main window on a fresh program directory, with recording dialogs.
struct Rig {
  QTemporaryDir tmp;
  QString home;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  QtEventPump pump;
  // Noon of 20.04.2008 (the 0.5 is half a day). The month buttons and the year list count from
  // this date.
  FakeClock clock{D(20, 4, 2008) + 0.5};
  Host host{clock, pump, dialogs, view};
  // The form is declared after the session, so it is destroyed first; the form holds the session
  // by reference.
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<TForm1> form;

  Rig() {
    home = tmp.path() + "/Vorn2a";
    session = std::make_unique<DeviceSession>(host, home.toStdString());
    form = std::make_unique<TForm1>(*session);
  }
  std::string DataDir() const { return form->Session()->Ini().DataDir(); }

  // A device "12345" whose channels carry these media, as if selected.
  void Select(std::array<uint8_t, 4> media, char kind) {
    // The medium byte per channel picks the family of that channel's grids; the tests pass 0xFF
    // for an unused channel. The session's current device is then set by hand, as a device choice
    // would set it.
    ImageBuilder b(kind);
    b.Serial("12345");
    for (int n = 1; n <= 4; ++n) b.Medium(n, media[n - 1]);
    b.ChannelByte(2, 3, 'I').ChannelByte(2, 5, '1');
    *form->Snapshot() = DeviceSnapshot::FromImage(b.Bytes());
    form->Session()->Current().serial = "12345";
    form->Session()->Current().selected = true;
    // These bounds clamp any range: the whole-archive action and a "from" date before the start
    // both give 15.03.2007 to 20.04.2008.
    form->Session()->Current().EarliestDate = D(15, 3, 2007);
    form->Session()->Current().LatestDate = D(20, 4, 2008);
    // The delete command goes by this remembered serial; deleteAllRefusesASerialThatNamesNoDevice
    // sets it on its own.
    QVERIFY(form->Session()->Ini().SetLastSerial("12345"));
  }

  // Creates a fresh table of the family's schema under DataDir/V2_12345 and appends one record per
  // Row. A value whose name the schema lacks fails SetNumber, and with it the test.
  void Store(TableFamily family, int channel, ArchivePeriod period, const std::vector<Row>& rows) {
    const fs::path dir = fs::path(DataDir()) / "V2_12345";
    fs::create_directories(dir);
    const std::string path = (dir / ArchiveTableName("12345", channel, period)).string();
    QVERIFY(DbfTable::Create(path, ArchiveTableSchema(family)).ok());
    DbfTable t;
    QVERIFY(t.Open(path).ok());
    for (const Row& r : rows) {
      DbfRecord rec = t.NewRecord();
      QVERIFY(rec.SetText("SERIAL", "12345").ok());
      QVERIFY(rec.SetDateTime("DT", r.dt).ok());
      QVERIFY(rec.SetNumber("H", r.hour).ok());
      for (const auto& [name, v] : r.values) QVERIFY(rec.SetNumber(name, v).ok());
      QVERIFY(t.Append(rec).ok());
    }
  }
};

QString SimPath() { return QString(VORN_BINARY_DIR) + "/sim/vorn2sim"; }

// vorn2sim on a pseudo-terminal that COM1 of the program directory names.
struct SimDevice {
  QProcess process;
  bool Start(const QString& scenario, const QString& home, const QString& link) {
    QDir().mkpath(home);
    QFile ports(home + "/ports.ini");
    if (!ports.open(QIODevice::WriteOnly)) return false;
    ports.write(("COM1=" + link + "\n").toUtf8());
    ports.close();
    process.start(SimPath(), {"--pty", link, "--scenario", scenario});
    if (!process.waitForStarted()) return false;
    return QTest::qWaitFor([&] { return QFile::exists(link); }, 5000);
  }
  // Asks the process to end first, and kills it only if it has not finished within 3 s.
  ~SimDevice() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
  }
};

// One gas record. The grids show T 2932 as "20.1" and VP 0.00016 as "0.0002" (see
// gridsFollowTheChannelFamilies).
Row Gas(TDateTime dt, int hour = 0) {
  return {dt, hour, {{"P", 0.512}, {"T", 2932}, {"VP", 0.00016}, {"VC", 2.5}, {"NPIT", 0}}};
}

}  // namespace

class TForm1GridsTest : public QObject {
  Q_OBJECT

 private slots:
  // A command whose window is not attached stays hidden. With no window attached, only the four
  // menu-bar items show. Attaching the device list adds "Выбрать прибор" and its button; attaching
  // the connection window adds "Настройки" to the menu bar and the toolbar. Toolbar buttons are
  // compared by their tool tips.
  void menuHoldsOnlyWorkingCommands() {
    Rig rig;
    auto visible = [](const QList<QAction*>& actions, bool tips) {
      QStringList v;
      for (QAction* a : actions) {
        if (a->isVisible()) v << (tips ? a->toolTip() : a->text());
      }
      return v;
    };
    QStringList top = visible(rig.form->menuBar()->actions(), false);
    QCOMPARE(top, (QStringList{"Прибор", "Архивы", "О программе", "Выход"}));
    QCOMPARE(visible(rig.form->ArchiveMenu()->actions(), false),
             (QStringList{"Скачать", "Открыть", "Архив параметров", "Удалить все"}));
    QCOMPARE(visible(rig.form->DeviceMenu()->actions(), false), (QStringList{"Подключиться"}));
    QCOMPARE(visible(rig.form->CommandBar()->actions(), true),
             (QStringList{"Скачать архивы", "Открыть архивы прибора", "Архив параметров",
                          "Выход из программы"}));
    // The device list brings its command with it.
    TForm8 list(*rig.form->Session());
    rig.form->SetDeviceListWindow(&list);
    QCOMPARE(visible(rig.form->DeviceMenu()->actions(), false),
             (QStringList{"Выбрать прибор", "Подключиться"}));
    QCOMPARE(visible(rig.form->CommandBar()->actions(), true).first(), QString("Выбор прибора"));
    // So does the connection window.
    TForm7 settings(*rig.form->Session());
    rig.form->SetConnectionWindow(&settings);
    QCOMPARE(visible(rig.form->menuBar()->actions(), false),
             (QStringList{"Прибор", "Архивы", "Настройки", "О программе", "Выход"}));
    QCOMPARE(visible(rig.form->CommandBar()->actions(), true),
             (QStringList{"Выбор прибора", "Скачать архивы", "Открыть архивы прибора",
                          "Настройки программы", "Архив параметров", "Выход из программы"}));
    // The form keeps plain pointers to these windows. They are detached before they go out of
    // scope, which happens ahead of the Rig.
    rig.form->SetConnectionWindow(nullptr);
    rig.form->SetDeviceListWindow(nullptr);
    // With no device chosen, the status says so, and the tabs carry plain captions:
    // "Канал1".."Канал4", with monthly first and hourly third.
    QCOMPARE(rig.form->StatusText(), QString("Прибор не выбран"));
    for (int ch = 1; ch <= 4; ++ch) {
      QCOMPARE(rig.form->ChannelTabs()->tabText(ch - 1), QString("Канал%1").arg(ch));
      QCOMPARE(rig.form->PeriodTabs(ch)->tabText(0), QString("Месячные"));
      QCOMPARE(rig.form->PeriodTabs(ch)->tabText(2), QString("Часовые"));
    }
  }

  // The monthly table holds March and May 2008, so the strip spans three months and April, the gap
  // between them, is missing.
  void coverageStripFollowsTheShownTable() {
    Rig rig;
    rig.Select({'V', 'L', 'D', 0xFF}, '-');
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly,
              {Gas(D(31, 3, 2008)), Gas(D(31, 5, 2008))});
    // The accounting day's first hour and the third.
    // (An hour past 23 in a garbled image counts as 0.)
    const int hour = rig.form->Snapshot()->Settings().ContractHour();
    const int d = hour > 23 ? 0 : hour;
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Hourly,
              {Gas(D(7, 4, 2008), d), Gas(D(7, 4, 2008), (d + 2) % 24)});
    rig.form->SelectTab(1, TForm1::PeriodTab::Monthly);
    rig.form->DataView(TForm1::SelectorColours::Reset);
    const CoverageStrip* strip = rig.form->Coverage();
    QCOMPARE(strip->Kind(), ArchivePeriod::Monthly);
    QCOMPARE(int(strip->Days().size()), 3);
    QCOMPARE(int(CoverageStrip::CellOf(strip->Days()[1])), int(CoverageStrip::Cell::Missing));

    // Only the period tab changes and DataView is not called; the strip must still follow the tab.
    rig.form->PeriodTabs(1)->setCurrentIndex(2);
    QCOMPARE(strip->Kind(), ArchivePeriod::Hourly);
    QVERIFY(!strip->Days().empty());
    QCOMPARE(strip->Days().back().day, D(7, 4, 2008));
    QCOMPARE(strip->Days().back().missing, 1);  // the second hour

    rig.form->PeriodTabs(1)->setCurrentIndex(1);  // no daily table
    QVERIFY(strip->Days().empty());
  }

  // The channels carry media V, L, D and none. Tables exist for channel 1 monthly and hourly and
  // for channel 2 daily only. Channel 3 therefore takes the missing-table path, with a message,
  // and channel 4 the unused path, without one.
  void gridsFollowTheChannelFamilies() {
    Rig rig;
    rig.Select({'V', 'L', 'D', 0xFF}, 'L');
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly,
              {Gas(D(1, 3, 2008)), Gas(D(1, 4, 2008))});
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Hourly,
              {Gas(D(7, 4, 2008), 10), Gas(D(7, 4, 2008), 11)});
    rig.Store(TableFamily::Fluid, 2, ArchivePeriod::Daily,
              {{D(7, 4, 2008), 0, {{"V", 1.5}, {"P", 0.3}, {"T", 2832}, {"NPIT", 240}}}});

    rig.form->SelectTab(1, TForm1::PeriodTab::Monthly);
    rig.form->DataView(TForm1::SelectorColours::Reset);
    QTableView* monthly = rig.form->Grid(1, TForm1::PeriodTab::Monthly);
    QCOMPARE(Header(monthly), (QStringList{"Дата", "P(МПа)", "T(гр.С)", "VP(тыс.м3)", "VC(тыс.м3)",
                                           "НП(час)", "НД(час)", "НУ(час)"}));
    QCOMPARE(Rows(monthly), 2);
    QCOMPARE(Column(monthly, 0), (QStringList{"01.03.2008", "01.04.2008"}));
    // Column 2 is T, column 3 is VP: the stored 2932 and 0.00016 are shown as 20.1 and 0.0002.
    QCOMPARE(Cell(monthly, 0, 2), QString("20.1"));
    QCOMPARE(Cell(monthly, 0, 3), QString("0.0002"));
    QVERIFY(monthly->columnWidth(3) >= 120);
    QCOMPARE(rig.form->ChannelTabs()->tabText(0), QString("Канал 1(ГАЗ (С РАСХОДОМЕРОМ))"));
    QCOMPARE(rig.form->ChannelTabs()->tabText(1), QString("Канал 2(ЖИДКОСТЬ)"));
    QCOMPARE(rig.form->ChannelTabs()->tabText(3), QString("Канал 4"));
    // Opening channels that have stored tables raises no dialog.
    QVERIFY(rig.dialogs.calls.empty());

    // The period tab's own change shows its grid.
    rig.form->PeriodTabs(1)->setCurrentIndex(2);
    QTableView* hourly = rig.form->Grid(1, TForm1::PeriodTab::Hourly);
    QCOMPARE(Columns(hourly), 9);
    QCOMPARE(Header(hourly).at(1), QString("Час"));
    QCOMPARE(Column(hourly, 1), (QStringList{"10", "11"}));
    // The day selector is enabled on the hourly tab.
    QVERIFY(rig.form->DaySelector()->isEnabled());

    // The liquid channel: pressure and temperature sensors fitted, a day
    // without power hides the volume only.
    rig.form->ChannelTabs()->setCurrentIndex(1);
    rig.form->PeriodTabs(2)->setCurrentIndex(1);
    QTableView* liquid = rig.form->Grid(2, TForm1::PeriodTab::Daily);
    QCOMPARE(Header(liquid), (QStringList{"Дата", "P(МПа)", "V(тыс.м3)", "T(гр.С)", "НП(час)",
                                          "НД(час)", "НУ(час)"}));
    QCOMPARE(Cell(liquid, 0, 1), QString("0.3"));
    // NPIT 240 is shown as 24 in the НП(час) column. The volume cell prints as asterisks, while P
    // and T keep their values.
    QCOMPARE(Cell(liquid, 0, 2), QString("*****"));
    QCOMPARE(Cell(liquid, 0, 3), QString("10"));
    QCOMPARE(Cell(liquid, 0, 4), QString("24"));

    // No table for the orifice channel: the "-" grid and the message.
    rig.dialogs.Clear();
    rig.form->ChannelTabs()->setCurrentIndex(2);
    // ActiveGrid is used because the channel tab change leaves channel 3 on whichever period tab
    // it had current.
    QTableView* missing = rig.form->ActiveGrid();
    QCOMPARE(Rows(missing), 2);
    QCOMPARE(Columns(missing), 2);
    QCOMPARE(Column(missing, 0) + Column(missing, 1), (QStringList{"-", "-", "-", "-"}));
    QCOMPARE(rig.dialogs.Texts(),
             std::vector<std::string>{"Ошибка31: Нет архивных данных для прибора 12345"});

    // An unused channel shows the same grid without a message.
    rig.dialogs.Clear();
    // Channel 4's medium is 0xFF. It gets the same two-by-two "-" grid, but no dialog.
    rig.form->ChannelTabs()->setCurrentIndex(3);
    QCOMPARE(Rows(rig.form->ActiveGrid()), 2);
    QCOMPARE(Cell(rig.form->ActiveGrid(), 1, 1), QString("-"));
    QVERIFY(rig.dialogs.calls.empty());
  }

  // A long table opens whole without making every row into text: the grid
  // reads the rows it shows (and a sample for the column widths).
  void longTableIsReadAsItIsShown() {
    Rig rig;
    rig.Select({'V', 0xFF, 0xFF, 0xFF}, '-');
    std::vector<Row> rows;
    for (int d = 0; d < 250; ++d) {
      for (int h = 0; h < 24; ++h) {
        Row r = Gas(D(1, 1, 2007) + d, h);
        r.values["VC"] = d * 24 + h;
        rows.push_back(r);
      }
    }
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Hourly, rows);
    // Shown at a fixed size so the view has a real viewport to lay out.
    rig.form->resize(1280, 800);
    rig.form->show();
    rig.form->SelectTab(1, TForm1::PeriodTab::Hourly);
    rig.form->DataView(TForm1::SelectorColours::Reset);
    QApplication::processEvents();
    QTableView* grid = rig.form->Grid(1, TForm1::PeriodTab::Hourly);
    QCOMPARE(Rows(grid), 6000);
    QVERIFY(grid->horizontalHeader()->isVisible());
    const ArchiveRowIndex* index = rig.form->GridModel(1, TForm1::PeriodTab::Hourly)->Rows();
    // Fewer than 1200 of the 6000 rows were decoded, even though every cell tested below can be
    // read.
    QVERIFY(index->DecodedRows() < 1200);
    QCOMPARE(Cell(grid, 5999, 0), QString("07.09.2007"));
    QCOMPARE(Cell(grid, 5999, 1), QString("23"));
    QCOMPARE(Cell(grid, 5999, 5), QString("5999"));
    QCOMPARE(Cell(grid, 2500, 5), QString("2500"));
    // Number cells are right-aligned and vertically centred.
    QCOMPARE(grid->model()->index(0, 5).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    // Scrolling to the end reads the rows there.
    grid->scrollToBottom();
    QApplication::processEvents();
    // A point two pixels above the viewport's bottom must land on row 5999, so the last rows are
    // shown after the scroll.
    const QModelIndex last = grid->indexAt(QPoint(1, grid->viewport()->height() - 2));
    QCOMPARE(last.row(), 5999);

    // The "-" grid of an unused channel has no header and no alignment.
    rig.form->ChannelTabs()->setCurrentIndex(3);
    QTableView* dashes = rig.form->ActiveGrid();
    QVERIFY(dashes->horizontalHeader()->isHidden());
    QVERIFY(!dashes->model()->index(0, 0).data(Qt::TextAlignmentRole).isValid());
  }

  // The daily table holds 30.12.2007, 31.01, 01.02, 29.02 and 01.03.2008. Each selector, picker or
  // button below narrows or widens the view, and the row count follows that range.
  void selectorsNarrowTheView() {
    Rig rig;
    rig.Select({'V', 0xFF, 0xFF, 0xFF}, '-');
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Daily,
              {Gas(D(30, 12, 2007)), Gas(D(31, 1, 2008)), Gas(D(1, 2, 2008)), Gas(D(29, 2, 2008)),
               Gas(D(1, 3, 2008))});
    rig.form->SelectTab(1, TForm1::PeriodTab::Daily);
    rig.form->DataView(TForm1::SelectorColours::Reset);
    QTableView* grid = rig.form->Grid(1, TForm1::PeriodTab::Daily);
    QCOMPARE(Rows(grid), 5);
    // Years from the start of operation to today.
    QCOMPARE(Items(rig.form->YearSelector()), (QStringList{"2007", "2008"}));
    QVERIFY(rig.form->MonthSelector()->isEnabled());

    // Picking a year sets both session dates and both pickers to that whole year: 2008 keeps four
    // of the five rows. The session still reports no chosen range.
    Choose(rig.form->YearSelector(), "2008");
    QCOMPARE(FormatDate(rig.form->Session()->Dates().BeginDate), std::string("01.01.2008"));
    QCOMPARE(FormatDate(rig.form->Session()->Dates().EndDate), std::string("31.12.2008"));
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2008, 1, 1));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 12, 31));
    QCOMPARE(Rows(grid), 4);
    QCOMPARE(rig.form->Session()->RangeChosen(), false);
    // After a selector pick the year box has the default colour and the "from" picker does not;
    // the calendar pick below reverses this.
    QVERIFY(IsWindowColour(rig.form->YearSelector()));
    QVERIFY(!IsWindowColour(rig.form->FromPicker()));
    // The year list a view rebuilds is kept while a range is being chosen.
    QCOMPARE(rig.form->YearSelector()->currentText(), QString("2008"));

    // 2008 is a leap year, so February gives 29 day items. The day box starts on "1", yet the
    // range is the whole month, ending on 29.02.
    Choose(rig.form->MonthSelector(), "2");
    QCOMPARE(rig.form->DaySelector()->count(), 29);
    QCOMPARE(rig.form->DaySelector()->currentText(), QString("1"));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 2, 29));
    QCOMPARE(Column(grid, 0), (QStringList{"01.02.2008", "29.02.2008"}));

    Choose(rig.form->DaySelector(), "29");
    QCOMPARE(Column(grid, 0), (QStringList{"29.02.2008"}));

    // December 2008 holds no record. The grid is empty but keeps its eight-column header.
    Choose(rig.form->MonthSelector(), "12");
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2008, 12, 1));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 12, 31));
    QCOMPARE(Rows(grid), 0);
    QCOMPARE(Header(grid).size(), 8);

    // Calendar mode: the "to" picker before "from" moves to "from".
    rig.form->FromPicker()->setDate(QDate(2008, 1, 15));
    rig.form->ToPicker()->setDate(QDate(2008, 1, 1));
    emit rig.form->ToPicker()->calendarWidget()->clicked(QDate(2008, 1, 1));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 1, 15));
    QVERIFY(IsWindowColour(rig.form->ToPicker()));
    QVERIFY(!IsWindowColour(rig.form->YearSelector()));

    // A "from" date before the start of operation: the whole archive.
    rig.form->FromPicker()->setDate(QDate(2001, 1, 1));
    emit rig.form->FromPicker()->calendarWidget()->clicked(QDate(2001, 1, 1));
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2007, 3, 15));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 4, 20));
    QCOMPARE(Rows(grid), 5);

    // Buttons: the previous month of the clock's 20.04.2008, then the whole
    // archive, which applies no filter.
    rig.form->PreviousMonthAction()->trigger();
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2008, 3, 1));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 3, 31));
    QCOMPARE(Column(grid, 0), (QStringList{"01.03.2008"}));
    // The current month ends at the clock's day, 20 April, not at 30 April, and no record falls in
    // it.
    rig.form->CurrentMonthAction()->trigger();
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2008, 4, 1));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 4, 20));
    QCOMPARE(Rows(grid), 0);
    rig.form->WholeArchiveAction()->trigger();
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2007, 3, 15));
    QCOMPARE(Rows(grid), 5);
    // The whole-archive item of the list a settings read leaves.
    rig.form->YearSelector()->insertItem(0, "Все года");
    Choose(rig.form->YearSelector(), "2007");
    QCOMPARE(Rows(grid), 1);
    rig.form->YearSelector()->insertItem(0, "Все года");
    Choose(rig.form->YearSelector(), "Все года");
    QCOMPARE(rig.form->FromPicker()->date(), QDate(2007, 3, 15));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(2008, 4, 20));
    QCOMPARE(Rows(grid), 5);
    // A tab change is a neutral view again.
    rig.form->PeriodTabs(1)->setCurrentIndex(0);
    QVERIFY(!IsWindowColour(rig.form->ToPicker()));
  }

  // Builds what an earlier run leaves: the settings image (.usd), the .vc record with LatestDate,
  // a registry row in Vorn2dev.dbf, and a monthly table. The remembered serial makes that row the
  // highlighted one in the device list.
  void choosingADeviceShowsItsArchive() {
    Rig rig;
    // A device known from an earlier run: registry row, saved image, tables.
    ImageBuilder b('-');
    b.Serial("12345").Medium(1, 'V').StartOfOperation(10, 15, 3, 2007).DeviceName("Ворн-2");
    const fs::path devDir = rig.form->Session()->Ini().DevDir();
    QVERIFY(WriteUsd(devDir / "V2_12345.usd", b.Bytes()).ok());
    VolumeRecord vc;
    vc.LatestDate = D(20, 4, 2008);
    QVERIFY(WriteVc(devDir / "V2_12345.vc", vc).ok());
    {
      DbfTable registry;
      QVERIFY(registry.Open((devDir / "Vorn2dev.dbf").string()).ok());
      DbfRecord row = registry.NewRecord();
      QVERIFY(row.SetNumber("ID", 1).ok());
      QVERIFY(row.SetText("SERIAL", "12345").ok());
      QVERIFY(row.SetText("IDENT", "Ворн-2").ok());
      QVERIFY(registry.Append(row).ok());
    }
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly,
              {Gas(D(1, 3, 2008)), Gas(D(1, 4, 2008))});
    QVERIFY(rig.form->Session()->Ini().SetLastSerial("12345"));

    TForm8 list(*rig.form->Session());
    rig.form->SetDeviceListWindow(&list);
    // The user picks the highlighted row.
    QTimer::singleShot(0, &list, [&] { list.SelectButton()->click(); });
    rig.form->ChooseDeviceAction()->trigger();

    QCOMPARE(rig.form->Session()->Current().serial, std::string("12345"));
    QVERIFY(rig.form->StatusText().contains("З/н:12345"));
    QCOMPARE(Rows(rig.form->Grid(1, TForm1::PeriodTab::Monthly)), 2);
    QCOMPARE(rig.form->ChannelTabs()->tabText(0), QString("Канал 1(ГАЗ (С РАСХОДОМЕРОМ))"));
    // The year list runs from 2007, the start of operation in the image, to 2008, the clock's
    // year.
    QCOMPARE(Items(rig.form->YearSelector()), (QStringList{"2007", "2008"}));
    QVERIFY2(rig.dialogs.calls.empty(),
             rig.dialogs.calls.empty() ? "" : rig.dialogs.calls[0].text.c_str());
    rig.form->SetDeviceListWindow(nullptr);
  }

  // With no device chosen, the session's dates are zero. QDate shows zero as 30.12.1899, the
  // TDateTime epoch. The action raises no message.
  void wholeArchiveBeforeAnyDevice() {
    Rig rig;
    rig.form->WholeArchiveAction()->trigger();
    QCOMPARE(rig.form->FromPicker()->date(), QDate(1899, 12, 30));
    QCOMPARE(rig.form->ToPicker()->date(), QDate(1899, 12, 30));
    QVERIFY(rig.dialogs.calls.empty());
  }

  // Without a chosen device the command only reports and leaves the window hidden. After Select it
  // opens with five columns, "Код" third.
  void paramArchiveNeedsADevice() {
    Rig rig;
    TFArhParam window;
    rig.form->SetParamArchiveWindow(&window);
    rig.form->ParamArchiveAction()->trigger();
    QCOMPARE(rig.dialogs.Texts(),
             std::vector<std::string>{"Для просмотра нужно выбрать вычислитель"});
    QVERIFY(!window.isVisible());

    rig.Select({'V', 0xFF, 0xFF, 0xFF}, '-');
    rig.form->ParamArchiveAction()->trigger();
    QVERIFY(window.isVisible());
    QCOMPARE(window.Grid()->columnCount(), 5);
    QCOMPARE(window.Grid()->horizontalHeaderItem(2)->text(), QString("Код"));
    rig.form->SetParamArchiveWindow(nullptr);
  }

  // Two tables, the settings image and the .vc record make up the files of device 12345. The
  // tables of device 777 must survive the delete.
  void deleteAllRemovesTheDeviceFiles() {
    Rig rig;
    rig.Select({'V', 0xFF, 0xFF, 0xFF}, '-');
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly, {Gas(D(1, 3, 2008))});
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Daily, {Gas(D(1, 3, 2008))});
    const fs::path dir = fs::path(rig.DataDir()) / "V2_12345";
    const fs::path devDir = rig.form->Session()->Ini().DevDir();
    fs::create_directories(devDir);
    SettingsImage image{};
    QVERIFY(WriteUsd(devDir / "V2_12345.usd", image).ok());
    QVERIFY(WriteVc(devDir / "V2_12345.vc", VolumeRecord{}).ok());
    // Another device stays.
    fs::create_directories(fs::path(rig.DataDir()) / "V2_777");
    QFile(QString::fromStdString((fs::path(rig.DataDir()) / "V2_777" / "V7771m.dbf").string()))
        .open(QIODevice::WriteOnly);

    // Answer 2 to the confirmation leaves every file in place; answer 1 below goes ahead.
    rig.dialogs.Script({2});
    rig.form->DeleteAllAction()->trigger();
    QCOMPARE(rig.dialogs.Last().text, std::string("Вы действительно хотите удалить архивы?"));
    QCOMPARE(rig.dialogs.Last().caption, std::string("Подтверждение"));
    QVERIFY(fs::exists(dir / "V123451m.dbf"));

    rig.dialogs.Clear();
    rig.dialogs.Script({1});
    rig.form->DeleteAllAction()->trigger();
    QVERIFY(!fs::exists(dir));
    QVERIFY(!fs::exists(devDir / "V2_12345.usd"));
    QVERIFY(!fs::exists(devDir / "V2_12345.vc"));
    QVERIFY(fs::exists(fs::path(rig.DataDir()) / "V2_777" / "V7771m.dbf"));
    // The view that follows finds no table.
    QCOMPARE(rig.dialogs.Texts(),
             (std::vector<std::string>{"Вы действительно хотите удалить архивы?",
                                       "Данные успешно удалены",
                                       "Ошибка33: Нет архивных данных для прибора 12345"}));
    QCOMPARE(Rows(rig.form->ActiveGrid()), 2);
  }

  // A directory named A.DBF cannot be removed as a file. The message names it with its full folder
  // path, and the settings image is still there afterwards.
  void deleteAllStopsAtTheFirstFileItCannotDelete() {
    Rig rig;
    rig.Select({'V', 0xFF, 0xFF, 0xFF}, '-');
    const fs::path dir = fs::path(rig.DataDir()) / "V2_12345";
    // Something named like a table that is no file: it cannot be deleted.
    fs::create_directories(dir / "A.DBF" / "inside");
    rig.Store(TableFamily::GVRas, 1, ArchivePeriod::Monthly, {Gas(D(1, 3, 2008))});
    const fs::path devDir = rig.form->Session()->Ini().DevDir();
    fs::create_directories(devDir);
    QVERIFY(WriteUsd(devDir / "V2_12345.usd", SettingsImage{}).ok());

    rig.dialogs.Script({1});
    rig.form->DeleteAllAction()->trigger();
    const std::string expected = "Файл " + (dir / "").string() +
                                 "A.DBF не удалось удалить. Попробуйте перезагрузить программу и "
                                 "после этого удалить архивы";
    QCOMPARE(QString::fromStdString(rig.dialogs.Last().text), QString::fromStdString(expected));
    QVERIFY(fs::exists(devDir / "V2_12345.usd"));
    QVERIFY(fs::exists(dir / "A.DBF"));
  }

  // With ".." as the remembered serial, the delete must report failure and leave DataDir's other
  // folders alone; "keep" shows that nothing was removed.
  void deleteAllRefusesASerialThatNamesNoDevice() {
    Rig rig;
    QVERIFY(rig.form->Session()->Ini().SetLastSerial(".."));
    fs::create_directories(fs::path(rig.DataDir()) / "keep");
    rig.dialogs.Script({1});
    rig.form->DeleteAllAction()->trigger();
    QVERIFY(rig.dialogs.Saw("Данные не удалось удалить"));
    QVERIFY(fs::exists(fs::path(rig.DataDir()) / "keep"));
  }

  // Skipped when the simulator is not built. Connecting reads the settings, saves the .usd, adds a
  // registry row and names the device in the status, but reads no archive.
  void connectReadsTheSettingsAndRegisters() {
    if (!QFile::exists(SimPath())) QSKIP("vorn2sim is not built: no connection test");
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/Vorn2a";
    SimDevice device;
    QVERIFY(device.Start("gas", home, tmp.path() + "/vorn2sim-link"));
    RecordingDialogs dialogs;
    RecordingTransferView view;
    QtEventPump pump;
    Host host{SystemClock::Instance(), pump, dialogs, view};
    DeviceSession session(host, home.toStdString());
    TForm1 form(session);
    form.Session()->Ini().SetComPortNo(1);

    form.ConnectAction()->trigger();
    QVERIFY(form.isEnabled());
    QCOMPARE(form.Session()->Current().serial, std::string("12345"));
    QVERIFY(fs::exists(fs::path(form.Session()->Ini().DevDir()) / "V2_12345.usd"));
    DeviceRegistry registry(host, form.Session()->Ini().DevDir());
    QVERIFY(registry.FindBySerial("12345").has_value());
    QVERIFY(form.StatusText().contains("З/н:12345"));
    QCOMPARE(form.ChannelTabs()->tabText(0), QString("Канал 1(ГАЗ (С РАСХОДОМЕРОМ))"));
    // No archive was read yet: the empty tables show their headers.
    QCOMPARE(Rows(form.Grid(1, TForm1::PeriodTab::Monthly)), 0);
    QCOMPARE(Columns(form.Grid(1, TForm1::PeriodTab::Monthly)), 8);
    QVERIFY2(dialogs.calls.empty(), dialogs.calls.empty() ? "" : dialogs.calls[0].text.c_str());
  }

  // COM1 names a path that does not exist, so the link fails. The form must come back enabled,
  // with the transfer window hidden, no device chosen and the registry empty.
  void downloadWithoutADeviceReportsAndKeepsTheWindowUsable() {
    Rig rig;
    {
      QFile ports(rig.home + "/ports.ini");
      QVERIFY(ports.open(QIODevice::WriteOnly));
      ports.write(("COM1=" + rig.tmp.path() + "/no-such-port\n").toUtf8());
    }
    QWidget transfer;
    rig.form->SetTransferWindow(&transfer);
    rig.form->Session()->Ini().SetComPortNo(1);
    rig.form->DownloadAction()->trigger();
    QVERIFY(rig.dialogs.Saw("Ошибка31: Отсутствует связь с прибором"));
    QVERIFY(rig.form->isEnabled());
    QVERIFY(!transfer.isVisible());
    QVERIFY(rig.form->Session()->Current().serial.empty());
    QCOMPARE(rig.form->StatusText(), QString("Прибор не выбран"));
    DeviceRegistry registry(rig.host, rig.form->Session()->Ini().DevDir());
    QVERIFY(registry.List().empty());
    rig.form->SetTransferWindow(nullptr);
  }

  // A download over RS-485 while no network monitor can be reached: one
  // message, no transfer window left behind, and the chosen device's stored
  // archives stay shown with their captions, also on the next tab change.
  void failedMonitorDownloadKeepsTheChosenDevice() {
    // With the session bus variables cleared, no network monitor can be reached, so the RS-485
    // link must fail.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir tmp;
    FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
    sim::SimLine line(clock, SessionGas(), {}, std::nullopt);
    RecordingDialogs dialogs;
    QtEventPump pump;
    TFTrans transfer(clock);
    Host host{clock, pump, dialogs, transfer};
    transfer.SetHost(&host);
    DeviceSession session(host, (tmp.path() + "/Vorn2a").toStdString());
    TForm1 form(session);
    form.SetTransferWindow(&transfer);
    DirectPortSettings s;
    // The port opens the in-process simulated line instead of a serial device.
    s.OpenTransport = [&line](std::string*) { return line.Open(); };
    form.DevLink()->SetPortSettings(s);
    form.Session()->Ini().SetDownloadDays(3);
    form.show();
    form.DownloadAction()->trigger();
    QCOMPARE(form.Session()->Current().serial, std::string("12345"));
    form.SelectTab(1, TForm1::PeriodTab::Daily);
    form.DataView(TForm1::SelectorColours::Reset);
    const int rows = Rows(form.Grid(1, TForm1::PeriodTab::Daily));
    QVERIFY(rows > 0);
    const QString caption = form.ChannelTabs()->tabText(0);
    QVERIFY(caption.startsWith("Канал 1("));
    dialogs.calls.clear();

    // Link type 3 with the RS485 kind. This second download fails while creating the link, with
    // exactly one message. The device, caption and rows of the first download must stay.
    form.Session()->Ini().SetLinkType(3);
    form.Session()->Fields().LinkKind = LinkKind::RS485;
    form.DownloadAction()->trigger();
    QCOMPARE(int(dialogs.calls.size()), 1);
    QCOMPARE(QString::fromStdString(dialogs.calls[0].text),
             QString("Ошибка 23. Ошибка создания связи по RS485"));
    QVERIFY(form.isEnabled());
    QVERIFY(!transfer.isVisible());
    QCOMPARE(form.Session()->Current().serial, std::string("12345"));
    QCOMPARE(form.ChannelTabs()->tabText(0), caption);
    QCOMPARE(Rows(form.Grid(1, TForm1::PeriodTab::Daily)), rows);
    // The next view still finds the device's tables.
    form.ChannelTabs()->setCurrentIndex(1);
    form.ChannelTabs()->setCurrentIndex(0);
    QCOMPARE(form.ChannelTabs()->tabText(0), caption);
    QCOMPARE(Rows(form.Grid(1, TForm1::PeriodTab::Daily)), rows);
    QVERIFY(form.Grid(1, TForm1::PeriodTab::Daily)->horizontalHeader()->isVisible());
    QCOMPARE(int(dialogs.calls.size()), 1);
    form.SetTransferWindow(nullptr);
  }

  // One run per simulator scenario; each scenario reports its own serial: 12345, 23456 or 34567.
  void downloadFromTheSimulatorFillsTheGrids_data() {
    QTest::addColumn<QString>("scenario");
    QTest::newRow("gas") << "gas";
    QTest::newRow("heat") << "heat";
    QTest::newRow("propane") << "propane";
  }

  void downloadFromTheSimulatorFillsTheGrids() {
    QFETCH(QString, scenario);
    if (!QFile::exists(SimPath())) QSKIP("vorn2sim is not built: no download test");
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/Vorn2a";
    SimDevice device;
    QVERIFY(device.Start(scenario, home, tmp.path() + "/vorn2sim-link"));

    RecordingDialogs dialogs;
    QtEventPump pump;
    TFTrans transfer(SystemClock::Instance());
    Host host{SystemClock::Instance(), pump, dialogs, transfer};
    transfer.SetHost(&host);
    DeviceSession session(host, home.toStdString());
    TForm1 form(session);
    form.SetTransferWindow(&transfer);
    form.Session()->Ini().SetComPortNo(1);
    form.Session()->Ini().SetDownloadDays(3);
    // Channel 1's hourly archive is asked for. The parameter archive is read in the gas run only.
    form.Session()->Ini().SetDownloadKindChecked(1, DownloadKind::Hourly, true);
    form.Session()->Ini().SetReadParamArchive(scenario == "gas");
    TFArhParam params;
    form.SetParamArchiveWindow(&params);
    form.show();

    // What the user sees while the transfer runs.
    bool seenTransfer = false, mainEnabled = true;
    // Samples every 20 ms while the download pumps events. It stops once the transfer window has
    // been seen, so mainEnabled keeps its value from that moment, when the form must be disabled.
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (transfer.isVisible()) seenTransfer = true;
      mainEnabled = form.isEnabled();
      if (seenTransfer) probe.stop();
    });
    probe.start();
    // An open parameter-archive window follows the read.
    if (scenario == "gas") params.show();
    form.DownloadAction()->trigger();
    probe.stop();

    QVERIFY2(dialogs.calls.empty(), dialogs.calls.empty() ? "" : dialogs.calls[0].text.c_str());
    // Zero: the download finished without being aborted.
    QCOMPARE(host.AbortCode, AbortCode(0));
    QVERIFY(seenTransfer);
    QVERIFY(!mainEnabled);
    QVERIFY(!transfer.isVisible());
    QVERIFY(form.isEnabled());
    const std::string serial = scenario == "gas" ? "12345" : scenario == "heat" ? "23456" : "34567";
    QCOMPARE(form.Session()->Current().serial, serial);
    QCOMPARE(form.Session()->Ini().LastSerial(), serial);
    QVERIFY(form.StatusText().contains(QString::fromStdString("З/н:" + serial)));

    // Every channel's grid holds its table, row for row.
    const fs::path dir = fs::path(form.Session()->Ini().DataDir()) / ("V2_" + serial);
    const ArchivePeriod periods[3] = {ArchivePeriod::Monthly, ArchivePeriod::Daily,
                                      ArchivePeriod::Hourly};
    // Only tables that exist and hold rows are compared. At least two must have been checked, so a
    // download that stored nothing cannot pass.
    int checked = 0;
    for (int ch = 1; ch <= 4; ++ch) {
      for (int p = 0; p < 3; ++p) {
        const fs::path table = dir / ArchiveTableName(serial, ch, periods[p]);
        if (!fs::exists(table)) continue;
        DbfTable t;
        QVERIFY(t.Open(table.string(), DbfOpenMode::ReadOnly).ok());
        size_t rows = 0;
        QVERIFY(t.Count(DbfQuery(), rows).ok());
        if (rows == 0) continue;
        form.SelectTab(ch, periods[p]);
        form.DataView(TForm1::SelectorColours::Reset);
        QTableView* grid = form.Grid(ch, periods[p]);
        QCOMPARE(Rows(grid), static_cast<int>(rows));
        QCOMPARE(Header(grid).at(0), QString("Дата"));
        // Only the hourly period, p == 2, has "Час" in column 1.
        QCOMPARE(Header(grid).at(1) == "Час", p == 2);
        ++checked;
      }
    }
    QVERIFY(checked >= 2);
    // The pickers show the device's period: start of operation to its clock.
    QCOMPARE(form.FromPicker()->date().addMonths(13).month(), QDate::currentDate().month());
    QCOMPARE(form.ToPicker()->date(), QDate::currentDate());
    // The year list runs from the start of operation, 13 months back.
    const int year = QDate::currentDate().year();
    QCOMPARE(Items(form.YearSelector()),
             (QStringList{QString::number(year - 1), QString::number(year)}));
    if (scenario == "gas") {
      // The parameter changes read with the archives.
      DbfTable changes;
      QVERIFY(changes.Open((dir / ParamTableName(serial)).string(), DbfOpenMode::ReadOnly).ok());
      size_t stored = 0;
      QVERIFY(changes.Count(DbfQuery(), stored).ok());
      QVERIFY(stored > 0);
      // An open window that follows the read heads its third column "№ Типа". The same rows opened
      // from the menu are headed "Код".
      QCOMPARE(params.Grid()->horizontalHeaderItem(2)->text(), QString("№ Типа"));
      QCOMPARE(params.Grid()->rowCount(), static_cast<int>(stored));
      params.hide();
      form.ParamArchiveAction()->trigger();
      QCOMPARE(params.Grid()->horizontalHeaderItem(2)->text(), QString("Код"));
      QCOMPARE(params.Grid()->rowCount(), static_cast<int>(stored));
      if (!qgetenv("VORN_SHOT_DIR").isEmpty()) {
        params.grab().save(QString(qgetenv("VORN_SHOT_DIR")) + "/arhparam-gas.png");
      }
      params.hide();
      QCOMPARE(form.ChannelTabs()->tabText(1), QString("Канал 2(ВОЗДУХ (СУ)"));
      QCOMPARE(Columns(form.Grid(1, TForm1::PeriodTab::Hourly)), 9);
      QCOMPARE(Columns(form.Grid(3, TForm1::PeriodTab::Monthly)), 10);
    }
    if (scenario == "heat") {
      QCOMPARE(form.ChannelTabs()->tabText(0), QString("Канал 1(ТЕПЛО (СУ))"));
      QCOMPARE(Columns(form.Grid(1, TForm1::PeriodTab::Monthly)), 11);
    }
    if (scenario == "propane") {
      QCOMPARE(Header(form.Grid(2, TForm1::PeriodTab::Monthly)).at(3), QString("Q(м3)"));
    }

    // Screenshots are saved only when VORN_SHOT_DIR is set.
    const QByteArray shots = qgetenv("VORN_SHOT_DIR");
    if (!shots.isEmpty()) {
      form.showMaximized();
      form.resize(1280, 800);
      form.SelectTab(1, scenario == "heat" ? TForm1::PeriodTab::Daily : TForm1::PeriodTab::Hourly);
      form.DataView(TForm1::SelectorColours::Reset);
      QDir().mkpath(shots);
      form.grab().save(QString(shots) + "/main-" + scenario + ".png");
      if (scenario == "gas") {
        for (int ch = 2; ch <= 4; ++ch) {
          form.SelectTab(ch, TForm1::PeriodTab::Daily);
          form.DataView(TForm1::SelectorColours::Reset);
          form.grab().save(QString(shots) + QString("/main-gas-channel%1.png").arg(ch));
        }
      }
    }
    form.hide();
    // Detached before the window goes out of scope, since the form keeps a plain pointer to it.
    form.SetParamArchiveWindow(nullptr);

    if (scenario == "gas") {
      // Started again on this directory, the program shows the remembered
      // device's archive at once.
      form.FormDestroy();
      Vorn2aWindows again(home.toStdString());
      DbfTable monthly;
      QVERIFY(monthly
                  .Open((dir / ArchiveTableName(serial, 1, ArchivePeriod::Monthly)).string(),
                        DbfOpenMode::ReadOnly)
                  .ok());
      size_t rows = 0;
      QVERIFY(monthly.Count(DbfQuery(), rows).ok());
      QVERIFY(rows > 0);
      QCOMPARE(Rows(again.Form1->Grid(1, TForm1::PeriodTab::Monthly)), static_cast<int>(rows));
      QVERIFY(again.Form1->StatusText().contains(QString::fromStdString("З/н:" + serial)));
      // The pickers cover the device's period, from its start to its clock, so "from" lies before
      // "to".
      QVERIFY(again.Form1->FromPicker()->date() < again.Form1->ToPicker()->date());
    }
  }
};

QTEST_MAIN(TForm1GridsTest)
#include "TForm1Grids_qtest.moc"
