/*
 * Tests the connection settings window, TForm7, against a DeviceSession built over a temporary
 * two-device registry, a fake clock and a simulated device on the cable line. Each test, and each
 * table case, builds a fresh World, so no settings record, registry or recorded dialog carries
 * over between cases. The window is driven through its widget accessors, button clicks and a few
 * handlers called directly. Results are read back from the settings record, the link fields, the
 * registry file, the port-binding file and the recorded dialogs. The tests expect Apply to store
 * and close, Cancel to restore the stored values, and invalid input to leave both the record and
 * the window as they were.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "common/serial/PortNames.h"
#include "main/gui/TForm7.h"
#include "main/gui/TForm9.h"
#include "main/session/DeviceSession.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TestRegistry.h"

using namespace vorn;
namespace fs = std::filesystem;

namespace {

// A simulated device fixed by name, serial and device time; the World's SimLine answers as this
// device, so link tests get real protocol replies.
sim::Scenario Gas() { return sim::Scenario::Fixed("gas", "12345", "15.03.2026 12:20:00"); }

// A program directory with a registry of two devices, the settings record
// at its defaults and a cable link to a simulated device.
struct World {
  TestRegistry reg;
  // The starting time is the one the clock-write test expects to see, already formatted, in its
  // confirmation question.
  FakeClock clock{EncodeDate(2024, 5, 6) + EncodeTime(10, 20, 30)};
  sim::SimLine line{clock, Gas()};
  // Counts every OpenTransport call, so tests can tell whether Apply or a button reopened the
  // cable port; tavloControlButtons expects it to stay 0.
  int opens = 0;  // ports opened on the line
  RecordingTransferView view;
  RecordingDialogs dialogs;
  CallbackEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  CurrentDevice current;
  TIniRecord ini;
  DeviceSession session{host, ini, fields, current, reg.home.string()};
  // A reference into session, so it must be declared after session: members are initialised in
  // declaration order.
  DirectLink& link = session.Link();
  // True only if the registry was created and both rows were added; each test checks it first, so
  // a broken setup fails there rather than as an unrelated mismatch later.
  bool ready = false;

  World() {
    ini.SetDirectoryDefaults(reg.home.string());
    ini.SetOtherDefaults();
    DirectPortSettings s;
    // Replaces the transport so that opening the link opens the simulated line; the argument is
    // ignored.
    s.OpenTransport = [this](std::string*) {
      ++opens;
      return line.Open();
    };
    link.SetPortSettings(s);
    // The first row is stored as "0012345", and deviceListsAndPhone expects the current serial
    // "12345" to find it; its phone field "8-800-1" also serves as its RS-485 address text.
    ready = reg.ok &&
            reg.Add({"1", "0012345", "Ворн-2", "Горгаз", "Котельная", "", "", "", "8-800-1"}) &&
            reg.Add({"2", "777", "Ворн-2", "Водоканал", "Насосная", "", "", "", "5"});
  }
  std::string Home() const { return reg.home.string(); }
};

// Clicks through QAbstractButton::click, which emits clicked synchronously, so the handlers have
// run by the next line.
void Click(QAbstractButton* b) { b->click(); }

}  // namespace

class TForm7Test : public QObject {
  Q_OBJECT

 private slots:
  // Depth is clamped to 1..60 at Apply: "75" gives 60, "0" and "-3" give 1, "45" stays. Text that
  // is not a number gives 59, the value the depth edit shows by default.
  void applyClampsTheDepth() {
    struct Case {
      QString depth;
      int stored;
    };
    for (const Case& c :
         {Case{"75", 60}, Case{"0", 1}, Case{"-3", 1}, Case{"45", 45}, Case{"abc", 59}}) {
      World w;
      QVERIFY(w.ready);
      TForm7 f(w.session);
      f.show();
      f.DepthEdit()->setText(c.depth);
      Click(f.ApplyButton());
      QCOMPARE(w.ini.DownloadDays(), c.stored);
      // A successful Apply both hides the window and ends it with Accepted.
      QVERIFY(!f.isVisible());
      QCOMPARE(f.result(), int(QDialog::Accepted));
    }
  }

  void applyStoresTheControls() {
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    f.show();
    // Defaults as created: monthly and daily on, hourly off; port 1; 50 ms.
    QCOMPARE(f.windowTitle(), QString("Настройки "));
    // One entry per COM number starting at 1, so index i stands for COM i+1; setting index 4 below
    // is expected to store port 5.
    QCOMPARE(f.PortList()->count(), 256);
    QCOMPARE(f.PortList()->currentText(), QString("1"));
    // Each kind box is captioned with a kind letter and its link number, so KindBox(2, Monthly)
    // and KindBox(4, Hourly) can be told apart by text.
    QCOMPARE(f.KindBox(2, DownloadKind::Monthly)->text(), QString("М2"));
    QCOMPARE(f.KindBox(4, DownloadKind::Hourly)->text(), QString("Ч4"));
    QVERIFY(f.KindBox(3, DownloadKind::Daily)->isChecked());
    QVERIFY(!f.KindBox(3, DownloadKind::Hourly)->isChecked());
    QCOMPARE(f.TimeoutSpin()->value(), 50);
    QVERIFY(f.LinkButton(1)->isChecked());
    QVERIFY(f.PulseButton()->isChecked());

    f.PortList()->setCurrentIndex(4);
    f.KindBox(1, DownloadKind::Hourly)->setChecked(true);
    f.KindBox(2, DownloadKind::Monthly)->setChecked(false);
    f.TimeoutSpin()->setValue(80);
    f.ParamArchiveBox()->setChecked(true);
    // Tone is the other choice to pulse, so PulseDial is expected to turn false.
    Click(f.ToneButton());
    f.ModemWaitSpin()->setValue(90);
    Click(f.ApplyButton());
    QCOMPARE(w.ini.ComPortNo(), 5);
    QVERIFY(w.ini.DownloadKindChecked(1, DownloadKind::Hourly));
    QVERIFY(!w.ini.DownloadKindChecked(2, DownloadKind::Monthly));
    QVERIFY(w.ini.DownloadKindChecked(2, DownloadKind::Daily));
    QCOMPARE(w.ini.ResponseTimeout(), 80);
    QVERIFY(w.ini.ReadParamArchive());
    QVERIFY(!w.ini.PulseDial());
    QVERIFY(!w.ini.GsmModem());
    QCOMPARE(w.ini.ModemWaitTime(), 90);
    // The link opens the new port next time.
    QCOMPARE(w.link.PortSettings().ComPortNo, 5);
    QCOMPARE(w.link.PortSettings().ResponseTimeout, 80);
  }

  // A stored timeout outside the window's range is named, not changed
  // silently; the spin shows the one the link uses.
  void storedTimeoutOutsideTheRange() {
    // 80 and 1000 are inside the window's range and shown as stored. 5000 and 0 are outside it:
    // the spin shows 20 and the note names both values. The record keeps the stored value
    // untouched, while the session's port settings already use the shown one.
    struct Case {
      int stored;
      int shown;
      QString note;
    };
    const Case cases[] = {
        {80, 80, ""},
        {1000, 1000, ""},
        {5000, 20, "Сохранено 5000 — вне пределов; используется 20"},
        {0, 20, "Сохранено 0 — вне пределов; используется 20"},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      w.ini.SetResponseTimeout(c.stored);
      TForm7 f(w.session);
      f.show();
      QCOMPARE(f.TimeoutSpin()->value(), c.shown);
      QCOMPARE(f.TimeoutNote()->text(), c.note);
      QCOMPARE(w.ini.ResponseTimeout(), c.stored);
      QCOMPARE(w.session.PortSettings().ResponseTimeout, c.shown);
    }
  }

  void cancelThrowsEditsAway() {
    World w;
    QVERIFY(w.ready);
    // A full copy of the record; comparing Bytes after Cancel proves that no field was written.
    const TIniRecord before = w.ini;
    TForm7 f(w.session);
    f.show();
    f.DepthEdit()->setText("12");
    f.KindBox(4, DownloadKind::Hourly)->setChecked(true);
    Click(f.LinkButton(3));
    f.PortList()->setCurrentIndex(9);
    Click(f.CancelButton());
    QVERIFY(!f.isVisible());
    QCOMPARE(w.ini.Bytes(), before.Bytes());
    // After Cancel the controls show the stored values again, so the next show starts from the
    // record, not from the abandoned edits.
    QCOMPARE(f.DepthEdit()->text(), QString("59"));
    QVERIFY(!f.KindBox(4, DownloadKind::Hourly)->isChecked());
    QVERIFY(f.LinkButton(1)->isChecked());
    QCOMPARE(f.PortList()->currentIndex(), 0);
    // The link fields stay on the cable even though RS-485 was chosen before Cancel.
    QCOMPARE(w.fields.LinkKind, LinkKind::RS232);
  }

  void linkTypeChoosesPagesAndKind() {
    struct Case {
      int type;
      LinkKind pending;
      bool modemPage, rs485Page;
    };
    // The cases run in order on one window, so each click moves from the previous case's choice:
    // cable, then modem, then RS-485, then back to the cable with both pages hidden.
    const Case cases[] = {{2, LinkKind::RS232M, true, false},
                          {3, LinkKind::RS485, false, true},
                          {1, LinkKind::RS232, false, false}};
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    f.show();
    // The default record's link type 1 is the plain cable, so nothing is pending at first.
    QCOMPARE(f.PendingKind, LinkKind::RS232);
    QVERIFY(!f.Pages()->isTabVisible(TForm7::PageModem));
    QVERIFY(!f.Pages()->isTabVisible(TForm7::PageRS485));
    QSignalSpy modem(&f, &TForm7::ModemChosen);
    for (const Case& c : cases) {
      Click(f.LinkButton(c.type));
      QCOMPARE(f.PendingKind, c.pending);
      QCOMPARE(f.Pages()->isTabVisible(TForm7::PageModem), c.modemPage);
      QCOMPARE(f.Pages()->isTabVisible(TForm7::PageRS485), c.rs485Page);
      // ModemChosen is expected on every change, carrying whether the modem page is now shown.
      QCOMPARE(modem.last().at(0).toBool(), c.modemPage);
    }
  }

  // Choosing the modem and applying frees an open cable port and stores link type 2. The live link
  // kind stays RS232 and the port settings say modem. A second Apply with no new choice must not
  // reopen the port, which the unchanged open count proves.
  void applyingTheModemFreesThePort() {
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    QVERIFY(w.link.OpenLink());
    QVERIFY(w.link.Port() != nullptr);
    f.show();
    Click(f.LinkButton(2));
    Click(f.ApplyButton());
    QVERIFY(w.link.Port() == nullptr);
    QCOMPARE(w.fields.LinkKind, LinkKind::RS232);
    QCOMPARE(w.ini.LinkType(), uint8_t{2});
    QVERIFY(w.ini.ModemLink());
    QVERIFY(w.link.PortSettings().Modem());
    const int opens = w.opens;
    // Applying again with nothing chosen leaves the link alone.
    f.show();
    Click(f.ApplyButton());
    QCOMPARE(w.opens, opens);
  }

  // Moving to RS-485 also frees the cable port; unlike the modem, the live link kind changes at
  // once.
  void leavingTheCableForRS485ClosesIt() {
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    QVERIFY(w.link.OpenLink());
    f.show();
    Click(f.LinkButton(3));
    Click(f.ApplyButton());
    QVERIFY(w.link.Port() == nullptr);
    QCOMPARE(w.fields.LinkKind, LinkKind::RS485);
    QCOMPARE(w.ini.LinkType(), uint8_t{3});
  }

  // With the address box ticked but its own field empty, Apply stores the registry address, 17.
  // The set-address button stays hidden because no monitor hook was given, and the live device
  // address keeps its earlier 1.
  void addressRule() {
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    f.show();
    Click(f.LinkButton(3));
    f.UseAddressBox()->setChecked(true);
    f.AddressEdit()->setText("");
    f.RegistryAddress()->setText("17");
    Click(f.ApplyButton());
    QCOMPARE(w.ini.RS485Address(), 17);
    // "Установить" waits for a monitor.
    QVERIFY(f.SetAddressButton()->isHidden());
    // Apply stores the address; the link takes it from creation or "Установить".
    QCOMPARE(w.fields.DeviceAddress, 1);
  }

  // Four monitor cases. "0" switches the link to RS232L with address 0. "12" keeps RS-485 at 12.
  // "1x" is rejected with a message, the hook is not called and the address stays 1. When the hook
  // returns false, the fields still take 9 but a message is shown.
  void setAddressThroughTheMonitor() {
    struct Case {
      QString text;
      bool hookOk;
      LinkKind kindAfter;
      int address;      // DeviceAddress afterwards
      QString message;  // "" none
      int calls;
    };
    const Case cases[] = {
        {"0", true, LinkKind::RS232L, 0, "", 1},  // address 0 goes to Tavlo232
        {"12", true, LinkKind::RS485, 12, "", 1},
        {"1x", true, LinkKind::RS485, 1, "Ошибка24: Неправильный адрес прибора", 0},
        {"9", false, LinkKind::RS485, 9, "Неверный адрес", 1},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      // Set before the window is built, so it opens on the RS-485 page and the set-address button
      // is laid out there.
      w.ini.SetLinkType(3);
      TForm7 f(w.session);
      std::vector<std::pair<LinkKind, int>> sent;
      // Records each kind and address sent; the returned flag plays the monitor's answer.
      f.SetMonitorAddress([&](LinkKind kind, int address) {
        sent.emplace_back(kind, address);
        return c.hookOk;
      });
      f.show();
      QVERIFY(!f.SetAddressButton()->isHidden());
      f.UseAddressBox()->setChecked(true);
      f.AddressEdit()->setText(c.text);
      Click(f.SetAddressButton());
      QCOMPARE(w.fields.LinkKind, c.kindAfter);
      QCOMPARE(w.fields.DeviceAddress, c.address);
      QCOMPARE(int(sent.size()), c.calls);
      if (c.calls > 0) QCOMPARE(sent.back(), std::make_pair(c.kindAfter, c.address));
      if (c.message.isEmpty()) {
        QVERIFY(w.dialogs.calls.empty());
      } else {
        QCOMPARE(QString::fromStdString(w.dialogs.Last().text), c.message);
      }
      QCOMPARE(f.LinkKindLabel()->text(), QString("(%1)").arg(LinkKindText(c.kindAfter)));
    }
  }

  // "Изменить" on the RS-485 page: the current device takes the stored
  // address, and the address rule decides the link from the box or from it.
  void changeAppliesTheAddressRule() {
    // Six cases for the change button. "7" gives RS-485 at 7, "0" gives RS232L at 0, and "7x" is
    // rejected with the address left at 3. A ticked box with "12" wins over "7", RS232L with "9"
    // moves to RS-485, and an empty text on RS232L changes nothing and says nothing.
    struct Case {
      LinkKind kindBefore;
      bool boxTicked;
      QString entered;  // the box's own address
      QString stored;   // typed beside "Изменить"
      LinkKind kindAfter;
      int address;
      QString message;  // "" none
    };
    const Case cases[] = {
        {LinkKind::RS485, false, "", "7", LinkKind::RS485, 7, ""},
        {LinkKind::RS485, false, "", "0", LinkKind::RS232L, 0, ""},
        {LinkKind::RS485, false, "", "7x", LinkKind::RS485, 3,
         "Ошибка24: Неправильный адрес прибора"},
        {LinkKind::RS485, true, "12", "7", LinkKind::RS485, 12, ""},
        {LinkKind::RS232L, false, "", "9", LinkKind::RS485, 9, ""},
        {LinkKind::RS232L, false, "", "", LinkKind::RS232L, 3, ""},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      w.ini.SetLinkType(3);
      w.current.serial = "777";
      w.current.selected = true;
      w.current.phoneOrAddress = "5";
      TForm7 f(w.session);
      f.show();
      // Set after show, so every case starts from these values whatever showing the window did to
      // the fields.
      w.fields.LinkKind = c.kindBefore;
      w.fields.DeviceAddress = 3;
      QComboBox* list = f.DeviceList(TForm7::PageRS485);
      list->setCurrentIndex(1);
      // The handler is called directly after the index change, then the list is expected to show
      // "777".
      f.DeviceListChange(TForm7::PageRS485);
      QCOMPARE(list->currentText(), QString("777"));
      f.UseAddressBox()->setChecked(c.boxTicked);
      f.AddressEdit()->setText(c.entered);
      f.RegistryAddress()->setText(c.stored);
      f.ChangeClick(TForm7::PageRS485);

      // The registry and the current device keep the text exactly as typed, even "7x" or "",
      // whether or not the link accepts it.
      const std::string stored = c.stored.toStdString();
      QCOMPARE(DeviceRegistry(w.host, w.ini.DevDir()).FindBySerial("777")->telefon, stored);
      QCOMPARE(w.current.phoneOrAddress, stored);
      QCOMPARE(w.fields.LinkKind, c.kindAfter);
      QCOMPARE(w.fields.DeviceAddress, c.address);
      if (c.message.isEmpty()) {
        QVERIFY2(w.dialogs.calls.empty(),
                 w.dialogs.calls.empty() ? "" : w.dialogs.Last().text.c_str());
      } else {
        QCOMPARE(QString::fromStdString(w.dialogs.Last().text), c.message);
      }
      QCOMPARE(f.LinkKindLabel()->text(), QString("(%1)").arg(LinkKindText(c.kindAfter)));
    }
  }

  // The binding file maps COM numbers to device paths. COM1 is unbound and shows only the
  // placeholder, while COM5, index 4, shows its binding. Edits are kept per port until Apply:
  // clearing COM5 and typing for COM7 leaves only COM7 in the file, the record on port 7, and the
  // window reopening on COM7 with its binding.
  void portBindingRoundTrip() {
    World w;
    QVERIFY(w.ready);
    QVERIFY(WritePortBindings(w.Home(), {{5, "/dev/ttyUSB0"}}));
    {
      TForm7 f(w.session);
      f.show();
      QCOMPARE(f.PortBinding()->text(), QString());
      QCOMPARE(f.PortBinding()->placeholderText(), QString("/dev/ttyS0"));
      f.PortList()->setCurrentIndex(4);
      QCOMPARE(f.PortBinding()->text(), QString("/dev/ttyUSB0"));
      // Unbind COM5, bind COM7 to a device server.
      f.PortBinding()->selectAll();
      QTest::keyClick(f.PortBinding(), Qt::Key_Delete);
      f.PortList()->setCurrentIndex(6);
      QTest::keyClicks(f.PortBinding(), "tcp://127.0.0.1:4001");
      Click(f.ApplyButton());
      QVERIFY(!f.isVisible());
    }
    const std::map<int, std::string> expected = {{7, "tcp://127.0.0.1:4001"}};
    QVERIFY(ReadPortBindings(w.Home()) == expected);
    QCOMPARE(w.ini.ComPortNo(), 7);
    QCOMPARE(ResolveComPort(7, w.Home()), std::string("tcp://127.0.0.1:4001"));
    TForm7 again(w.session);
    again.show();
    QCOMPARE(again.PortList()->currentIndex(), 6);
    QCOMPARE(again.PortBinding()->text(), QString("tcp://127.0.0.1:4001"));
  }

  // The machine's serial devices are offered for the COM number shown;
  // one picked from the list is its binding at "Применить".
  void serialDevicesToChooseFrom() {
    // A fake device folder: the names placed in it are expected to come back sorted as ttyS,
    // ttyUSB and ttyACM groups, then the by-id entries, with "null" left out.
    World w;
    QVERIFY(w.ready);
    const fs::path dev = w.reg.home / "dev";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyS1", "ttyS0", "ttyACM0", "null"}) {
      std::ofstream(dev / name).put('\n');
    }
    std::ofstream(dev / "serial" / "by-id" / "usb-FTDI_FT232R-if00").put('\n');
    TForm7 f(w.session);
    // Points the window at the fake folder instead of the machine's; it is set before show, which
    // is expected to fill the list.
    f.SetDeviceFolder(dev.string());
    f.show();
    QStringList offered;
    for (int i = 0; i < f.PortDevices()->count(); ++i) offered << f.PortDevices()->itemText(i);
    const QString d = QString::fromStdString(dev.string());
    QCOMPARE(offered, QStringList({d + "/ttyS0", d + "/ttyS1", d + "/ttyUSB0", d + "/ttyACM0",
                                   d + "/serial/by-id/usb-FTDI_FT232R-if00"}));
    QVERIFY(f.PortDevices()->isEditable());
    QCOMPARE(f.PortBinding()->text(), QString());  // COM1 is unbound
    f.PortList()->setCurrentIndex(2);
    f.PortDevices()->setCurrentIndex(2);
    // Emitted by hand because QComboBox emits textActivated only on user interaction, not on
    // setCurrentIndex; the chosen path is then copied into COM3's binding.
    emit f.PortDevices()->textActivated(f.PortDevices()->currentText());
    QCOMPARE(f.PortBinding()->text(), d + "/ttyUSB0");
    // VORN_SHOTS names a folder for a picture of the window to look at.
    if (const QString shots = qEnvironmentVariable("VORN_SHOTS"); !shots.isEmpty()) {
      QVERIFY(f.grab().save(shots + "/connection.png"));
    }
    Click(f.ApplyButton());
    QVERIFY(!f.isVisible());
    const std::map<int, std::string> expected = {{3, dev.string() + "/ttyUSB0"}};
    QVERIFY(ReadPortBindings(w.Home()) == expected);
    QCOMPARE(w.ini.ComPortNo(), 3);
  }

  // "ttyUSB0" is not accepted as a device, so Apply names COM1 and the bad text, and keeps the
  // window open. The depth edited to 10 is not stored and the COM2 binding is unchanged, so
  // validation comes before anything is written.
  void badBindingKeepsTheWindowOpen() {
    World w;
    QVERIFY(w.ready);
    QVERIFY(WritePortBindings(w.Home(), {{2, "/dev/ttyUSB1"}}));
    const TIniRecord before = w.ini;
    TForm7 f(w.session);
    f.show();
    f.DepthEdit()->setText("10");
    QTest::keyClicks(f.PortBinding(), "ttyUSB0");
    Click(f.ApplyButton());
    QVERIFY(f.isVisible());
    QCOMPARE(QString::fromStdString(w.dialogs.Last().text),
             QString("Неверное устройство порта COM1: ttyUSB0"));
    QCOMPARE(w.ini.Bytes(), before.Bytes());
    const std::map<int, std::string> kept = {{2, "/dev/ttyUSB1"}};
    QVERIFY(ReadPortBindings(w.Home()) == kept);
  }

  // "Выбор" takes a file: only the registry under its exact names moves
  // the directories; any other choice is named in the message.
  void registryFileChoice() {
    struct Case {
      QString file;  // file chosen in the dialog; "" cancelled
      bool taken;
      QString message;
    };
    // The base name must match "Vorn2dev" exactly while the extension's case does not matter. Any
    // other file, the all-capitals one included, is named in the message. An empty choice means
    // the dialog was cancelled: no message and no change.
    const Case cases[] = {
        {"VORN2DEV.DBF", false, "Откройте пожалуйста файл Vorn2dev.DBF, а не VORN2DEV.DBF"},
        {"Vorn2dev.DBF", true, ""},
        {"Vorn2dev.dbf", true, ""},
        {"V123451d.dbf", false, "Откройте пожалуйста файл Vorn2dev.DBF, а не V123451d.dbf"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      const fs::path other = w.reg.home / "Other" / "Dev";
      fs::create_directories(other);
      // The test registry is copied under the chosen name, so the chooser returns a file that
      // exists.
      if (!c.file.isEmpty()) fs::copy_file(w.reg.File(), other / c.file.toStdString());
      const std::string devBefore = w.ini.DevDir(), dataBefore = w.ini.DataDir();
      TForm7 f(w.session);
      std::string startDir;
      f.SetFileChooser([&](const std::string& dir) {
        startDir = dir;
        return c.file.isEmpty() ? std::string() : (other / c.file.toStdString()).string();
      });
      f.show();
      f.ChooseRegistryClick();
      QCOMPARE(startDir, devBefore);
      if (c.taken) {
        QVERIFY(w.dialogs.calls.empty());
        // On success the registry directory becomes the chosen folder with a trailing slash, and
        // the data directory becomes its parent.
        QCOMPARE(w.ini.DevDir(), other.string() + "/");
        QCOMPARE(w.ini.DataDir(), (w.reg.home / "Other").string() + "/");
        QCOMPARE(f.RegistryPathEdit()->text(), QString::fromStdString(other.string() + "/"));
        continue;
      }
      if (c.message.isEmpty()) {
        QVERIFY(w.dialogs.calls.empty());
      } else {
        QCOMPARE(QString::fromStdString(w.dialogs.Last().text), c.message);
      }
      QCOMPARE(w.ini.DevDir(), devBefore);
      QCOMPARE(w.ini.DataDir(), dataBefore);
    }
  }

  // The modem page lists both devices and starts on the current one, found as "12345". Its stored
  // number fills both the phone and the address fields. Choosing the other row updates the phone,
  // remembers its serial and emits DeviceChosen. The change button then writes only that device's
  // number.
  void deviceListsAndPhone() {
    World w;
    QVERIFY(w.ready);
    w.current.serial = "12345";
    TForm7 f(w.session);
    QSignalSpy chosen(&f, &TForm7::DeviceChosen);
    f.show();
    QComboBox* list = f.DeviceList(TForm7::PageModem);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentText(), QString("0012345"));
    QCOMPARE(f.RegistryPhone()->text(), QString("8-800-1"));
    QCOMPARE(f.RegistryAddress()->text(), QString("8-800-1"));
    QCOMPARE(f.LinkKindLabel()->text(), QString("(RS232)"));
    list->setCurrentIndex(1);
    f.DeviceListChange(TForm7::PageModem);
    QCOMPARE(f.RegistryPhone()->text(), QString("5"));
    QCOMPARE(w.ini.LastSerial(), std::string("777"));
    QCOMPARE(chosen.last().at(0).toString(), QString("777"));
    // "Изменить" stores the number with the device.
    f.RegistryPhone()->setText("8-495-000");
    f.ChangeClick(TForm7::PageModem);
    DeviceRegistry registry(w.host, w.ini.DevDir());
    QCOMPARE(registry.FindBySerial("777")->telefon, std::string("8-495-000"));
    QCOMPARE(registry.FindBySerial("12345")->telefon, std::string("8-800-1"));
    QCOMPARE(list->currentText(), QString("777"));
    QVERIFY(w.dialogs.calls.empty());
  }

  // A missing registry and a file that is not a table give the same message. The RS-485 list stays
  // empty, yet the rest of the window, such as the depth 59, is still filled.
  void registryMissingAtShow() {
    // Missing, or there but no table any more: said alike.
    for (const bool garbled : {false, true}) {
      World w;
      QVERIFY(w.ready);
      fs::remove(w.reg.File());
      if (garbled) std::ofstream(w.reg.File()) << "not a table";
      TForm7 f(w.session);
      f.show();
      QVERIFY(!w.dialogs.calls.empty());
      QCOMPARE(QString::fromStdString(w.dialogs.Last().text),
               QString("Ошибка24: Ошибка открытия настройки"));
      QCOMPARE(f.DeviceList(TForm7::PageRS485)->count(), 0);
      QCOMPARE(f.DepthEdit()->text(), QString("59"));
    }
  }

  void rememberBoxesFollowTheRegistry() {
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    f.show();
    f.UsePhoneBox()->setChecked(true);
    f.PhoneEdit()->setText("8-800-2");
    QVERIFY(f.Request().usePhone);
    QCOMPARE(f.Request().phone, std::string("8-800-2"));
    Click(f.ApplyButton());
    // The phone box is expected to follow Request at each show, so clearing the flag here leaves
    // it unticked on the next show.
    f.Request().usePhone = false;  // the registry remembered the number
    f.show();
    QVERIFY(!f.UsePhoneBox()->isChecked());
  }

  // Test 1 reports the serial read over the cable. With the values mark set to 0x00, Test 2 shows
  // bad data in its caption and adds no dialog, so only Test 1's message is counted. With the mark
  // set back to -1, it restores its caption and reports the medium's temperature. FreePort before
  // each run makes the test open the port again, and the pages end enabled.
  void linkTests() {
    World w;
    QVERIFY(w.ready);
    TForm7 f(w.session);
    f.show();
    Click(f.Test1Button());
    QCOMPARE(QString::fromStdString(w.dialogs.Last().text),
             QString("Номер прибора по SYS 0012345"));

    w.line.Faults().valuesMark = 0x00;
    w.link.FreePort();
    Click(f.Test2Button());
    QVERIFY(f.Test2Button()->text().endsWith(" Принял некоректные данные"));
    QCOMPARE(w.dialogs.calls.size(), size_t{1});

    w.line.Faults().valuesMark = -1;
    w.link.FreePort();
    Click(f.Test2Button());
    QCOMPARE(f.Test2Button()->text(), QString("Тест 2"));
    // The simulated device's records name their medium: its temperature is told.
    QVERIFY(QString::fromStdString(w.dialogs.Last().text)
                .startsWith("Связь с прибором установлена. Температура среды:"));
    QVERIFY(f.Pages()->isEnabled());
  }

  // The dial number follows what the window shows, trimmed of spaces, and the ticked phone box
  // with its own field wins. Once the window is destroyed, the current device's number is used.
  void dialNumberFollowsTheWindow() {
    World w;
    QVERIFY(w.ready);
    w.current.serial = "777";
    {
      TForm7 f(w.session);
      f.show();
      // The number stored for the chosen device, as the page shows it.
      QCOMPARE(f.RegistryPhone()->text(), QString("5"));
      QCOMPARE(w.session.DialNumber(), std::string("5"));
      f.RegistryPhone()->setText(" 8-800-7 ");
      QCOMPARE(w.session.DialNumber(), std::string("8-800-7"));
      // The box and its own field win.
      f.PhoneEdit()->setText("8-495-1");
      f.UsePhoneBox()->setChecked(true);
      QCOMPARE(w.session.DialNumber(), std::string("8-495-1"));
      f.UsePhoneBox()->setChecked(false);
      QCOMPARE(w.session.DialNumber(), std::string("8-800-7"));
    }
    // Without the window the current device's number is dialled.
    w.current.phoneOrAddress = "8-800-2";
    QCOMPARE(w.session.DialNumber(), std::string("8-800-2"));
  }

  // The dialler dials as the window shows, before "Применить" too; without
  // the window, as the record says.
  void dialRulesFollowTheWindow() {
    World w;
    QVERIFY(w.ready);
    w.ini.SetPulseDial(true);
    w.ini.SetModemWaitTime(90);
    {
      TForm7 f(w.session);
      f.show();
      Click(f.ToneButton());
      f.ModemWaitSpin()->setValue(120);
      w.session.ApplyLinkSettings();
      QVERIFY(!w.session.Modem().Settings().pulse);
      QCOMPARE(w.session.Modem().Settings().connectWaitSeconds, 120);
    }
    w.session.ApplyLinkSettings();
    QVERIFY(w.session.Modem().Settings().pulse);
    QCOMPARE(w.session.Modem().Settings().connectWaitSeconds, 90);
  }

  void programmingTheAnsweringModem() {
    struct Case {
      bool answers;  // the modem reads its register back
      int rings;
      QString message;
    };
    const Case cases[] = {
        {true, 3, "Модем успешно запрограммирован на 3 звонков"},
        {false, 2, "Модем не отвечает ПК."},
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      FakeSerialLine modem(w.clock);
      std::string command, rings = "0";
      // A fake modem: bytes are collected until a carriage return. "ATS0=n" remembers n, and
      // "ATS0?" is answered only in the answering case, with an echo of the query and then the
      // value after two zeros, so 3 rings read back as "003".
      modem.SetResponder([&](uint8_t b) {
        if (b != '\r') {
          command.push_back(static_cast<char>(b));
          return;
        }
        if (command.rfind("ATS0=", 0) == 0) rings = command.substr(5);
        if (command == "ATS0?" && c.answers) {
          const std::string reply = "ATS0?\r\r\n00" + rings + "\r\n";
          modem.Feed(std::vector<uint8_t>(reply.begin(), reply.end()));
        }
        command.clear();
      });
      DirectPortSettings s;
      s.OpenTransport = [&](std::string*) { return modem.Open(); };
      w.link.SetPortSettings(s);
      TForm7 f(w.session);
      f.show();
      Click(f.LinkButton(2));
      // The rings spin runs from 1 to 4 and starts at 1.
      QCOMPARE(f.RingsSpin()->value(), 1);
      QCOMPARE(f.RingsSpin()->minimum(), 1);
      QCOMPARE(f.RingsSpin()->maximum(), 4);
      f.RingsSpin()->setValue(c.rings);
      Click(f.ProgramModemButton());
      const std::string sent(modem.Written().begin(), modem.Written().end());
      const std::string set = "ATS0=" + std::to_string(c.rings) + "\r";
      QVERIFY2(sent.find(set) != std::string::npos, sent.c_str());
      // Then the call is hung up.
      const size_t hangUp = sent.rfind("+++ATH\r");
      // The hang-up must come after the set command, so the call is ended only once the rings are
      // programmed.
      QVERIFY(hangUp != std::string::npos && hangUp > sent.find(set));
      QCOMPARE(QString::fromStdString(w.dialogs.Last().text), c.message);
      QVERIFY(f.Pages()->isEnabled());
    }
  }

  // A double click on the port group asks before writing the computer's time into the device. The
  // scripted answer 2 declines, so nothing is written; answer 1 writes once, and the device's
  // clock then matches the fake clock.
  void clockWriteByDoubleClick() {
    struct Case {
      int answer;
      bool written;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
      World w;
      QVERIFY(w.ready);
      TForm7 f(w.session);
      f.show();
      w.dialogs.Script({c.answer});
      QTest::mouseDClick(f.PortGroup(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
      QVERIFY(!w.dialogs.calls.empty());
      const DialogCall& ask = w.dialogs.calls.front();
      QCOMPARE(QString::fromStdString(ask.caption), QString("Запись системного времени в прибор"));
      QCOMPARE(QString::fromStdString(ask.text),
               QString("Вы уверены, что хотите записать в прибор время 06.05.2024 10:20:30"));
      QCOMPARE(w.line.Protocol().Counters().clockWrites, c.written ? 1 : 0);
      if (c.written) {
        // The device runs from the computer's time now.
        const sim::SimDateTime t = w.line.Device().Now(w.clock.MonotonicMs());
        QVERIFY(t.date == (sim::SimDate{2024, 5, 6}));
        QCOMPARE(t.hour, 10);
        QCOMPARE(t.minute, 20);
        QVERIFY(QString::fromStdString(w.dialogs.Last().text)
                    .startsWith("Процедура записи даты в прибор завершена."));
      }
    }
  }

  // Without a monitor on the bus, each button's rule shows in what it opens
  // and closes: the monitor link's opening fails with its message.
  void tavloControlButtons() {
    // With the D-Bus session address and runtime folder removed, the session bus can't be found,
    // so opening the monitor link fails.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    struct Case {
      QString button;
      int errors;  // "Ошибка 23. Ошибка создания связи по RS485" shown
      int64_t waitedMs;
      bool connected;
    };
    const Case cases[] = {
        {"Загрузить", 1, 0, false},
        {"Выгрузить", 0, 0, true},  // closing leaves the fields alone
        {"Перезагрузить", 1, 1000, false},
        {"Настроить", 1, 200, false},  // a monitor it cannot bind is said
    };
    for (const Case& c : cases) {
      World w;
      QVERIFY(w.ready);
      w.ini.SetLinkType(3);
      w.fields.LinkKind = LinkKind::RS485;
      w.fields.Connected = true;
      TForm7 f(w.session);
      f.show();
      QPushButton* b = f.TavloButton(c.button);
      QVERIFY(b);
      // Waits are measured on the fake clock, so the expected milliseconds hold regardless of real
      // time.
      const int64_t before = w.clock.MonotonicMs();
      Click(b);
      int errors = 0;
      for (const auto& call : w.dialogs.calls) {
        errors += call.text == "Ошибка 23. Ошибка создания связи по RS485";
      }
      QCOMPARE(errors, c.errors);
      QCOMPARE(int(w.dialogs.calls.size()), c.errors);
      QCOMPARE(w.clock.MonotonicMs() - before, c.waitedMs);
      QCOMPARE(w.fields.Connected, c.connected);
      QCOMPARE(w.fields.LinkKind, LinkKind::RS485);
      QCOMPARE(w.opens, 0);  // the cable port is never touched
    }
  }
};

QTEST_MAIN(TForm7Test)
#include "TForm7_qtest.moc"
