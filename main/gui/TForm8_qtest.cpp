/*
 * Drives TForm8 with Qt Test against a temporary registry of three devices built by World. Each
 * slot builds a fresh World and form, acts on the widgets or calls the handlers directly, then
 * checks the grid, the registry read back through Registry(), the settings record, CurrentDevice
 * and the spied signals. Modal cases schedule their clicks with zero-delay single-shot timers
 * before Execute: exec() blocks, and the timer fires inside its event loop. RecordingDialogs
 * collects messages, so their texts can be asserted without any box appearing.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "main/gui/TForm8.h"
#include "main/session/DeviceSession.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TestRegistry.h"

using namespace vorn;

namespace {

// A program with a registry of three devices; 777 has no saved settings.
struct World {
  TestRegistry reg;
  FakeClock clock{EncodeDate(2025, 3, 15) + 0.5};
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  CurrentDevice current;
  TIniRecord ini;
  // The session binds references to members declared above it; members are constructed in
  // declaration order, so it must stay below host, ini, fields and current.
  DeviceSession session{host, ini, fields, current, reg.home.string()};
  // Each setup step is folded into ready, so a slot stops at QVERIFY(w.ready) before it tests the
  // form on a broken registry.
  bool ready = false;

  explicit World(bool rows = true) {
    ini.SetDirectoryDefaults(reg.home.string());
    ini.SetOtherDefaults();
    ready = reg.ok;
    // Without rows the registry is still set up, only empty.
    if (!rows) return;
    // The serial is stored with two leading zeros, yet selection and SelectSerial report it as
    // "12345"; the last flag is false only for 777, the device expected to have no saved settings.
    ready = ready && reg.Add({"1", "0012345", "Ворн-2", "Горгаз", "Котельная 1",
                              "10:00  01-02-2020", "MPrgV5.1", "13-05-2008", "8-800-1", true});
    ready =
        ready && reg.Add({"2", "777", "Ворн-2", "Водоканал", "Насосная", "", "", "", "5", false});
    ready = ready && reg.Add({"3", "4321", "Ворн-2Т", "ТЭЦ", "Тепловой узел", "07:00  09-01-2021",
                              "", "", "", true});
  }
};

// Texts of column c from top to bottom; relies on every cell of that column having an item.
QStringList Column(const QTableWidget* g, int c) {
  QStringList out;
  for (int r = 0; r < g->rowCount(); ++r) out << g->item(r, c)->text();
  return out;
}

}  // namespace

class TForm8Test : public QObject {
  Q_OBJECT

 private slots:
  void listShowsTheRegistry() {
    World w;
    QVERIFY(w.ready);
    QVERIFY(w.reg.ok);
    // LastSerial is "4321", so the form should open positioned on row 2.
    w.ini.SetLastSerial("4321");
    TForm8 f(w.session);
    f.show();
    f.FormShow();
    QCOMPARE(f.windowTitle(), QString("Список приборов"));
    QCOMPARE(f.LocationEdit()->text(), QString::fromStdString(w.reg.DevDir()));
    QCOMPARE(f.SearchEdit()->text(), QString("0000"));
    const QStringList captions = {"№",
                                  "Заводской №",
                                  "Тип прибора",
                                  "Владелец",
                                  "Объект",
                                  "Начало работы",
                                  "Версия ПО",
                                  "Дата программирования",
                                  "Номер телефона (адрес)"};
    for (int c = 0; c < TForm8::kColumns; ++c) {
      QCOMPARE(f.Grid()->horizontalHeaderItem(c)->text(), captions[c]);
    }
    QVERIFY(f.Grid()->isColumnHidden(TForm8::ColIdent));
    QCOMPARE(Column(f.Grid(), TForm8::ColSerial), QStringList({"0012345", "777", "4321"}));
    QCOMPARE(Column(f.Grid(), TForm8::ColId), QStringList({"1", "2", "3"}));
    QCOMPARE(Column(f.Grid(), TForm8::ColOwner), QStringList({"Горгаз", "Водоканал", "ТЭЦ"}));
    QCOMPARE(f.Grid()->item(0, TForm8::ColTelefon)->text(), QString("8-800-1"));
    // Positioned on the last selected device.
    QCOMPARE(f.CurrentIndex(), 2);
    // The designed widths are the least; values and captions show whole.
    const int designed[6] = {24, 50, 70, 146, 100, 146};
    for (int c = 0; c < TForm8::kColumns; ++c) {
      if (c == TForm8::ColIdent) continue;
      if (c < 6) QVERIFY(f.Grid()->columnWidth(c) >= designed[c]);
      for (int r = 0; r < f.Grid()->rowCount(); ++r) {
        const QString text = f.Grid()->item(r, c)->text();
        // Strictly wider than the text in the grid's font, so the cell's margins still fit; the
        // header only needs its own size hint.
        QVERIFY2(f.Grid()->columnWidth(c) > f.Grid()->fontMetrics().horizontalAdvance(text),
                 qPrintable(text));
      }
      QVERIFY2(f.Grid()->columnWidth(c) >= f.Grid()->horizontalHeader()->sectionSizeHint(c),
               qPrintable(captions[c]));
    }
  }

  // A device without saved settings is still made current: LastSerial, CurrentDevice and the
  // telephone all follow the row, and only the result (kNo) and a message differ.
  void selectingADevice() {
    struct Case {
      int row;
      int result;
      std::string serial;
      QString message;  // "" none
      QString telefon;
    };
    const Case cases[] = {
        {0, TForm8::kOk, "12345", "", "8-800-1"},
        {1, TForm8::kNo, "777", "Информация о настройке прибора з/н 777 отсутствует", "5"},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      TForm8 f(w.session);
      QSignalSpy status(&f, &TForm8::StatusTextChanged);
      QSignalSpy telefon(&f, &TForm8::TelefonChosen);
      // Runs once Execute has entered its event loop; called earlier, the click would come before
      // the window exists.
      QTimer::singleShot(0, &f, [&] {
        f.SetCurrentIndex(c.row);
        QTest::mouseClick(f.SelectButton(), Qt::LeftButton);
      });
      QCOMPARE(f.Execute(), c.result);
      QCOMPARE(w.ini.LastSerial(), c.serial);
      QCOMPARE(w.current.serial, c.serial);
      QVERIFY(w.current.selected);
      QVERIFY(!status.isEmpty());
      // The status text names the device as "З/н:" followed by the serial without leading zeros.
      QVERIFY(status.last().at(0).toString().contains(QString::fromStdString("З/н:" + c.serial)));
      QCOMPARE(telefon.size(), 1);
      QCOMPARE(telefon.last().at(0).toString(), c.telefon);
      if (c.message.isEmpty()) {
        QVERIFY(w.dialogs.calls.empty());
      } else {
        QCOMPARE(QString::fromStdString(w.dialogs.Last().text), c.message);
      }
    }
  }

  // Owner, object and telephone/address are corrected in the grid and
  // written to the registry when the row is left; the serial and what the
  // device reported stay as they are; "cancel" drops a correction.
  void correctingARow() {
    World w;
    QVERIFY(w.ready);
    TForm8 f(w.session);
    f.show();
    f.FormShow();
    QVERIFY(f.EditButton());
    QCOMPARE(f.EditButton()->toolTip(), QString("Редактировать запись"));
    QCOMPARE(f.CancelEditButton()->toolTip(), QString("Отменить изменения"));
    QTableWidget* g = f.Grid();
    for (int c = 0; c < TForm8::kColumns; ++c) {
      // Exactly owner, object and telephone/address are editable; every other column, the serial
      // included, is read-only.
      const bool editable = g->item(0, c)->flags() & Qt::ItemIsEditable;
      QCOMPARE(editable, c == TForm8::ColOwner || c == TForm8::ColUs || c == TForm8::ColTelefon);
    }
    // Reads through a fresh registry, so it sees only what was written; dereferences the result,
    // so the serial must exist.
    auto stored = [&](const std::string& serial) { return *f.Registry().FindBySerial(serial); };

    // The navigator's edit opens the owner's cell of the current row.
    f.SetCurrentIndex(1);
    f.EditClick();
    QCOMPARE(g->currentColumn(), int(TForm8::ColOwner));
    // The open cell editor is a QLineEdit child of the viewport; QPointer turns null if Qt deletes
    // it after Escape, and QTRY_VERIFY polls because closing may be deferred.
    QPointer<QLineEdit> editor = g->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("Водоканал"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(editor.isNull() || !editor->isVisible());

    // Too long and with double quotes: cut to 18 letters, quotes blank.
    g->item(1, TForm8::ColOwner)->setText("ООО \"Водоканал\" Северный");
    g->item(1, TForm8::ColTelefon)->setText("12");
    QCOMPARE(stored("777").owner, std::string("Водоканал"));  // nothing written yet
    // Moving to another row is what writes row 1; the grid cell also shows the shortened text
    // afterwards.
    f.SetCurrentIndex(2);
    QCOMPARE(stored("777").owner, std::string("ООО  Водоканал  Се"));
    QCOMPARE(stored("777").telefon, std::string("12"));
    QCOMPARE(stored("777").serial, std::string("777"));
    QCOMPARE(g->item(1, TForm8::ColOwner)->text(), QString("ООО  Водоканал  Се"));

    // Dropped with "cancel".
    g->item(2, TForm8::ColUs)->setText("Не то");
    // Cancel restores the cell from the stored row, so leaving the row afterwards writes nothing.
    f.CancelClick();
    QCOMPARE(g->item(2, TForm8::ColUs)->text(), QString("Тепловой узел"));
    f.SetCurrentIndex(0);
    QCOMPARE(stored("4321").us, std::string("Тепловой узел"));

    // The chosen device follows its correction; closing writes it.
    QCOMPARE(f.SelectSerial("12345"), DeviceChoice::Loaded);
    QSignalSpy status(&f, &TForm8::StatusTextChanged);
    g->item(0, TForm8::ColUs)->setText("Котельная №3");
    // Closing through "Отмена" still writes the correction, updates the chosen device's object and
    // sends a new status text, all without any message.
    f.Button2Click();
    QCOMPARE(stored("12345").us, std::string("Котельная №3"));
    QCOMPARE(w.current.object, std::string("Котельная №3"));
    QVERIFY(!status.isEmpty());
    QVERIFY(status.last().at(0).toString().contains("Объект:Котельная №3"));
    QVERIFY(w.dialogs.calls.empty());
  }

  // A single click on a row's cell selects that device and closes the window with kOk.
  void clickOnARowSelectsIt() {
    World w;
    QVERIFY(w.ready);
    TForm8 f(w.session);
    QSignalSpy telefon(&f, &TForm8::TelefonChosen);
    QTimer::singleShot(0, &f, [&] {
      QVERIFY(QTest::qWaitForWindowExposed(&f));
      const QRect cell = f.Grid()->visualRect(f.Grid()->model()->index(2, TForm8::ColSerial));
      QTest::mouseClick(f.Grid()->viewport(), Qt::LeftButton, {}, cell.center());
    });
    // A click that did not reach the grid must not leave the test waiting.
    QTimer::singleShot(5000, &f, [&] { f.done(-1); });
    QCOMPARE(f.Execute(), TForm8::kOk);
    QCOMPARE(w.ini.LastSerial(), std::string("4321"));
    QCOMPARE(telefon.size(), 1);  // once, not again for a second click
  }

  // Closing with "Отмена" selects no device and leaves LastSerial empty.
  void cancelSelectsNothing() {
    World w;
    QVERIFY(w.ready);
    TForm8 f(w.session);
    QTimer::singleShot(0, &f, [&] { QTest::mouseClick(f.CancelButton(), Qt::LeftButton); });
    QCOMPARE(f.Execute(), TForm8::kNo);
    QVERIFY(!w.current.selected);
    QCOMPARE(w.ini.LastSerial(), std::string());
  }

  // ConfirmDelete stands in for the warning box; a false answer deletes nothing, a true one
  // removes row 1, reloads the grid and keeps index 1, now on "4321".
  void deleteAsksFirst() {
    World w;
    QVERIFY(w.ready);
    TForm8 f(w.session);
    f.FormShow();
    int asked = 0;
    bool answer = false;
    f.ConfirmDelete = [&] {
      ++asked;
      return answer;
    };
    f.SetCurrentIndex(1);
    QTest::mouseClick(f.DeleteButton(), Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(f.Registry().List().size(), size_t{3});
    answer = true;
    QTest::mouseClick(f.DeleteButton(), Qt::LeftButton);
    QCOMPARE(asked, 2);
    auto left = f.Registry().List();
    QCOMPARE(left.size(), size_t{2});
    QCOMPARE(left[0].serial, std::string("0012345"));
    QCOMPARE(left[1].serial, std::string("4321"));
    QCOMPARE(Column(f.Grid(), TForm8::ColSerial), QStringList({"0012345", "4321"}));
    QCOMPARE(f.CurrentIndex(), 1);
  }

  // With no rows there is no current row, so delete neither asks nor acts.
  void deleteOnAnEmptyListAsksNothing() {
    World w(false);
    QVERIFY(w.ready);
    TForm8 f(w.session);
    f.FormShow();
    int asked = 0;
    f.ConfirmDelete = [&] { return ++asked, true; };
    QTest::mouseClick(f.DeleteButton(), Qt::LeftButton);
    QCOMPARE(asked, 0);
  }

  // The cases run one after another on the same form, so a miss keeps the row left by the case
  // before; "0000" (number 0) and "2345" both miss and stay on row 1, and misses show no message.
  void searchBySerial() {
    struct Case {
      QString typed;
      int row;  // expected current row afterwards
    };
    const Case cases[] = {
        {"4321", 2},
        {"0777", 1},  // the mask's leading zeros compare by number
        {"2345", 1},  // not there: stays where it was
        {"0000", 1},
    };
    World w;
    QVERIFY(w.ready);
    TForm8 f(w.session);
    f.FormShow();
    for (const Case& c : cases) {
      f.SearchEdit()->setText(c.typed);
      QTest::mouseClick(f.SearchButton(), Qt::LeftButton);
      QCOMPARE(f.CurrentIndex(), c.row);
    }
    QVERIFY(w.dialogs.calls.empty());
    // The mask takes four digits only.
    f.SearchEdit()->clear();
    // The letter is refused by the mask and the fifth digit dropped, leaving "1234".
    QTest::keyClicks(f.SearchEdit(), "12a345");
    QCOMPARE(f.SearchEdit()->text(), QString("1234"));
  }

  void searchWithoutRegistry() {
    World w(false);
    QVERIFY(w.ready);
    // With the registry file gone, the grid is empty and a search reports this exact error text.
    std::filesystem::remove(w.reg.File());
    TForm8 f(w.session);
    f.FormShow();
    QCOMPARE(f.Grid()->rowCount(), 0);
    QTest::mouseClick(f.SearchButton(), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(w.dialogs.Last().text),
             QString("Ощибка 26: Ощибка при поиске прибора"));
  }

  // AutoConnect requests a connection whether or not a device was reselected; LastSerial "12345"
  // finds "0012345" and sends its telephone once, while an empty or unknown serial selects
  // nothing.
  void creationReselectsTheLastDevice() {
    struct Case {
      std::string last;
      bool autoConnect;
      bool selected;
      int telefons;
    };
    const Case cases[] = {
        {"12345", false, true, 1},
        {"", true, false, 0},
        {"999", false, false, 0},  // no such row: nothing selected
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      w.ini.SetLastSerial(c.last);
      w.ini.SetAutoConnect(c.autoConnect);
      TForm8 f(w.session);
      QSignalSpy connect(&f, &TForm8::ConnectRequested);
      QSignalSpy telefon(&f, &TForm8::TelefonChosen);
      f.FormCreate();
      QCOMPARE(connect.size(), c.autoConnect ? 1 : 0);
      QCOMPARE(w.current.selected, c.selected);
      QCOMPARE(telefon.size(), c.telefons);
      if (c.selected) QCOMPARE(w.current.serial, c.last);
    }
  }

  // SelectSerial has three outcomes: NoSettings still makes 777 current and sends its telephone,
  // Loaded also moves the grid, and NotListed leaves LastSerial as it was.
  void selectSerialFromTheConnectionWindow() {
    World w;
    QVERIFY(w.ready);
    TForm8 f(w.session);
    QSignalSpy telefon(&f, &TForm8::TelefonChosen);
    QCOMPARE(f.SelectSerial("0777"), DeviceChoice::NoSettings);
    QCOMPARE(w.current.serial, std::string("777"));
    QCOMPARE(telefon.last().at(0).toString(), QString("5"));
    QCOMPARE(f.SelectSerial("12345"), DeviceChoice::Loaded);
    QCOMPARE(w.ini.LastSerial(), std::string("12345"));
    QCOMPARE(f.CurrentIndex(), 0);
    QCOMPARE(f.SelectSerial("55"), DeviceChoice::NotListed);
    QCOMPARE(w.ini.LastSerial(), std::string("12345"));
  }
};

// QTEST_MAIN creates the application object and runs each private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TForm8Test)
#include "TForm8_qtest.moc"
