#pragma once
// The monitor's main window "Tavlo V2.1": status line, port, period and
// option menus, the commands that open the list windows, the polling timer
// (half the period) and the tray icon with its "Завершить" menu. Shown only
// with --config; otherwise the program lives in the tray.
#include <QMainWindow>
#include <functional>
#include <map>

#include "netmon/core/Autostart.h"

class QLabel;
class QMenu;
class QAction;
class QSystemTrayIcon;
class QTimer;

namespace vorn::netmon {

class TavloMonitor;
class TFModBusProp;
class TFLookModBus;
class TFLookDevices;
class TFDevList;

class TFTavloMain : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "Tavlo V2.1";
  static constexpr int kPeriods[] = {3, 5, 10, 15, 20};

  struct Dialogs {
    TFModBusProp* portSetup = nullptr;
    TFLookModBus* nodeSearch = nullptr;
    TFLookDevices* deviceSearch = nullptr;
    TFDevList* deviceList = nullptr;
  };

  TFTavloMain(TavloMonitor& monitor, Dialogs dialogs, AutostartPaths autostart,
              QWidget* parent = nullptr);

  // Tray icon, port menu from the ports that open, period, status, timer.
  void FormCreate();
  void Timer1Timer();
  void PortClick(int comNumber);
  void PeriodClick(int seconds);
  void OptionsPopup();
  void AutostartClick();
  void PortSetupClick();
  void SearchDevicesClick();
  void DeviceListClick();
  void TrayPopup();
  void ExitClick();

  // Called once the window is closed (the program ends); the default quits
  // the application.
  std::function<void()> OnExit;

  QLabel* StatusLabel() const { return status_; }
  // What must not pass unseen: a port that is down, a file set aside.
  QLabel* AlertLabel() const { return alert_; }
  QTimer* Timer() const { return timer_; }
  QSystemTrayIcon* Tray() const { return tray_; }
  QMenu* TrayMenu() const { return trayMenu_; }
  QAction* ExitAction() const { return exit_; }
  QMenu* PortMenu() const { return portMenu_; }
  QMenu* OptionsMenu() const { return optionsMenu_; }
  QAction* PortAction(int comNumber) const { return ports_.at(comNumber); }
  QAction* PeriodAction(int seconds) const { return periods_.at(seconds); }
  QAction* PortSetupAction() const { return portSetup_; }
  QAction* AutostartAction() const { return autostart_; }
  QAction* SearchDevicesAction() const { return searchDevices_; }
  QAction* DeviceListAction() const { return deviceList_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CheckPeriod(int seconds);
  // Status line, alert line and the tray's tip from the monitor.
  void ShowState(const QString& status);

  TavloMonitor& monitor_;
  Dialogs dialogs_;
  AutostartPaths autostartPaths_;
  QLabel* status_;
  QLabel* alert_;
  QTimer* timer_;
  QSystemTrayIcon* tray_;
  QMenu* trayMenu_;
  QAction* exit_;
  QMenu* portMenu_;
  QMenu* optionsMenu_;
  std::map<int, QAction*> ports_;
  std::map<int, QAction*> periods_;
  QAction* portSetup_;
  QAction* autostart_;
  QAction* searchDevices_;
  QAction* deviceList_;
  bool closed_ = false;
};

}  // namespace vorn::netmon
