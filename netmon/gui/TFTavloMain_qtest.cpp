// The monitor's main window and tray: menus writing the options file, the
// session-start switch, the status line after timer ticks on a simulated
// network, polling held while a dialog is open, the port settings window
// and the tray's "Завершить".
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/serial/PortNames.h"
#include "netmon/core/TavloMonitor.h"
#include "netmon/gui/TDeviceGrid.h"
#include "netmon/gui/TFDevList.h"
#include "netmon/gui/TFDevSettings.h"
#include "netmon/gui/TFLookDevices.h"
#include "netmon/gui/TFLookModBus.h"
#include "netmon/gui/TFModBusProp.h"
#include "netmon/gui/TFTavloMain.h"
#include "netmon/gui/TavloWindows.h"
#include "sim/Scenario.h"
#include "sim/SimModbusLine.h"
#include "testing/FakeClock.h"
#include "testing/FlakyTransport.h"
#include "testing/TempDir.h"

using namespace vorn;
using namespace vorn::netmon;
namespace fs = std::filesystem;

namespace {

// Members initialize in declaration order, not init-list order: dir, clock, network and line exist
// before the monitor takes dir.path and clock, and before line takes clock and network.
struct Network {
  Network() : line(clock, network), monitor(dir.path.string(), clock) {
    sim::ScenarioConfig config;
    config.serial = "4321";
    scenario = sim::Scenario::Make(config, nullptr);
    // The same scenario answers at addresses 3 and 5; tests silence one of them to get fewer
    // devices.
    for (int a : {3, 5}) network.Add(a, *scenario, 0);
  }
  // Starts the monitor on the simulated line.
  void Start() {
    monitor.Start();
    // The port given is the simulated line, so no real device is opened.
    monitor.UsePort(std::make_unique<TComPort>(line.Open(), clock, nullptr, nullptr));
    // The master's gap-sleep hook gets an empty function, so it never waits.
    monitor.Master().SetGapSleep([](int64_t) {});
  }
  AutostartPaths Autostart() const {
    return {dir.File("config/autostart/Tavlo.desktop"), dir.File("config/Tavlo/Tavlo.desktop")};
  }

  TempDir dir;
  FakeClock clock{EncodeDateTime({2009, 3, 7, 14, 5, 9, 0})};
  sim::SimModbusNetwork network;
  sim::SimModbusLine line;
  // Optional because the scenario comes from a factory after the members are built.
  std::optional<sim::Scenario> scenario;
  TavloMonitor monitor;
};

// What the running timer does at its interval.
void Tick(TFTavloMain& w) { QVERIFY(QMetaObject::invokeMethod(w.Timer(), "timeout")); }

// Only the address is set; the other fields keep their defaults.
DeviceEntry Entry(uint8_t address) {
  DeviceEntry e;
  e.Address = address;
  return e;
}

// With VORN_SHOT_DIR set, a window's picture is kept there for a look.
void Shot(QWidget& w, const char* name) {
  // Nothing is written unless VORN_SHOT_DIR is non-empty.
  const QString dir = qEnvironmentVariable("VORN_SHOT_DIR");
  if (!dir.isEmpty()) w.grab().save(dir + "/" + name + ".png");
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Whole file as bytes; a missing file gives an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

class TFTavloMainTest : public QObject {
  Q_OBJECT

 private slots:
  // Both modes build the same window, tray and running timer; only the config flag decides whether
  // the window is visible.
  void OnlyConfigShowsTheMainWindow() {
    Network net;
    net.Start();
    for (bool config : {false, true}) {
      TavloWindows windows(net.monitor, config, net.Autostart());
      QCOMPARE(windows.Main().isVisible(), config);
      QCOMPARE(windows.Main().windowTitle(), QString("Tavlo V2.1"));
      QCOMPARE(windows.Main().Tray()->toolTip(), QString("Tavlo V2.1"));
      QCOMPARE(windows.Main().StatusLabel()->text(), QString("Старт..."));
      QVERIFY(windows.Main().Timer()->isActive());
      QVERIFY(windows.Main().windowFlags() & Qt::WindowStaysOnTopHint);
    }
  }

  // ShowSettings runs a modal window, so the check and the close are queued with singleShot(0) to
  // run inside its event loop; otherwise the call would never return.
  void SettingsTextGoesToItsWindow() {
    Network net;
    net.Start();
    TavloWindows windows(net.monitor, false, net.Autostart());
    TFDevSettings& settings = windows.Settings();
    QCOMPARE(settings.windowTitle(), QString("Парметры настройка прибора ВОРН-2"));
    QVERIFY(settings.Memo()->isReadOnly());
    bool shownModal = false;
    QTimer::singleShot(0, [&] {
      shownModal = settings.isVisible() && settings.isModal();
      settings.reject();
    });
    windows.DeviceList().Grid()->ShowSettings("Прибор: ВОРН-2\nКанал 1");
    QVERIFY(shownModal);
    QCOMPARE(settings.Memo()->toPlainText(), QString("Прибор: ВОРН-2\nКанал 1"));
  }

  // Two devices are listed and address 3 is silent. The 5000 ms interval is half the default 10 s
  // period. The first tick reports "Новый интервал"; the second polls and finds one device, and
  // the data file is 57 bytes.
  void StatusFollowsTheTimerTicks() {
    Network net;
    net.Start();
    SaveDeviceList(net.dir.path.string(), {Entry(3), Entry(5)});
    net.monitor.ReloadDevices();
    net.network.Faults().silentAddresses.insert(3);
    TFTavloMain w(net.monitor, {}, net.Autostart());
    QCOMPARE(w.Timer()->interval(), 5000);
    Tick(w);
    QCOMPARE(w.StatusLabel()->text(), QString("Новый интервал"));
    Tick(w);
    QCOMPARE(w.StatusLabel()->text(), QString("Данные обновлены, приборов: 1."));
    QCOMPARE(fs::file_size(net.monitor.DataFilePath()), 57u);

    // With polling off and automation active the status is "OLE управление". Once HasLiveClients
    // returns false, the next tick turns polling back on.
    net.monitor.PollingEnabled = false;
    net.monitor.AutomationActive = true;
    net.monitor.HasLiveClients = [] { return true; };
    Tick(w);
    QCOMPARE(w.StatusLabel()->text(), QString("OLE управление"));
    net.monitor.HasLiveClients = [] { return false; };
    Tick(w);
    QCOMPARE(w.StatusLabel()->text(), QString("OLE управление"));
    QVERIFY(net.monitor.PollingEnabled);  // the last client went away
  }

  // A stored 15 s gives 7500 ms. Each menu choice then writes the option and sets the interval to
  // s*500, e.g. 3 s gives 1500 ms.
  void PeriodMenuWritesTheOptionsAndTheTimer() {
    Network net;
    WriteOption(net.dir.path.string(), kSlotPeriod, 15.0f);
    net.Start();
    TFTavloMain w(net.monitor, {}, net.Autostart());
    QVERIFY(w.PeriodAction(15)->isChecked());
    QCOMPARE(w.Timer()->interval(), 7500);
    for (int s : TFTavloMain::kPeriods) {
      w.PeriodAction(s)->trigger();
      QCOMPARE(ReadOption(net.dir.path.string(), kSlotPeriod), float(s));
      QCOMPARE(w.Timer()->interval(), s * 500);
      QVERIFY(w.PeriodAction(s)->isChecked());
    }
    QCOMPARE(w.PeriodAction(3)->text(), QString("3 с"));
  }

  // A pseudo-terminal gives COM2 a real device that opens, while COM3, COM4 and COM1 point to a
  // missing path. COM1 stays enabled anyway, because it is current and already open on the
  // simulated line.
  void PortMenuOffersThePortsThatOpenAndWritesTheChoice() {
    Network net;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const std::string slave = ptsname(master);
    std::ofstream(net.dir.File("ports.ini"))
        << "COM2=" << slave << "\nCOM3=" << net.dir.File("no-such-port") << "\n"
        << "COM4=" << net.dir.File("no-such-port") << "\nCOM1=" << net.dir.File("no-such-port")
        << "\n";
    net.Start();
    TFTavloMain w(net.monitor, {}, net.Autostart());
    // COM1 is in use (the simulated line) and held exclusively: not probed.
    QVERIFY(w.PortAction(1)->isEnabled());
    QVERIFY(w.PortAction(2)->isEnabled());
    QVERIFY(!w.PortAction(3)->isEnabled());
    QVERIFY(!w.PortAction(4)->isEnabled());
    QVERIFY(w.PortAction(1)->isChecked());
    // Choosing COM2 writes the option, switches the monitor and leaves no port error.
    w.PortAction(2)->trigger();
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotPort), 2.0f);
    QVERIFY(w.PortAction(2)->isChecked() && !w.PortAction(1)->isChecked());
    QCOMPARE(net.monitor.Settings().ComPort, 2);
    QVERIFY(net.monitor.PortError().empty());
    ::close(master);
  }

  // With no entry in either place the switch is disabled. With the parked file it is enabled and
  // unchecked; checking moves the file, content intact, to the active path, and unchecking moves
  // it back.
  void AutostartSwitchMovesTheEntry() {
    Network net;
    net.Start();
    TFTavloMain w(net.monitor, {}, net.Autostart());
    const AutostartPaths p = net.Autostart();
    w.OptionsPopup();
    QVERIFY(!w.AutostartAction()->isEnabled());
    QCOMPARE(w.AutostartAction()->text(), QString("Запускать при загруке Windows"));

    fs::create_directories(fs::path(p.parked).parent_path());
    std::ofstream(p.parked) << "[Desktop Entry]\nExec=Tavlo\n";
    // Emitting aboutToShow runs OptionsPopup just as opening the menu would.
    w.OptionsMenu()->aboutToShow();
    QVERIFY(w.AutostartAction()->isEnabled() && !w.AutostartAction()->isChecked());
    w.AutostartAction()->trigger();
    QCOMPARE(Read(p.active), std::string("[Desktop Entry]\nExec=Tavlo\n"));
    QVERIFY(!fs::exists(p.parked));
    w.OptionsMenu()->aboutToShow();
    QVERIFY(w.AutostartAction()->isChecked());
    w.AutostartAction()->trigger();
    QVERIFY(fs::exists(p.parked) && !fs::exists(p.active));
    w.OptionsMenu()->aboutToShow();
    QVERIFY(w.AutostartAction()->isEnabled() && !w.AutostartAction()->isChecked());
  }

  // While CycleBusy is set the command returns at once and polling stays on. With the dialog open,
  // polling is off and a tick shows "Остановлено". Cancelling restores polling through EndDialog.
  void DialogsHoldPollingAndWaitForACycle() {
    Network net;
    net.Start();
    TavloWindows windows(net.monitor, true, net.Autostart());
    TFTavloMain& w = windows.Main();
    // While a cycle runs the command does nothing.
    net.monitor.CycleBusy = true;
    w.PortSetupAction()->trigger();
    QVERIFY(net.monitor.PollingEnabled);
    net.monitor.CycleBusy = false;

    bool sawStopped = false, sawHeld = false;
    // Queued so that it runs inside the dialog's exec loop.
    QTimer::singleShot(0, [&] {
      sawHeld = windows.PortSetup().isVisible() && !net.monitor.PollingEnabled;
      Tick(w);
      sawStopped = w.StatusLabel()->text() == "Остановлено";
      windows.PortSetup().CancelButton()->click();
    });
    w.PortSetupAction()->trigger();
    QVERIFY(sawHeld);
    QVERIFY(sawStopped);
    QVERIFY(net.monitor.PollingEnabled);

    // The list window goes the same way.
    QTimer::singleShot(0, [&] {
      sawHeld = !net.monitor.PollingEnabled;
      windows.DeviceList().reject();
    });
    sawHeld = false;
    w.DeviceListAction()->trigger();
    QVERIFY(sawHeld);
    QVERIFY(net.monitor.PollingEnabled);
  }

  // Address 5 is silent, so the node search finds only 3. The device search then polls, saves and
  // closes, after which the monitor and the file each hold one device.
  void SearchCommandRunsBothSearchesAndReloadsTheList() {
    Network net;
    net.Start();
    net.network.Faults().silentAddresses.insert(5);
    TavloWindows windows(net.monitor, true, net.Autostart());
    bool pollingHeld = false;
    QTimer::singleShot(0, [&] {
      pollingHeld = !net.monitor.PollingEnabled;
      windows.NodeSearch().StartButton()->click();  // finishes with OK
    });
    // The device search window is modal by then; it is driven once shown.
    auto drive = std::make_shared<std::function<void()>>();
    *drive = [&, drive] {
      // The device search opens only after the node search's exec returns, so this retries every
      // millisecond until it is visible; the shared_ptr lets the lambda reschedule itself.
      if (!windows.DeviceSearch().isVisible()) {
        QTimer::singleShot(1, *drive);
        return;
      }
      windows.DeviceSearch().StartPollClick();
      windows.DeviceSearch().SaveButton()->click();
      windows.DeviceSearch().CloseButton()->click();
    };
    QTimer::singleShot(1, *drive);
    windows.Main().SearchDevicesAction()->trigger();
    QVERIFY(pollingHeld);
    QVERIFY(net.monitor.PollingEnabled);
    QCOMPARE(windows.NodeSearch().Nodes(), std::vector<uint8_t>{3});
    QCOMPARE(net.monitor.Devices().size(), size_t(1));
    QCOMPARE(int(net.monitor.Devices()[0].Address), 3);
    QCOMPARE(LoadDeviceList(net.dir.path.string()).size(), size_t(1));
  }

  // Starts from stored 9600 and parity 2, with 11 rates beginning at 1200. Two stop bits force
  // parity "Нет" and disable it. Cancel writes nothing; Apply writes rate, stop bits and parity
  // and sets the master's rate. Two stop bits are saved with parity 0.
  void PortSettingsWindowRules() {
    Network net;
    WriteOption(net.dir.path.string(), kSlotBaud, 9600.0f);
    WriteOption(net.dir.path.string(), kSlotParity, 2.0f);
    net.Start();
    TFModBusProp w(net.monitor);
    QCOMPARE(w.windowTitle(), QString("Настройка порта"));
    QCOMPARE(w.SpeedBox()->count(), 11);
    QCOMPARE(w.SpeedBox()->itemText(0), QString("1200 бит/с"));
    QCOMPARE(w.SpeedBox()->currentText(), QString("9600 бит/с"));
    QVERIFY(w.ParityButton(2)->isChecked());
    QVERIFY(w.StopBitsButton(1)->isChecked());

    w.StopBitsButton(2)->click();
    QVERIFY(w.ParityButton(0)->isChecked());
    for (int i = 0; i < 3; ++i) QVERIFY(!w.ParityButton(i)->isEnabled());
    w.StopBitsButton(1)->click();
    for (int i = 0; i < 3; ++i) QVERIFY(w.ParityButton(i)->isEnabled());

    // "Отменить" changes nothing.
    w.SpeedBox()->setCurrentText("57600 бит/с");
    w.CancelButton()->click();
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotBaud), 9600.0f);

    w.SpeedBox()->setCurrentText("76800 бит/с");
    w.ParityButton(1)->click();
    w.ApplyButton()->click();
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotBaud), 76800.0f);
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotStopBits), 1.0f);
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotParity), 1.0f);
    QCOMPARE(net.monitor.Master().BaudRate, 76800);

    w.StopBitsButton(2)->click();
    w.ApplyButton()->click();
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotStopBits), 2.0f);
    QCOMPARE(ReadOption(net.dir.path.string(), kSlotParity), 0.0f);
  }

  // The listing puts ttyS2 before ttyS10 and then the stable names, and leaves out tty1, ttySX and
  // null. "/dev/ttyS0" comes first because unbound COM1 resolves to it and it is not in the
  // scanned folder.
  void PortWindowBindsTheComNumberToADeviceOrAServer() {
    Network net;
    net.Start();
    // A machine's /dev: serial devices in natural order, then stable names.
    const fs::path dev = net.dir.path / "dev";
    fs::create_directories(dev / "serial/by-id");
    for (const char* name : {"ttyS10", "ttyS2", "ttyUSB0", "ttyACM1", "tty1", "ttySX", "null"})
      std::ofstream(dev / name) << "";
    std::ofstream(dev / "serial/by-id/usb-FTDI_FT232R-if00-port0") << "";
    TFModBusProp w(net.monitor);
    w.DevDir = dev.string();
    QStringList shown;
    // Showing triggers FormShow again, now scanning DevDir; the constructor's fill used "/dev".
    w.show();
    for (int i = 0; i < w.DeviceBox()->count(); ++i) shown << w.DeviceBox()->itemText(i);
    const QString d = QString::fromStdString(dev.string());
    QCOMPARE(shown, QStringList({"/dev/ttyS0", d + "/ttyS2", d + "/ttyS10", d + "/ttyUSB0",
                                 d + "/ttyACM1", d + "/serial/by-id/usb-FTDI_FT232R-if00-port0"}));
    QCOMPARE(w.DeviceBox()->currentText(), QString("/dev/ttyS0"));  // COM1 unbound
    Shot(w, "port-window");

    QStringList errors;
    w.ShowError = [&](const QString& text) { errors << text; };
    struct Case {
      const char* typed;
      const char* error;
    };
    // Each refused text gives exactly one error, and ports.ini is never created.
    const Case refused[] = {
        {"ttyUSB0",
         "Устройство порта указывается полным путём (/dev/...) или как "
         "tcp://узел:порт, а не \"ttyUSB0\""},
        {"tcp://host",
         "Адрес сервера портов пишется как tcp://узел:порт (порт 1-65535), а не "
         "\"tcp://host\""},
        {"tcp://host:70000",
         "Адрес сервера портов пишется как tcp://узел:порт (порт 1-65535), "
         "а не \"tcp://host:70000\""},
        {"", "Не указано устройство порта"},
    };
    for (const Case& c : refused) {
      errors.clear();
      w.DeviceBox()->setCurrentText(c.typed);
      w.ApplyButton()->click();
      QCOMPARE(errors, QStringList({c.error}));
      QVERIFY(!fs::exists(net.dir.path / "ports.ini"));
    }

    // A serial device server: bound, written, opened (nobody listens there).
    errors.clear();
    // A well-formed address is written as COM1's binding. Opening it then fails, since nothing
    // listens on port 1, so one "Порт COM1 недоступен" error appears and the port is down;
    // FormShow afterwards shows the bound address.
    w.DeviceBox()->setCurrentText("tcp://127.0.0.1:1");
    w.ApplyButton()->click();
    QCOMPARE(ReadPortBindings(net.dir.path.string()),
             (std::map<int, std::string>{{1, "tcp://127.0.0.1:1"}}));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("Порт COM1 недоступен: "), qPrintable(errors[0]));
    QVERIFY(net.monitor.PortDown());
    w.FormShow();
    QCOMPARE(w.DeviceBox()->currentText(), QString("tcp://127.0.0.1:1"));
  }

  // The transport refuses 28800, so the dialog stays open with the message; 38400 is taken and the
  // dialog closes.
  void PortWindowSaysARateThePortRefuses() {
    Network net;
    net.Start();
    auto state = std::make_shared<FlakyTransport::State>();
    state->refusedBaud = 28800;
    net.monitor.UsePort(std::make_unique<TComPort>(
        std::make_unique<FlakyTransport>(net.line.Open(), state), net.clock, nullptr, nullptr));
    TFModBusProp w(net.monitor);
    QStringList errors;
    w.ShowError = [&](const QString& text) { errors << text; };
    w.show();
    w.SpeedBox()->setCurrentText("28800 бит/с");
    w.ApplyButton()->click();
    QCOMPARE(errors, QStringList({"Скорость 28800 бит/с не устанавливается на порту (драйвер "
                                  "порта не принимает эти параметры)"}));
    QVERIFY(w.isVisible());  // stays open for another choice
    errors.clear();
    w.SpeedBox()->setCurrentText("38400 бит/с");
    w.ApplyButton()->click();
    QVERIFY(errors.isEmpty());
    QVERIFY(!w.isVisible());
  }

  // A corrupt device list shows an alert on the label and in the tray tip. After a valid list is
  // saved and reloaded, the next tick clears the alert and the tip returns to the title.
  void AlertsShowOnTheWindowAndTheTray() {
    Network net;
    std::ofstream(net.dir.File(kDeviceListFile), std::ios::binary) << "not a list";
    net.Start();
    TavloWindows windows(net.monitor, true, net.Autostart());
    TFTavloMain& w = windows.Main();
    QVERIFY(w.AlertLabel()->isVisible());
    QVERIFY(w.AlertLabel()->text().startsWith("Список приборов TavloDevices.list повреждён"));
    QCOMPARE(w.Tray()->toolTip(), "Tavlo V2.1\n" + w.AlertLabel()->text());
    Shot(w, "main-window-alert");
    // Once a list is saved from the windows, that alert is over.
    SaveDeviceList(net.dir.path.string(), {Entry(3)});
    net.monitor.ReloadDevices();
    Tick(w);
    QVERIFY(!w.AlertLabel()->isVisible());
    QCOMPARE(w.Tray()->toolTip(), QString("Tavlo V2.1"));
  }

  // "Завершить" closes the window. OnExit runs once, the tray is hidden and the timer stopped; the
  // replaced OnExit keeps the test application running.
  void TrayMenuEndsTheProgram() {
    Network net;
    net.Start();
    TavloWindows windows(net.monitor, false, net.Autostart());
    TFTavloMain& w = windows.Main();
    int exits = 0;
    w.OnExit = [&] { ++exits; };
    QCOMPARE(w.Tray()->contextMenu(), w.TrayMenu());
    w.TrayMenu()->aboutToShow();
    QCOMPARE(w.ExitAction()->text(), QString("Завершить Tavlo V2.1"));
    w.ExitAction()->trigger();
    QCOMPARE(exits, 1);
    QVERIFY(!w.Tray()->isVisible());
    QVERIFY(!w.Timer()->isActive());
  }
};

QTEST_MAIN(TFTavloMainTest)
#include "TFTavloMain_qtest.moc"
