// Tavlo: the RS-485 network monitor. Polls the devices of its list, serves
// org.vorn.Tavlo on the session bus when there is one, and lives in the tray
// (or in its main window on a desktop without a tray, or headless under a
// service manager); "--regserver" / "--unregserver" install and remove its
// activation file and start-at-login entry, "--config" shows the main window.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "netmon/app/MonitorBackend.h"
#include "netmon/app/MonitorCoreBackend.h"
#include "netmon/app/QuitOnSignals.h"
#include "netmon/service/TavloProgram.h"
#ifdef VORN_TAVLO_WINDOWS
#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include "netmon/gui/TFTavloMain.h"
#include "netmon/gui/TavloWindows.h"
#endif

namespace {

// Without a display the monitor still polls and serves the bus, headless.
bool HasDisplay() {
#ifndef VORN_TAVLO_WINDOWS
  return false;
#endif
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* s = std::getenv(v);
    if (s != nullptr && *s != '\0') return true;
  }
  return false;
}

// A box nobody can see (offscreen, minimal) would wait for ever.
bool UserSeesWindows() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr &&
      (QString(platform).startsWith("offscreen") || QString(platform).startsWith("minimal"))) {
    return false;
  }
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

}  // namespace

int main(int argc, char** argv) {
  // Answered without a display or a bus.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("Tavlo %s\n", VORN_VERSION);
    return 0;
  }
  const bool gui = HasDisplay();
  std::unique_ptr<QCoreApplication> app;
#ifdef VORN_TAVLO_WINDOWS
  if (gui) {
    auto a = std::make_unique<QApplication>(argc, argv);
    // A tray program: closing its main window does not end it.
    a->setQuitOnLastWindowClosed(false);
    app = std::move(a);
  }
#endif
  if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
  QCoreApplication::setApplicationName("Tavlo");
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();

  vorn::QuitOnSignals quitOnSignals(*app);
  vorn::TavloProgram program;
  vorn::MonitorCoreBackend* core = nullptr;
#ifdef VORN_TAVLO_WINDOWS
  std::unique_ptr<vorn::netmon::TavloWindows> windows;
  if (gui) {
    if (UserSeesWindows()) {
      program.ShowRefusal = [](const QString& text) {
        QMessageBox::critical(nullptr, "Tavlo", text);
      };
    }
    program.Started = [&](const vorn::TavloCommandLine& options) {
      if (core == nullptr) return;
      // Without a tray the window is the only way to the program.
      const bool show = options.config || !QSystemTrayIcon::isSystemTrayAvailable();
      windows = std::make_unique<vorn::netmon::TavloWindows>(core->Monitor(), show);
      windows->Main().OnExit = [] { QCoreApplication::quit(); };
    };
    program.ShowRequested = [&windows] {
      if (!windows) return false;
      windows->ShowMain();
      return true;
    };
    // The windows hold the monitor, which ends with the serving loop.
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [&windows] { windows.reset(); });
  }
#endif
  return program.Run(*app, vorn::TavloProgram::Parse(args),
                     [&](const vorn::TavloCommandLine& options) {
                       return vorn::CreateMonitorBackend(options, !gui, &core);
                     });
}
