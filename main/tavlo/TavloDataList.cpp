/*
 * Asks the running Tavlo monitor on the session bus for its data file path through mCurrentsDir on
 * /DirectIO; a missing bus, an unowned name, a failed or nonzero reply, or an empty path gives
 * kTavloDataFallback instead.
 */
#include "main/tavlo/TavloDataList.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "main/tavlo/TavloLink.h"
#include "tavlo_proxy.h"

namespace vorn {

std::string TavloDataListPath(int timeoutMs) {
  if (!MonitorProcess::SessionBusConfigured()) return kTavloDataFallback;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface() ||
      !bus.interface()->isServiceRegistered(TavloLink::kTavloService).value()) {
    return kTavloDataFallback;
  }
  OrgVornTavloIBrowseDevicesInterface browse(TavloLink::kTavloService, "/DirectIO", bus);
  browse.setTimeout(timeoutMs);
  QString path;
  const QDBusReply<int> r = browse.mCurrentsDir(path);
  if (!r.isValid() || r.value() != 0 || path.isEmpty()) return kTavloDataFallback;
  return path.toStdString();
}

}  // namespace vorn
