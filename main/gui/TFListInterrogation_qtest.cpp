// The polling list window: the registry beside the list, list editing,
// the list file, the edit window and the three polling loops with a
// download that leaves a chosen outcome.
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "main/gui/TFEditDataListInterr.h"
#include "main/gui/TFListInterrogation.h"
#include "main/session/DeviceSession.h"
#include "sim/SimServer.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TestRegistry.h"

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// Builds a QString from UTF-8 bytes with an explicit length, so a string_view that is not
// null-terminated converts whole.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A program directory with a registry of three devices; 777 is on
// record with its serial zero-padded.
struct World {
  // The registry and its directories; `home` is the program directory and `dev` holds the list
  // file.
  TestRegistry reg;
  // A fixed clock starting at noon, so each poll date can be predicted: every fake download
  // advances it one minute.
  FakeClock clock{EncodeDate(2025, 3, 15) + EncodeTime(12, 0, 0)};
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  // Every host service is a recording fake, so messages the window shows end up in `dialogs.calls`
  // rather than on screen.
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  CurrentDevice current;
  TIniRecord ini;
  DeviceSession session{host, ini, fields, current, reg.home.string()};
  RegisterRequest request;
  // Stays false unless every step of the constructor succeeded; each case checks it before relying
  // on the registry.
  bool ready = false;

  // Fills the settings record with defaults, then adds the three registry rows. The `&&` chain
  // stops at the first failure and leaves `ready` false.
  World() {
    ini.SetDirectoryDefaults(reg.home.string());
    ini.SetOtherDefaults();
    ready =
        reg.ok &&
        reg.Add({"1", "12345", "Ворн-2", "Горгаз", "Котельная 1", "10:00  01-02-2020", "MPrgV5.1",
                 "13-05-2008", "8-800-1"}) &&
        reg.Add({"2", "0000777", "Ворн-2", "Водоканал", "Насосная", "", "", "", "5"}) &&
        reg.Add({"3", "4321", "Ворн-2Т", "ТЭЦ", "Тепловой узел", "07:00  09-01-2021", "", "", ""});
  }
  // The file the window reads on opening and writes on "Применить" or "ОК".
  fs::path ListFile() const { return reg.dev / "ListInterrogation.list"; }
  // Reads the file as raw bytes, so a comparison can show that a cancelled session left it byte
  // for byte unchanged.
  std::string FileBytes() const {
    std::ifstream in(ListFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// A cell with no item reads as an empty string, so an absent item and an empty cell compare the
// same.
QString Cell(const QTableWidget* g, int r, int c) {
  const QTableWidgetItem* item = g->item(r, c);
  return item ? item->text() : QString();
}

QStringList Column(const QTableWidget* g, int c) {
  QStringList out;
  for (int r = 0; r < g->rowCount(); ++r) out << Cell(g, r, c);
  return out;
}

// Expects every column of `g` to have a header item.
QStringList Header(const QTableWidget* g) {
  QStringList out;
  for (int c = 0; c < g->columnCount(); ++c) out << g->horizontalHeaderItem(c)->text();
  return out;
}

QStringList Statuses(const TFListInterrogation& f) {
  return Column(f.Grid(), TFListInterrogation::ColStatus);
}

// The user clicks row n (1-based) of the polling grid.
void ClickRow(TFListInterrogation& f, int n) {
  QTableWidget* g = f.Grid();
  g->scrollToItem(g->item(n - 1, 0));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                    g->visualItemRect(g->item(n - 1, TFListInterrogation::ColObject)).center());
}

// A window on the world, loaded and shown as on opening.
struct Window {
  // Opened the way the window is opened for real: FormShow loads the registry and the list, then
  // the window is shown non-modally so each case can drive it directly.
  TFListInterrogation f;
  explicit Window(World& w) : f(w.session, w.request) {
    f.FormShow();
    f.show();
  }
};

// Each triple is serial, object name, phone or address. Add's result is ignored, so a refused
// entry is dropped without a word.
void AddEntries(PollingList& list, const std::vector<std::array<std::string, 3>>& entries) {
  for (const auto& e : entries) list.Add(e[0], e[1], e[2]);
}

// A download that leaves the outcome scripted for the number or address
// it is given, and reports the device found there.
struct FakeDownload {
  struct Outcome {
    AbortCode code = AbortCode::None;
    std::string serial;  // the device the settings read found
  };
  World& w;
  std::map<std::string, Outcome> byTarget;
  std::vector<std::string> targets;  // what each poll was pointed at
  std::function<void()> during;      // runs inside the download

  explicit FakeDownload(World& world) : w(world) {}
  // Shows where the window pointed the poll. Over RS-485 that is the address in the link fields.
  // Otherwise it is the number put into the request when `usePhone` is set, and "(stored)" when no
  // number was put there.
  std::string Target(int linkType) const {
    if (linkType == 3) return std::to_string(w.fields.DeviceAddress);
    return w.request.usePhone ? w.request.phone : std::string("(stored)");
  }
  // The closure captures `this`, so the FakeDownload must outlive every poll that calls the
  // window's `Download`.
  std::function<DownloadOutcome()> For(int linkType) {
    return [this, linkType] {
      // Clears any earlier code so that a code seen after the call comes from this poll alone.
      w.host.AbortCode = AbortCode::None;  // as the download does first
      const std::string t = Target(linkType);
      targets.push_back(t);
      // One minute per poll. A run from noon stamps its first polled entry 12:01:00 and its second
      // 12:02:00.
      w.clock.Advance(60000);
      // Lets a case look at the window mid-download or press "Стоп" while a device is being read.
      if (during) during();
      auto it = byTarget.find(t);
      // A target with no script succeeds with an empty serial.
      const Outcome o = it == byTarget.end() ? Outcome{} : it->second;
      // Only a scripted failure overwrites the code. A Stop pressed inside `during` sets
      // `Stopped`, and that code survives into the outcome.
      if (o.code != AbortCode::None) w.host.AbortCode = o.code;
      // The current device's serial is set only on success, as a real settings read would set it.
      if (o.code == AbortCode::None) w.current.serial = o.serial;
      DownloadOutcome out;
      out.abort = w.host.AbortCode;
      if (o.code == AbortCode::None) out.serial = o.serial;
      return out;
    };
  }
};

// Each change of a status cell with the status line at that moment.
struct StatusTrace {
  QStringList events;
  explicit StatusTrace(TFListInterrogation& f) {
    // Uses the grid as the context object, so the connection ends when the grid is destroyed.
    QObject::connect(f.Grid()->model(), &QAbstractItemModel::dataChanged, f.Grid(),
                     [this, &f](const QModelIndex& from, const QModelIndex& to) {
                       for (int r = from.row(); r <= to.row(); ++r) {
                         // Skips changes whose column range does not include the status column, so
                         // edits to other cells leave no event.
                         if (from.column() > TFListInterrogation::ColStatus ||
                             to.column() < TFListInterrogation::ColStatus) {
                           continue;
                         }
                         events << QString("%1 %2 | %3")
                                       .arg(r + 1)
                                       .arg(Cell(f.Grid(), r, TFListInterrogation::ColStatus))
                                       .arg(f.StatusLine()->text());
                       }
                     });
  }
};

}  // namespace

class TFListInterrogationTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithRegistryAndList() {
    World w;
    QVERIFY(w.ready);
    // Builds the list on disk before the window opens, so FormShow must read it from the file.
    PollingList stored;
    AddEntries(stored, {{"12345", "Котельная 1", "8-800-1"}, {"0000", "Склад", "8-495-7"}});
    // Turns entry 2's polling off, so its flag reads "Выкл".
    stored.Edit(2, "Склад", "8-495-7", false);
    stored.SetLastPollDate(1, "14.03.2025 09:30:00");
    QVERIFY(stored.Save(w.ListFile()).ok());

    Window win(w);
    TFListInterrogation& f = win.f;
    QCOMPARE(f.windowTitle(), QString("Список опрашиваемых приборов"));
    QCOMPARE(Header(f.RegistryGrid()),
             QStringList({"№", "Зав. №", "Идентификация", "Объект", "Телефон (адрес)",
                          "Начало архивации", "Версия ПО", "Дата"}));
    QCOMPARE(Column(f.RegistryGrid(), TFListInterrogation::RegSerial),
             QStringList({"12345", "0000777", "4321"}));
    QCOMPARE(Column(f.RegistryGrid(), TFListInterrogation::RegUs),
             QStringList({"Котельная 1", "Насосная", "Тепловой узел"}));
    QCOMPARE(Cell(f.RegistryGrid(), 0, TFListInterrogation::RegTelefon), QString("8-800-1"));
    QCOMPARE(Cell(f.RegistryGrid(), 0, TFListInterrogation::RegStart),
             QString("10:00  01-02-2020"));
    QCOMPARE(Cell(f.RegistryGrid(), 0, TFListInterrogation::RegPo), QString("MPrgV5.1"));

    QTableWidget* g = f.Grid();
    QCOMPARE(Header(g), QStringList({"№", "Зав. №", "Состояние", "Объект", "Телефон (адрес)",
                                     "Опрос", "Дата опроса", "Линия"}));
    QCOMPARE(g->rowCount(), 2);
    const QStringList row1 = {
        "1", "12345", "", "Котельная 1", "8-800-1", "Вкл", "14.03.2025 09:30:00", ""};
    // Statuses start empty and the Line column stays empty until a run over several lines fills
    // it.
    const QStringList row2 = {"2", "0000", "", "Склад", "8-495-7", "Выкл", "", ""};
    for (int c = 0; c < TFListInterrogation::kColumns; ++c) {
      QCOMPARE(Cell(g, 0, c), row1[c]);
      QCOMPARE(Cell(g, 1, c), row2[c]);
    }
    // Designed widths at least; captions, values and every status shown whole.
    const int designed[] = {20, 40, 60, 120, 120, 60, 100, 60};
    const QFontMetrics fm = g->fontMetrics();
    for (int c = 0; c < TFListInterrogation::kColumns; ++c) {
      QVERIFY(g->columnWidth(c) >= designed[c]);
      QVERIFY2(g->columnWidth(c) >= g->horizontalHeader()->sectionSizeHint(c),
               qPrintable(Header(g)[c]));
      for (int r = 0; r < g->rowCount(); ++r) {
        // Strictly wider than the text, so no value is shown cut off.
        QVERIFY2(g->columnWidth(c) > fm.horizontalAdvance(Cell(g, r, c)),
                 qPrintable(Cell(g, r, c)));
      }
    }
    // The status column must be wide enough for its longest status before any status is shown.
    QVERIFY(g->columnWidth(TFListInterrogation::ColStatus) > fm.horizontalAdvance("Опрос прерван"));
    QVERIFY(g->rowHeight(0) >= 20);
    QCOMPARE(f.StatusLine()->text(), QString());
    QCOMPARE(f.Selected(), 0);
    QVERIFY(w.dialogs.calls.empty());
    // The hints of the tool buttons.
    QCOMPARE(f.AddFromRegistryButton()->toolTip(), QString("Добавить в список"));
    QCOMPARE(f.MoveUpButton()->toolTip(), QString("Переместить вверх"));
    QCOMPARE(f.MoveDownButton()->toolTip(), QString("Переместить вниз"));
    QCOMPARE(f.AddButton()->toolTip(), QString("Добавить"));
    QCOMPARE(f.DeleteButton()->toolTip(), QString("Удалить"));
    // VORN_SHOTS names a folder for a picture of the window to look at.
    if (const QString shots = qEnvironmentVariable("VORN_SHOTS"); !shots.isEmpty()) {
      f.resize(1280, 800);
      QVERIFY(f.grab().save(shots + "/polling-list.png"));
    }
  }

  void commandsAreNeverCut() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    QList<QWidget*> commands = {f.OkButton(),   f.CancelButton(),      f.ApplyButton(),
                                f.EditButton(), f.ClearStatusButton(), f.StopButton()};
    for (PollMode m : {PollMode::FromStart, PollMode::FromSelected, PollMode::SelectedOnly}) {
      commands << f.PollButton(m);
    }
    // A small screen puts the polling commands on a line of their own.
    for (int width : {800, 1400, 800}) {
      f.resize(width, 600);
      QApplication::processEvents();
      QCOMPARE(f.width(), width);
      for (int i = 0; i < commands.size(); ++i) {
        QWidget* b = commands[i];
        // A command narrower than its size hint would show a cut-off caption.
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
        QVERIFY(f.rect().contains(b->geometry()));
        // Each command is compared with every earlier one, so no two overlap.
        for (int j = 0; j < i; ++j) QVERIFY(!b->geometry().intersects(commands[j]->geometry()));
      }
    }
  }

  void openingFailures() {
    struct Case {
      const char* name;
      std::function<void(World&)> spoil;
      QString message;  // "" none
      int registryRows;
    };
    const Case cases[] = {
        {"registry missing", [](World& w) { fs::remove(w.reg.File()); }, "", 0},
        {"registry unreadable",
         [](World& w) {
           std::ofstream(w.reg.File(), std::ios::binary | std::ios::trunc) << "not a table";
         },
         "Невозможно открыть список приборов", 0},
        {"list unreadable", [](World& w) { fs::create_directory(w.ListFile()); },
         "Ошибка22: Ошибка открытия данных списка приборов", 3},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      c.spoil(w);
      Window win(w);
      QCOMPARE(win.f.RegistryGrid()->rowCount(), c.registryRows);
      QCOMPARE(win.f.Grid()->rowCount(), 0);
      if (c.message.isEmpty()) {
        QVERIFY2(w.dialogs.calls.empty(), c.name);
      } else {
        QCOMPARE(Q(w.dialogs.Last().text), c.message);
      }
      // Nothing to add from a registry that is not open.
      win.f.AddFromRegistryButton()->click();
      QCOMPARE(win.f.List().Count(), c.registryRows > 0 ? 1 : 0);
    }
  }

  void emptyFirstEntryIsAnEmptyList() {
    World w;
    QVERIFY(w.ready);
    PollingList stored;
    AddEntries(stored, {{"1", "A", "1"}, {"2", "B", "2"}});
    std::string bytes = stored.Encode();
    // Zeroes the first byte of the encoding. Per the comment, this empties the first serial while
    // entry 2 stays intact.
    bytes[0] = 0;  // first serial empty
    // The encoded length matches the size of the saved file checked in `saveCancelAndOk`, so this
    // byte string is what goes to disk.
    QCOMPARE(bytes.size(), size_t{42075});
    std::ofstream(w.ListFile(), std::ios::binary) << bytes;
    Window win(w);
    // An empty first entry makes the whole list read as empty, even though entry 2 still has data.
    QCOMPARE(win.f.Grid()->rowCount(), 0);
    QCOMPARE(win.f.List().Count(), 0);
  }

  void addFromTheRegistry() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    // Rows are added in the order 1, 0, 2, so the list follows the order of the clicks, not the
    // registry's order.
    for (int row : {1, 0, 2}) {
      f.RegistryGrid()->setCurrentCell(row, TFListInterrogation::RegSerial);
      f.AddFromRegistryButton()->click();
    }
    QTableWidget* g = f.Grid();
    // The zero-padded row is listed under the device's one serial.
    QCOMPARE(Column(g, TFListInterrogation::ColSerial), QStringList({"777", "12345", "4321"}));
    QCOMPARE(Column(g, TFListInterrogation::ColObject),
             QStringList({"Насосная", "Котельная 1", "Тепловой узел"}));
    QCOMPARE(Column(g, TFListInterrogation::ColPhone), QStringList({"5", "8-800-1", ""}));
    QCOMPARE(Column(g, TFListInterrogation::ColFlag), QStringList({"Вкл", "Вкл", "Вкл"}));
    QCOMPARE(Column(g, TFListInterrogation::ColNumber), QStringList({"1", "2", "3"}));
    QVERIFY(w.dialogs.calls.empty());
    // Nothing is written until "Применить".
    QVERIFY(!fs::exists(w.ListFile()));
  }

  void addByHandAsksTwoQuestions() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    // The input boxes as the user sees them: answered, then cancelled.
    struct Box {
      QString caption, label, proposed;
    };
    QList<Box> boxes;
    QStringList replies = {"8 (495) 777-00-00", "Склад №2"};
    bool answer = true;
    // The input boxes are modal and block inside the click. A timer firing every 5 ms acts as the
    // user on whichever box is open.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!box) return;
      // Records the box as it was shown, before the reply replaces its proposal.
      boxes << Box{box->windowTitle(), box->labelText(), box->textValue()};
      if (answer) {
        // The replies are taken in order: the phone for the first box, then the object name.
        box->setTextValue(replies.takeFirst());
        box->accept();
      } else {
        box->setTextValue("typed, then cancelled");
        box->reject();
      }
    });
    user.start(5);
    f.AddButton()->click();
    // The second "Добавить" cancels both of its boxes.
    answer = false;
    f.AddButton()->click();
    user.stop();

    // Two boxes for each of the two clicks.
    QCOMPARE(boxes.size(), 4);
    for (const Box& b : boxes) QCOMPARE(b.caption, QString("Test program"));
    QCOMPARE(boxes[0].label, QString("Пожалуйста, укажите телефон для опроса"));
    // The proposed number is eleven digits, the same form as kSamplePhone.
    QVERIFY2(QRegularExpression("^\\d{11}$").match(boxes[0].proposed).hasMatch(),
             qPrintable(boxes[0].proposed));
    QCOMPARE(boxes[1].label, QString("Пожалуйста, укажите Название объекта"));
    QCOMPARE(boxes[1].proposed, QString("Объект"));
    // An input box gives its proposal back when cancelled.
    const PollingEntry& typed = f.List().Entry(1);
    QCOMPARE(typed.SerialNo, std::string("0000"));
    QCOMPARE(typed.PhoneOrAddress, std::string("8 (495) 777-00-00"));
    QCOMPARE(typed.ObjectName, std::string("Склад №2"));
    QCOMPARE(typed.PollFlag, std::string("Вкл"));
    const PollingEntry& cancelled = f.List().Entry(2);
    // A cancelled box gives back its proposal, so the cancelled entry still gets the proposed
    // number and "Объект".
    QCOMPARE(Q(cancelled.PhoneOrAddress), boxes[0].proposed);
    QCOMPARE(cancelled.ObjectName, std::string("Объект"));
    QCOMPARE(Column(f.Grid(), TFListInterrogation::ColSerial), QStringList({"0000", "0000"}));
  }

  // The window applies the list's rules: what cannot be stored as typed is
  // refused with the reason and nothing goes in.
  void addByHandRefusesWhatCannotBeStored() {
    struct Case {
      std::string phone, object, reason;
    } cases[] = {
        {"8495\t1", "Склад", "управляющий символ"},
        {"84951", "Склад\nНомер 2", "управляющий символ"},
        {"84951", "Склад ✓", "Windows-1251"},
        {"84951", "Котельная на улице Речной", "длиннее 20 символов"},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      Window win(w);
      TFListInterrogation& f = win.f;
      // Replaces the input boxes: a prompt that mentions "телефон" gets the phone, and every other
      // prompt gets the object name.
      f.AskText = [&c](const std::string&, const std::string& label, const std::string&) {
        return label.find("телефон") != std::string::npos ? c.phone : c.object;
      };
      f.AddButton()->click();
      QCOMPARE(f.List().Count(), 0);
      QCOMPARE(f.Grid()->rowCount(), 0);
      const std::string shown = w.dialogs.Last().text;
      // `rfind(prefix, 0) == 0` is true only when the message starts with the prefix.
      QVERIFY2(shown.rfind("Невозможно Добавить прибор: ", 0) == 0, shown.c_str());
      QVERIFY2(shown.find(c.reason) != std::string::npos, shown.c_str());
    }
  }

  void aFullListTakesNoMore() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    for (int i = 1; i <= PollingList::kCapacity; ++i) {
      // Fills every slot directly through the list, without the input boxes.
      QVERIFY(f.List().Add(std::to_string(i), "", "").ok());
    }
    // Answers every box with its proposal, so only the full list can be the reason for a refusal.
    f.AskText = [](const std::string&, const std::string&, const std::string& p) { return p; };
    f.AddButton()->click();
    f.AddFromRegistryButton()->click();
    QCOMPARE(f.List().Count(), PollingList::kCapacity);
    // Both ways of adding refuse with the same message, one message for each attempt.
    QCOMPARE(w.dialogs.Texts(), std::vector<std::string>(2, "Невозможно Добавить прибор"));
    QCOMPARE(f.Grid()->rowCount(), PollingList::kCapacity);
    // Deleting the last entry of a full list empties the last slot.
    f.Grid()->selectRow(PollingList::kCapacity - 1);
    QCOMPARE(f.Selected(), PollingList::kCapacity);
    f.DeleteButton()->click();
    QCOMPARE(f.List().Count(), PollingList::kCapacity - 1);
    QVERIFY(f.List().Entry(PollingList::kCapacity).Empty());
    QCOMPARE(f.Grid()->rowCount(), PollingList::kCapacity - 1);
  }

  void withoutASelectedRowNothingChanges() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    AddEntries(f.List(), {{"1", "A", "1"}, {"2", "B", "2"}});
    const std::string before = f.List().Encode();
    bool editShown = false;
    // If the edit window opened anyway, this closes it, so a wrong modal cannot hang the run while
    // it is recorded.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (f.EditWindow()->isVisible()) {
        editShown = true;
        f.EditWindow()->reject();
      }
    });
    guard.start(5);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             f.MoveUpButton(), f.MoveDownButton(), f.DeleteButton(), f.EditButton()}) {
      b->click();
    }
    guard.stop();
    QVERIFY(!editShown);
    // The list is compared in encoded form, so any change to any field of any entry would show.
    QVERIFY(f.List().Encode() == before);
    QVERIFY(w.dialogs.calls.empty());
  }

  void moveAndDeleteKeepStatusesWithTheRows() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    AddEntries(f.List(), {{"1", "A", "p1"}, {"2", "B", "p2"}, {"3", "C", "p3"}});
    // Entry 3 is switched off, so a run marks it "Пропущен" and does not poll it.
    f.List().Edit(3, "C", "p3", false);
    f.Rebuild();
    FakeDownload download(w);
    f.Download = download.For(2);
    f.ConnectionType = [] { return 2; };
    f.PollButton(PollMode::FromStart)->click();
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Опрошен", "Пропущен"}));

    struct Step {
      QAbstractButton* button;
      int select;  // row clicked first; 0 keeps the selection
      QString serials;
      QStringList statuses;
      int selectedAfter;
    };
    // Worked trace of the steps. With row 2 selected, "up" swaps entries 1 and 2, giving 2 1 3,
    // and clears both swapped rows. The selection stays at row 2, now holding serial "1". "Down"
    // from row 2 then gives 2 3 1, and "up" gives 3 2 1.
    const Step steps[] = {
        // The first row cannot go up, the last cannot go down.
        {f.MoveUpButton(), 1, "1 2 3", {"Опрошен", "Опрошен", "Пропущен"}, 1},
        {f.MoveDownButton(), 3, "1 2 3", {"Опрошен", "Опрошен", "Пропущен"}, 3},
        // Both rows of a move lose their status; the selection keeps its number.
        {f.MoveUpButton(), 2, "2 1 3", {"", "", "Пропущен"}, 2},
        {f.MoveDownButton(), 0, "2 3 1", {"", "", ""}, 2},
        {f.MoveUpButton(), 0, "3 2 1", {"", "", ""}, 2},
    };
    for (const Step& s : steps) {
      if (s.select) ClickRow(f, s.select);
      s.button->click();
      QStringList serials = Column(f.Grid(), TFListInterrogation::ColSerial);
      QCOMPARE(serials.join(' '), s.serials);
      QCOMPARE(Statuses(f), s.statuses);
      QCOMPARE(f.Selected(), s.selectedAfter);
      // The grid's highlighted row and `Selected()` must agree after each move.
      QCOMPARE(f.Grid()->selectedItems().first()->row(), s.selectedAfter - 1);
    }
    // A new run marks rows again. A status belongs to its row: deleting
    // entry 1 moves entry 2 into a row that keeps its status.
    f.PollButton(PollMode::FromStart)->click();
    QCOMPARE(Statuses(f), QStringList({"Пропущен", "Опрошен", "Опрошен"}));
    ClickRow(f, 1);
    // Deleting row 1 moves entry "2" into it, but row 1 keeps its "Пропущен" status.
    f.DeleteButton()->click();
    QCOMPARE(Column(f.Grid(), TFListInterrogation::ColSerial), QStringList({"2", "1"}));
    QCOMPARE(Statuses(f), QStringList({"Пропущен", "Опрошен"}));
    QCOMPARE(Column(f.Grid(), TFListInterrogation::ColNumber), QStringList({"1", "2"}));
    // The third row went with the deletion; a device added there is new.
    f.AskText = [](const std::string&, const std::string&, const std::string& p) { return p; };
    // A hand-added entry with the proposals gets kSamplePhone, which the next run dials.
    f.AddButton()->click();
    QCOMPARE(Statuses(f), QStringList({"Пропущен", "Опрошен", ""}));
    f.PollButton(PollMode::FromStart)->click();
    QCOMPARE(download.targets.back(), std::string(TFListInterrogation::kSamplePhone));
    f.ClearStatusButton()->click();
    QCOMPARE(Statuses(f), QStringList({"", "", ""}));
    QVERIFY(w.dialogs.calls.empty());
  }

  void editThroughTheEditWindow() {
    struct Case {
      bool apply;
      std::string object, phone, flag;  // the entry afterwards
    };
    const Case cases[] = {
        // The site is cut to the 20 characters the list keeps.
        {true, "Котельная_Речная_123", "8-800-9", "Вкл"},
        {false, "Склад", "8-495-7", "Выкл"},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      Window win(w);
      TFListInterrogation& f = win.f;
      AddEntries(f.List(), {{"1", "A", "1"}, {"0000", "Склад", "8-495-7"}});
      f.List().Edit(2, "Склад", "8-495-7", false);
      f.Rebuild();
      ClickRow(f, 2);
      QString caption, serial, object, phone;
      bool offChosen = false;
      // A zero-delay shot runs once the edit window's modal loop has started, so it acts inside
      // the window opened by the click below.
      QTimer::singleShot(0, f.EditWindow(), [&] {
        TFEditDataListInterr* e = f.EditWindow();
        caption = e->windowTitle();
        serial = e->SerialLabel()->text();
        object = e->ObjectEdit()->text();
        phone = e->PhoneEdit()->text();
        // The entry was switched off, so the window must open with "Off" checked and "On" clear.
        offChosen = e->OffButton()->isChecked() && !e->OnButton()->isChecked();
        e->PhoneEdit()->setText("8-800-9");
        e->ObjectEdit()->setText("Котельная_Речная_12345");
        // Switches the entry on; only an applied edit keeps the change.
        e->OnButton()->click();
        (c.apply ? e->ApplyButton() : e->CancelButton())->click();
      });
      f.EditButton()->click();
      QCOMPARE(caption, QString("Изменение данных выбранного объекта опроса"));
      QCOMPARE(serial, QString("0000"));
      QCOMPARE(object, QString("Склад"));
      QCOMPARE(phone, QString("8-495-7"));
      QVERIFY(offChosen);
      const PollingEntry& e = f.List().Entry(2);
      QCOMPARE(e.ObjectName, c.object);
      QCOMPARE(e.PhoneOrAddress, c.phone);
      QCOMPARE(e.PollFlag, c.flag);
      QCOMPARE(e.SerialNo, std::string("0000"));
      QCOMPARE(Cell(f.Grid(), 1, TFListInterrogation::ColObject), Q(c.object));
      QCOMPARE(Cell(f.Grid(), 1, TFListInterrogation::ColFlag), Q(c.flag));
      // The other entry is untouched.
      QCOMPARE(f.List().Entry(1).ObjectName, std::string("A"));
    }
  }

  void saveCancelAndOk() {
    World w;
    QVERIFY(w.ready);
    // Built without FormShow: Execute does the loading each time the window opens.
    TFListInterrogation f(w.session, w.request);
    // "Применить" writes the whole list file.
    QTimer::singleShot(0, &f, [&] {
      AddEntries(f.List(), {{"12345", "Котельная 1", "8-800-1"}, {"0000", "Объект", "5"}});
      f.List().SetLastPollDate(1, "15.03.2025 12:01:00");
      f.ApplyButton()->click();
      f.CancelButton()->click();
    });
    QCOMPARE(f.Execute(), int(QDialog::Rejected));
    QVERIFY(f.isMaximized());
    const std::string saved = w.FileBytes();
    // The whole fixed-size file is written, however few entries the list holds.
    QCOMPARE(saved.size(), size_t{42075});
    PollingList read;
    QVERIFY(read.Load(w.ListFile()).ok());
    QCOMPARE(read.Count(), 2);
    QCOMPARE(read.Entry(1).LastPollDate, std::string("15.03.2025 12:01:00"));
    QCOMPARE(read.Entry(2).ObjectName, std::string("Объект"));

    // "Отмена" writes nothing, and the next opening reads the file again.
    int countOnSecondOpening = -1;
    QTimer::singleShot(0, &f, [&] {
      // Taken on opening: 2 shows the list was read again from the file and not kept from the
      // session before.
      countOnSecondOpening = f.List().Count();
      f.List().Add("999", "Лишний", "1");
      ClickRow(f, 1);
      f.DeleteButton()->click();
      f.CancelButton()->click();
    });
    QCOMPARE(f.Execute(), int(QDialog::Rejected));
    QCOMPARE(countOnSecondOpening, 2);
    // "Отмена" after adding and deleting leaves the file byte for byte as it was.
    QVERIFY(w.FileBytes() == saved);
    int countOnOpening = -1;
    QTimer::singleShot(0, &f, [&] {
      countOnOpening = f.List().Count();
      f.List().Add("999", "Лишний", "1");
      // "ОК" writes the list, then closes the window with Accepted.
      f.OkButton()->click();
    });
    // "ОК" writes, then closes.
    QCOMPARE(f.Execute(), int(QDialog::Accepted));
    QCOMPARE(countOnOpening, 2);
    QVERIFY(read.Load(w.ListFile()).ok());
    QCOMPARE(read.Count(), 3);
    QCOMPARE(read.Entry(3).SerialNo, std::string("999"));
    QVERIFY(w.dialogs.calls.empty());
  }

  void aListThatCannotBeWritten() {
    World w;
    QVERIFY(w.ready);
    // A directory with a file inside stands where the list file should be, so the write fails and
    // the directory survives.
    fs::create_directories(w.ListFile() / "inside");
    TFListInterrogation f(w.session, w.request);
    f.show();
    f.List().Add("1", "A", "1");
    f.ApplyButton()->click();
    // The message names the file's full path and says why the write failed.
    QCOMPARE(Q(w.dialogs.Last().text),
             QString("Ошибка23: Ошибка записи списка опрашиваемых приборов в файл ") +
                 Q(w.ListFile().string()) + QString(": это каталог, а не файл"));
    QVERIFY(fs::is_directory(w.ListFile()));
  }

  void fromStartTwice() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    AddEntries(f.List(), {{"111", "A", "8-800-1"},
                          {"222", "B", "8-800-2"},
                          {"0000", "C", "8-800-3"},
                          {"444", "D", "8-800-4"}});
    // Entry 2 is switched off.
    f.List().Edit(2, "B", "8-800-2", false);
    f.Rebuild();
    FakeDownload download(w);
    // Entry 3 was added by hand with serial "0000", but the device that answers at its number is
    // "333". Entry 4's modem fails.
    download.byTarget = {{"8-800-1", {AbortCode::None, "111"}},
                         {"8-800-3", {AbortCode::None, "333"}},
                         {"8-800-4", {AbortCode::ModemFailed, ""}}};
    bool lockedWhileRunning = false;
    // Checks the window's state in the middle of a poll: the editing and start commands are off,
    // Stop is on, and batch polling is flagged.
    download.during = [&] {
      lockedWhileRunning = !f.OkButton()->isEnabled() && !f.DeleteButton()->isEnabled() &&
                           !f.PollButton(PollMode::FromStart)->isEnabled() &&
                           f.StopButton()->isEnabled() && w.fields.BatchPolling;
    };
    f.Download = download.For(2);
    f.ConnectionType = [] { return 2; };
    StatusTrace trace(f);
    f.PollButton(PollMode::FromStart)->click();

    // Entry 2 is switched off, so it is never dialled.
    QCOMPARE(download.targets, std::vector<std::string>({"8-800-1", "8-800-3", "8-800-4"}));
    QVERIFY(lockedWhileRunning);
    QVERIFY(!w.fields.BatchPolling);
    QVERIFY(f.OkButton()->isEnabled());
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Пропущен", "Опрошен", "Не опрошен"}));
    // The hand-added entry takes the serial of the device found at its number.
    QCOMPARE(Column(f.Grid(), TFListInterrogation::ColSerial),
             QStringList({"111", "222", "333", "444"}));
    // Entry 1 is stamped 12:01 and entry 3 12:02. Entry 4 failed at 12:03 and gets no date.
    QCOMPARE(Column(f.Grid(), TFListInterrogation::ColDate),
             QStringList({"15.03.2025 12:01:00", "", "15.03.2025 12:02:00", ""}));
    QCOMPARE(f.List().Entry(3).LastPollDate, std::string("15.03.2025 12:02:00"));
    QCOMPARE(f.StatusLine()->text(), QString("Опрос окончен"));
    // Each polled row shows "Опрос" and then its result. The status line moves on only after the
    // row is marked, so each event shows the previous message.
    QCOMPARE(trace.events,
             QStringList({"1 Опрос | ", "1 Опрошен | Ведется опрос прибора:111",
                          "2 Пропущен | Ведется опрос прибора:111",
                          "3 Опрос | Ведется опрос прибора:111",
                          "3 Опрошен | Внимение по адресу 8-800-3 находится прибор:333 ,а не 0000",
                          "4 Опрос | Внимение по адресу 8-800-3 находится прибор:333 ,а не 0000",
                          "4 Не опрошен | Прибор 444 не опрошен"}));

    // The second run polls only what is not "Опрошен" yet.
    download.targets.clear();
    // The second run dials only entry 4, at 12:04, because rows already "Опрошен" are passed over.
    download.byTarget["8-800-4"] = {AbortCode::None, "444"};
    f.PollButton(PollMode::FromStart)->click();
    QCOMPARE(download.targets, std::vector<std::string>({"8-800-4"}));
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Пропущен", "Опрошен", "Опрошен"}));
    QCOMPARE(Cell(f.Grid(), 3, TFListInterrogation::ColDate), QString("15.03.2025 12:04:00"));
    QCOMPARE(Cell(f.Grid(), 0, TFListInterrogation::ColDate), QString("15.03.2025 12:01:00"));
    QVERIFY(w.dialogs.calls.empty());

    // Statuses stay with the window across closing and opening; never stored.
    f.ApplyButton()->click();
    f.CancelButton()->click();
    f.FormShow();
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Пропущен", "Опрошен", "Опрошен"}));
    QCOMPARE(f.StatusLine()->text(), QString());
    QCOMPARE(Cell(f.Grid(), 2, TFListInterrogation::ColSerial), QString("333"));
  }

  void selectedAndFromSelected() {
    struct Case {
      PollMode mode;
      int click;  // 0: no row selected
      std::vector<std::string> polled;
      QStringList statuses;
    };
    // Row 3 is off, so every run marks it "Пропущен".
    const QString no = "Не опрошен", off = "Пропущен", yes = "Опрошен";
    const Case cases[] = {
        // Only that entry, even when it is "Опрошен" already.
        {PollMode::SelectedOnly, 4, {"p4"}, {no, no, off, yes}},
        // An entry switched off is never polled, not even on its own.
        {PollMode::SelectedOnly, 3, {}, {no, no, off, yes}},
        {PollMode::SelectedOnly, 0, {"p1"}, {yes, no, off, yes}},
        // From the selected entry to the end, past "Опрошен" rows.
        {PollMode::FromSelected, 2, {"p2"}, {no, yes, off, yes}},
        {PollMode::FromSelected, 0, {"p1", "p2"}, {yes, yes, off, yes}},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      Window win(w);
      TFListInterrogation& f = win.f;
      AddEntries(f.List(),
                 {{"1", "A", "p1"}, {"2", "B", "p2"}, {"3", "C", "p3"}, {"4", "D", "p4"}});
      f.List().Edit(3, "C", "p3", false);
      f.Rebuild();
      FakeDownload download(w);
      f.Download = download.For(2);
      f.ConnectionType = [] { return 2; };
      // A first run reaches only the last device.
      for (const char* p : {"p1", "p2", "p3"}) download.byTarget[p] = {AbortCode::ModemFailed, ""};
      download.byTarget["p4"] = {AbortCode::None, "4"};
      f.PollButton(PollMode::FromStart)->click();
      QCOMPARE(Statuses(f), QStringList({no, no, off, yes}));
      download.byTarget.clear();
      download.targets.clear();
      // With no row clicked, `Selected()` stays 0, and both modes start from entry 1.
      if (c.click) ClickRow(f, c.click);
      QCOMPARE(f.Selected(), c.click);
      f.PollButton(c.mode)->click();
      QCOMPARE(download.targets, c.polled);
      QCOMPARE(Statuses(f), c.statuses);
    }
  }

  void stopEndsTheLoopAfterTheCurrentEntry() {
    World w;
    QVERIFY(w.ready);
    Window win(w);
    TFListInterrogation& f = win.f;
    AddEntries(f.List(), {{"1", "A", "p1"}, {"2", "B", "p2"}, {"3", "C", "p3"}});
    // Entry 2 has an older date that a stopped poll must not replace.
    f.List().SetLastPollDate(2, "01.03.2025 08:00:00");
    f.Rebuild();
    FakeDownload download(w);
    download.byTarget = {{"p1", {AbortCode::None, "1"}}, {"p2", {AbortCode::None, "2"}}};
    download.during = [&] {
      // The user stops while the second device is being read.
      if (download.targets.size() == 2) f.StopButton()->click();
    };
    f.Download = download.For(2);
    f.ConnectionType = [] { return 2; };
    f.PollButton(PollMode::FromStart)->click();
    QCOMPARE(download.targets, std::vector<std::string>({"p1", "p2"}));
    // The interrupted entry gets "Опрос прерван", and entry 3 is never reached, so its status
    // stays empty.
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Опрос прерван", ""}));
    // A stopped poll keeps the date of the last one that went through.
    QCOMPARE(Cell(f.Grid(), 1, TFListInterrogation::ColDate), QString("01.03.2025 08:00:00"));
    QCOMPARE(f.StatusLine()->text(), QString("Опрос окончен"));
    // The Stop leaves both the user-abort flag and the `Stopped` code on the host.
    QVERIFY(w.host.UserAbort);
    QCOMPARE(w.host.AbortCode, AbortCode::Stopped);
    // The next run starts afresh and polls what is not "Опрошен".
    download.targets.clear();
    download.during = nullptr;
    f.PollButton(PollMode::FromStart)->click();
    // The new run clears the stop and polls every entry that is not "Опрошен", starting from entry
    // 2.
    QCOMPARE(download.targets, std::vector<std::string>({"p2", "p3"}));
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Опрошен", "Опрошен"}));
  }

  // The transfer window's "Прервать связь" must reach a run under this
  // modal window.
  void theTransferWindowTakesInputDuringARun() {
    // Qt sends WindowBlocked and WindowUnblocked as a modal window comes and goes. The filter
    // tracks them without consuming them.
    struct BlockWatch : QObject {
      bool blocked = false;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) blocked = true;
        if (e->type() == QEvent::WindowUnblocked) blocked = false;
        return false;
      }
    };
    // Once without and once with the transfer window lent to the list window.
    for (bool lent : {false, true}) {
      World w;
      QVERIFY(w.ready);
      QWidget transfer;
      BlockWatch watch;
      transfer.installEventFilter(&watch);
      TFListInterrogation f(w.session, w.request);
      if (lent) f.SetTransferWindow(&transfer);
      FakeDownload download(w);
      bool blockedWhileShown = false;
      download.during = [&] {
        transfer.show();
        // Lets the block or unblock event reach the transfer window before the flag is read.
        QApplication::processEvents();
        blockedWhileShown = watch.blocked;
        transfer.hide();
      };
      f.Download = download.For(2);
      f.ConnectionType = [] { return 2; };
      // Runs the poll inside Execute's modal loop, the only place where modality can block other
      // windows.
      QTimer::singleShot(0, &f, [&] {
        f.List().Add("1", "A", "p1");
        f.Rebuild();
        f.PollButton(PollMode::FromStart)->click();
        f.CancelButton()->click();
      });
      f.Execute();
      QCOMPARE(download.targets.size(), size_t{1});
      // The transfer window is blocked only when it was not lent.
      QCOMPARE(blockedWhileShown, !lent);
    }
  }

  void theLinkTypeDecidesWhatAPollUses() {
    struct Case {
      int linkType;
      std::vector<std::string> targets;
      QString message;  // "" none
    };
    const Case cases[] = {
        {1, {}, "Опрос возможен только через модемное соединение и через RS485"},
        {2, {"8-800-1", "17"}, ""},
        // Over RS-485 a usable entry address is the device's; others keep
        // the connection window's address.
        {3, {"12", "17"}, ""},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      Window win(w);
      TFListInterrogation& f = win.f;
      AddEntries(f.List(), {{"1", "A", "8-800-1"}, {"2", "B", "17"}});
      f.Rebuild();
      // The connection window's RS-485 address, used for entries whose own address is not usable.
      w.fields.DeviceAddress = 12;
      FakeDownload download(w);
      f.Download = download.For(c.linkType);
      // Captures the case by reference, which is valid because the window lives only within this
      // iteration.
      f.ConnectionType = [&] { return c.linkType; };
      f.PollButton(PollMode::FromStart)->click();
      QCOMPARE(download.targets, c.targets);
      if (c.message.isEmpty()) {
        QVERIFY(w.dialogs.calls.empty());
        QCOMPARE(Statuses(f), QStringList({"Опрошен", "Опрошен"}));
      } else {
        QCOMPARE(Q(w.dialogs.Last().text), c.message);
        QCOMPARE(Statuses(f), QStringList({"", ""}));
      }
      // Batch polling is cleared after the run, whether it ran or was refused.
      QVERIFY(!w.fields.BatchPolling);
    }
  }

  void severalLinesPollTheListTogether() {
    // Two simulated modems, each with its device, on pseudo-terminals.
    struct Line {
      sim::SimDevice device;
      sim::SimServer server;
      std::thread thread;
      std::string link;
      // The server thread starts only if the pseudo-terminal opened; the check after construction
      // catches a failure.
      Line(const std::string& serial, const fs::path& dir)
          : device(*sim::Scenario::Make(Config(serial), nullptr), sim::SimServer::MonotonicMs()),
            server(device, {}, {}, Modem()) {
        link = (dir / ("line" + serial)).string();
        std::string slave, error;
        if (server.OpenPty(link, &slave, &error)) thread = std::thread([this] { server.Run(); });
      }
      // Stops the server before joining, so the thread's loop can end and the join returns.
      ~Line() {
        server.Stop();
        if (thread.joinable()) thread.join();
      }
      static sim::ScenarioConfig Config(const std::string& serial) {
        sim::ScenarioConfig c;
        c.serial = serial;
        return c;
      }
      static sim::ModemOptions Modem() {
        sim::ModemOptions m;
        // Each simulated modem takes 1500 ms to connect, so both lines are busy at the same time.
        m.connectDelayMs = 1500;
        return m;
      }
    };
    World w;
    QVERIFY(w.ready);
    Line a("11111", w.reg.home), b("22222", w.reg.home);
    QVERIFY(a.thread.joinable() && b.thread.joinable());
    Window win(w);
    TFListInterrogation& f = win.f;
    AddEntries(
        f.List(),
        {{"0000", "Котельная", "101"}, {"0000", "Насосная", "102"}, {"0000", "Склад", "103"}});
    f.Rebuild();
    f.ConnectionType = [] { return 2; };
    bool ownDownload = false;
    // Flags any use of the window's own download: a run over several lines must use the lines' own
    // sessions instead.
    f.Download = [&] {
      ownDownload = true;
      return DownloadOutcome{};
    };
    // Separators and repeats are forgiven; each port counts once.
    f.LinesEdit()->setText(QString::fromStdString(a.link + ", " + b.link + ";" + a.link));
    QCOMPARE(f.PollLines(), (std::vector<std::string>{a.link, b.link}));

    f.PollButton(PollMode::FromStart)->click();
    QVERIFY(!ownDownload);  // the lines' own sessions downloaded
    QCOMPARE(Statuses(f), QStringList({"Опрошен", "Опрошен", "Опрошен"}));
    const QStringList lines = Column(f.Grid(), TFListInterrogation::ColLine);
    // Both lines served entries; which entry went to which line is not fixed.
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()), QSet<QString>({Q(a.link), Q(b.link)}));
    for (int n = 1; n <= 3; ++n) QCOMPARE(Q(f.LineOf(n)), lines[n - 1]);
    // The list learnt the serials and was saved with them.
    PollingList saved;
    // The run saved the learnt serials to the file itself, without Apply.
    QVERIFY(saved.Load(w.ListFile()).ok());
    for (int n = 1; n <= 3; ++n) {
      QVERIFY(saved.Entry(n).SerialNo == "11111" || saved.Entry(n).SerialNo == "22222");
    }
    // The lines field is enabled again once the run ends.
    QVERIFY(f.LinesEdit()->isEnabled());
    if (const char* dir = std::getenv("VORN_GRAB_DIR")) {
      f.resize(1280, 800);
      QCoreApplication::processEvents();
      f.grab().save(QString(dir) + "/polling-lines.png");
    }
  }
};

// Creates the QApplication and runs every private slot of the class as one case.
QTEST_MAIN(TFListInterrogationTest)
#include "TFListInterrogation_qtest.moc"
