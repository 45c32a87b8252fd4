/*
 * Builds the monitor's dialogs first and then the main window, which receives plain pointers to
 * four of them. The unique_ptr members own all six windows. Because main_ is declared last, it is
 * destroyed first, before the dialogs it points at. The device list and device search grids share
 * one handler that fills the settings window and runs it modally.
 */
#include "netmon/gui/TavloWindows.h"

#include "netmon/gui/TDeviceGrid.h"
#include "netmon/gui/TFDevList.h"
#include "netmon/gui/TFDevSettings.h"
#include "netmon/gui/TFLookDevices.h"
#include "netmon/gui/TFLookModBus.h"
#include "netmon/gui/TFModBusProp.h"
#include "netmon/gui/TFTavloMain.h"

namespace vorn::netmon {

TavloWindows::TavloWindows(TavloMonitor& monitor, bool showMainWindow, AutostartPaths autostart)
    : portSetup_(std::make_unique<TFModBusProp>(monitor)),
      deviceList_(std::make_unique<TFDevList>(monitor)),
      nodeSearch_(std::make_unique<TFLookModBus>(monitor)),
      deviceSearch_(std::make_unique<TFLookDevices>(monitor)),
      settings_(std::make_unique<TFDevSettings>()) {
  // exec() blocks until the settings window closes, so the grid's handler returns only after the
  // user is done with it.
  const auto showSettings = [this](const QString& text) {
    settings_->ShowText(text);
    settings_->exec();
  };
  deviceList_->Grid()->ShowSettings = showSettings;
  deviceSearch_->Grid()->ShowSettings = showSettings;
  main_ =
      std::make_unique<TFTavloMain>(monitor,
                                    TFTavloMain::Dialogs{portSetup_.get(), nodeSearch_.get(),
                                                         deviceSearch_.get(), deviceList_.get()},
                                    std::move(autostart));
  if (showMainWindow) main_->show();
}

// showNormal restores a minimized or hidden window before raise and activateWindow bring it to the
// front.
void TavloWindows::ShowMain() {
  main_->showNormal();
  main_->raise();
  main_->activateWindow();
}

TavloWindows::~TavloWindows() {
  // The main window's end must not quit an application that goes on.
  main_->OnExit = nullptr;
}

}  // namespace vorn::netmon
