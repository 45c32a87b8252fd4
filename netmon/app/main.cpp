// Tavlo: the RS-485 network monitor. Serves org.vorn.Tavlo on the session
// bus; "--regserver" / "--unregserver" install and remove its activation
// file and start-at-login entry.
#include <QCoreApplication>

#include "netmon/app/MonitorBackend.h"
#include "netmon/service/TavloProgram.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("Tavlo");
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  vorn::TavloProgram program;
  // The tray program sets program.ShowRefusal (a message box when a display
  // exists) and program.Started (the main window with "--config").
  return program.Run(app, vorn::TavloProgram::Parse(args), vorn::CreateMonitorBackend);
}
