#include "netmon/app/MonitorCoreBackend.h"

#include <cstdio>

namespace vorn {

MonitorCoreBackend::MonitorCoreBackend(const std::string& folder, Clock& clock)
    : monitor_(folder, clock), directIO_(monitor_) {
  // Whatever runs the monitor keeps its stderr: the journal of a service,
  // the terminal of a desktop start.
  monitor_.OnNotice = [](const std::string& text) {
    std::fprintf(stderr, "Tavlo: %s\n", text.c_str());
    std::fflush(stderr);
  };
  connect(&timer_, &QTimer::timeout, this, [this] {
    // A cycle blocks the loop for its bounded Modbus reads; automation calls
    // queue behind it, so there is never more than one transaction.
    emit StatusChanged(QString::fromStdString(monitor_.Timer1Timer()));
  });
}

bool MonitorCoreBackend::Start(bool ownTimer, std::string* error) {
  if (!monitor_.Start(error)) return false;
  if (ownTimer) {
    ApplyInterval();
    timer_.start();
  }
  return true;
}

void MonitorCoreBackend::ApplyInterval() {
  timer_.setInterval(monitor_.Settings().TimerIntervalMs());
}

uint16_t MonitorCoreBackend::InvokeSysMode(int32_t slaveAddress) {
  return directIO_.InvokeSysMode(slaveAddress);
}
uint16_t MonitorCoreBackend::ReadFlash(int32_t sector, int32_t address, int32_t count,
                                       std::vector<uint8_t>& out) {
  return directIO_.ReadFlash(sector, address, count, out);
}
uint16_t MonitorCoreBackend::ReadRtc(int32_t address, int32_t count, std::vector<uint8_t>& out) {
  return directIO_.ReadRtc(address, count, out);
}
void MonitorCoreBackend::FinishSysMode() { directIO_.FinishSysMode(); }
int32_t MonitorCoreBackend::EnumDevices(std::vector<std::string>& devices) {
  return directIO_.EnumDevices(devices);
}
std::string MonitorCoreBackend::CurrentsDir() { return directIO_.CurrentsDir(); }
void MonitorCoreBackend::ClientGone() { directIO_.ClientGone(); }
void MonitorCoreBackend::CallRefused(bool releases) { directIO_.CallRefused(releases); }
void MonitorCoreBackend::WatchClients(std::function<bool()> anyClient) {
  directIO_.WatchClients(std::move(anyClient));
}

}  // namespace vorn
