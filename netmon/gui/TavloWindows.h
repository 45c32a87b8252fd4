#pragma once
// The windows of the network monitor program, made at start in a fixed
// order: port settings, device list, node search, device search, the
// settings text window, then the main window with its tray icon and polling
// timer. The monitor must have been started (TavloMonitor::Start) before.
//
//   vorn::netmon::TavloWindows windows(monitor, options.config);
//   windows.Main().OnExit = [&] { /* release the bus name */ app.quit(); };
#include <memory>

#include "netmon/core/Autostart.h"

namespace vorn::netmon {

class TavloMonitor;
class TFTavloMain;
class TFModBusProp;
class TFDevList;
class TFLookModBus;
class TFLookDevices;
class TFDevSettings;

class TavloWindows {
 public:
  // `showMainWindow`: started with --config.
  TavloWindows(TavloMonitor& monitor, bool showMainWindow,
               AutostartPaths autostart = UserAutostartPaths());
  ~TavloWindows();
  TavloWindows(const TavloWindows&) = delete;
  TavloWindows& operator=(const TavloWindows&) = delete;

  TFTavloMain& Main() { return *main_; }
  // Brings the main window up (a second start asked for it).
  void ShowMain();
  TFModBusProp& PortSetup() { return *portSetup_; }
  TFDevList& DeviceList() { return *deviceList_; }
  TFLookModBus& NodeSearch() { return *nodeSearch_; }
  TFLookDevices& DeviceSearch() { return *deviceSearch_; }
  TFDevSettings& Settings() { return *settings_; }

 private:
  std::unique_ptr<TFModBusProp> portSetup_;
  std::unique_ptr<TFDevList> deviceList_;
  std::unique_ptr<TFLookModBus> nodeSearch_;
  std::unique_ptr<TFLookDevices> deviceSearch_;
  std::unique_ptr<TFDevSettings> settings_;
  std::unique_ptr<TFTavloMain> main_;
};

}  // namespace vorn::netmon
