/*
 * Main window and tray icon of the monitor, driving it through menus and a timer. The constructor
 * builds the status and alert labels, a COM1–COM4 port menu, a period menu from kPeriods, the
 * options menu and the tray menu. It keeps the port and period actions in maps keyed by COM number
 * and by seconds, then calls FormCreate to enable the ports, check the current period and start
 * the timer. Each tick shows the status string returned by the monitor's Timer1Timer, together
 * with the monitor's alert. Each dialog command opens its dialog only when that dialog was
 * supplied and BeginDialog agrees, and then always ends with EndDialog. Closing stops the timer,
 * hides the tray and runs OnExit once.
 */
#include "netmon/gui/TFTavloMain.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "netmon/core/PortProbe.h"
#include "netmon/core/TavloMonitor.h"
#include "netmon/gui/TFDevList.h"
#include "netmon/gui/TFLookDevices.h"
#include "netmon/gui/TFLookModBus.h"
#include "netmon/gui/TFModBusProp.h"

namespace vorn::netmon {

// An always-on-top dialog-style window offering only minimize and close.
TFTavloMain::TFTavloMain(TavloMonitor& monitor, Dialogs dialogs, AutostartPaths autostart,
                         QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      monitor_(monitor),
      dialogs_(dialogs),
      autostartPaths_(std::move(autostart)) {
  setObjectName("TFTavloMain");
  setWindowTitle(kTitle);
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  status_ = new QLabel(central);
  status_->setMargin(8);
  alert_ = new QLabel(central);
  alert_->setMargin(8);
  alert_->setWordWrap(true);
  alert_->setStyleSheet("color: #b00000;");
  // Stays hidden until ShowState finds a non-empty alert.
  alert_->hide();
  column->addWidget(status_);
  column->addWidget(alert_);
  column->addStretch();
  setCentralWidget(central);

  portMenu_ = menuBar()->addMenu("Порт");
  auto* portGroup = new QActionGroup(this);
  // Keys 1 to 4 only; PortAction uses at(), so any other number throws.
  for (int n = 1; n <= 4; ++n) {
    QAction* a = portMenu_->addAction(QString("COM%1").arg(n));
    a->setCheckable(true);
    portGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, n] { PortClick(n); });
    ports_[n] = a;
  }
  portMenu_->addSeparator();
  portSetup_ = portMenu_->addAction("Настройка порта");
  connect(portSetup_, &QAction::triggered, this, &TFTavloMain::PortSetupClick);

  optionsMenu_ = menuBar()->addMenu("Опции");
  QMenu* periodMenu = optionsMenu_->addMenu("Период oпроса");
  auto* periodGroup = new QActionGroup(this);
  for (int s : kPeriods) {
    QAction* a = periodMenu->addAction(QString("%1 с").arg(s));
    a->setCheckable(true);
    periodGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, s] { PeriodClick(s); });
    periods_[s] = a;
  }
  autostart_ = optionsMenu_->addAction("Запускать при загруке Windows");
  autostart_->setCheckable(true);
  connect(autostart_, &QAction::triggered, this, &TFTavloMain::AutostartClick);
  // Autostart is read from disk each time the menu opens, so the check shows the files as they are
  // at that moment.
  connect(optionsMenu_, &QMenu::aboutToShow, this, &TFTavloMain::OptionsPopup);
  optionsMenu_->addSeparator();
  searchDevices_ = optionsMenu_->addAction("Поиск приборов ВОРН-2");
  deviceList_ = optionsMenu_->addAction("Список приборов ВОРН-2");
  connect(searchDevices_, &QAction::triggered, this, &TFTavloMain::SearchDevicesClick);
  connect(deviceList_, &QAction::triggered, this, &TFTavloMain::DeviceListClick);

  QIcon icon = QApplication::windowIcon();
  // Falls back to a standard icon, so the tray never gets a null icon.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ComputerIcon);
  tray_ = new QSystemTrayIcon(icon, this);
  trayMenu_ = new QMenu(this);
  exit_ = trayMenu_->addAction("Завершить");
  connect(exit_, &QAction::triggered, this, &TFTavloMain::ExitClick);
  connect(trayMenu_, &QMenu::aboutToShow, this, &TFTavloMain::TrayPopup);
  tray_->setContextMenu(trayMenu_);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &TFTavloMain::Timer1Timer);
  // Replaceable; tests count calls instead of quitting.
  OnExit = [] { QCoreApplication::quit(); };
  FormCreate();
}

void TFTavloMain::FormCreate() {
  tray_->show();
  // The port in use is held exclusively, so only the others are probed.
  const int current = monitor_.Settings().ComPort;
  // Port() can be null before any port is used, hence the test before IsOpen.
  const bool currentOpen = monitor_.Master().Port() && monitor_.Master().Port()->IsOpen();
  // The current port counts as available if already open here and is probed only when it is not;
  // e.g. COM1 open on the simulated line stays enabled without ComPortOpens.
  for (int n = 1; n <= 4; ++n)
    ports_[n]->setEnabled(n == current ? currentOpen || ComPortOpens(n, monitor_.Folder())
                                       : ComPortOpens(n, monitor_.Folder()));
  ports_[current]->setChecked(true);
  CheckPeriod(monitor_.Settings().PeriodSeconds);
  ShowState(QString::fromStdString(monitor_.StatusText));
  timer_->start();
}

void TFTavloMain::ShowState(const QString& status) {
  status_->setText(status);
  const QString alert = QString::fromStdString(monitor_.Alert());
  alert_->setText(alert);
  alert_->setVisible(!alert.isEmpty());
  // Without an alert the tip is the title cut to 63 characters; with one it is the title, a
  // newline and the alert.
  tray_->setToolTip(alert.isEmpty() ? QString(kTitle).left(63) : QString(kTitle) + "\n" + alert);
}

void TFTavloMain::CheckPeriod(int seconds) {
  // A period not in the menu checks the 10 s entry. The interval still comes from the monitor's
  // settings, e.g. 15 s gives 7500 ms in the tests.
  if (!periods_.count(seconds)) seconds = 10;
  periods_[seconds]->setChecked(true);
  timer_->setInterval(monitor_.Settings().TimerIntervalMs());
}

void TFTavloMain::Timer1Timer() { ShowState(QString::fromStdString(monitor_.Timer1Timer())); }

void TFTavloMain::PortClick(int comNumber) {
  monitor_.SelectPort(comNumber);
  // The action group already checks a triggered action; this also checks it when the method is
  // called directly.
  ports_[comNumber]->setChecked(true);
}

void TFTavloMain::PeriodClick(int seconds) {
  monitor_.SelectPeriod(seconds);
  CheckPeriod(seconds);
}

void TFTavloMain::OptionsPopup() {
  const AutostartState s = ReadAutostart(autostartPaths_);
  autostart_->setChecked(s.checked);
  autostart_->setEnabled(s.enabled);
}

void TFTavloMain::AutostartClick() {
  // The action has already toggled its check.
  if (!SetAutostart(autostartPaths_, autostart_->isChecked())) OptionsPopup();
}

void TFTavloMain::PortSetupClick() {
  // When BeginDialog refuses (e.g. while a cycle is busy), nothing opens and EndDialog is not
  // called.
  if (!dialogs_.portSetup || !monitor_.BeginDialog()) return;
  dialogs_.portSetup->exec();
  monitor_.EndDialog();
}

void TFTavloMain::SearchDevicesClick() {
  if (!dialogs_.nodeSearch || !dialogs_.deviceSearch || !monitor_.BeginDialog()) return;
  // The device search runs only after an accepted node search, using its nodes, and the device
  // list is reloaded afterwards; EndDialog runs on both paths.
  if (dialogs_.nodeSearch->exec() == QDialog::Accepted) {
    dialogs_.deviceSearch->SetNodes(dialogs_.nodeSearch->Nodes());
    dialogs_.deviceSearch->exec();
    monitor_.ReloadDevices();
  }
  monitor_.EndDialog();
}

void TFTavloMain::DeviceListClick() {
  if (!dialogs_.deviceList || !monitor_.BeginDialog()) return;
  dialogs_.deviceList->exec();
  monitor_.EndDialog();
}

// The text is set each time the menu pops up.
void TFTavloMain::TrayPopup() { exit_->setText(QString("Завершить ") + kTitle); }

void TFTavloMain::ExitClick() { close(); }

void TFTavloMain::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // closed_ keeps a repeated close from running OnExit, stopping the timer or hiding the tray a
  // second time.
  if (closed_) return;
  closed_ = true;
  timer_->stop();
  tray_->hide();
  if (OnExit) OnExit();
}

}  // namespace vorn::netmon
