#include "netmon/app/MonitorBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "netmon/app/UnavailableBackend.h"

namespace vorn {

std::unique_ptr<DirectIOBackend> CreateMonitorBackend(const TavloCommandLine& options) {
  // The monitor's folder holds its files; TavloData.list is written there.
  const QString folder =
      options.home.isEmpty() ? QCoreApplication::applicationDirPath() : options.home;
  const std::string dataFile = QDir(folder).absoluteFilePath("TavloData.list").toStdString();
  // MONITOR CORE PLUG-IN: return the netmon core's DirectIOBackend (Modbus
  // master, polling cycle) here once it is built into this program.
  std::fprintf(stderr, "Tavlo: ядро монитора сети не подключено, опрос приборов не ведётся\n");
  return std::make_unique<UnavailableBackend>(dataFile);
}

}  // namespace vorn
