#include "netmon/app/MonitorBackend.h"

#include <QCoreApplication>
#include <cstdio>

#include "netmon/app/MonitorCoreBackend.h"
#include "netmon/app/UnavailableBackend.h"

namespace vorn {

std::unique_ptr<DirectIOBackend> CreateMonitorBackend(const TavloCommandLine& options,
                                                      bool ownTimer, MonitorCoreBackend** core) {
  *core = nullptr;
  const std::string folder = netmon::ResolveMonitorHome(
      options.home.toStdString(), QCoreApplication::applicationFilePath().toStdString());
  auto made = std::make_unique<MonitorCoreBackend>(folder, SystemClock::Instance());
  std::string why;
  if (made->Start(ownTimer, &why)) {
    *core = made.get();
    return made;
  }
  // Without its folder the monitor cannot publish data; automation calls
  // are refused rather than served from a half-started core.
  std::fprintf(stderr, "Tavlo: %s\n", why.c_str());
  return std::make_unique<UnavailableBackend>(folder + "/" + netmon::kDataFile);
}

}  // namespace vorn
