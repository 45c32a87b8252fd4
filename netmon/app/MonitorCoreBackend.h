#pragma once
// The running monitor behind the automation object: the core's TavloMonitor
// polled by a timer of the event loop, and the automation calls carried out
// on its line between two ticks.
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "common/Clock.h"
#include "netmon/core/TDirectIO.h"
#include "netmon/core/TavloMonitor.h"

namespace vorn {

class MonitorCoreBackend final : public QObject, public DirectIOBackend {
  Q_OBJECT
 public:
  MonitorCoreBackend(const std::string& folder, Clock& clock);

  // Loads the options and the device list, opens the port and, with
  // `ownTimer`, starts polling; false with the reason when the folder
  // cannot be written.
  bool Start(bool ownTimer, std::string* error);
  netmon::TavloMonitor& Monitor() { return monitor_; }
  // The period menu changes the timer.
  void ApplyInterval();

  uint16_t InvokeSysMode(int32_t slaveAddress) override;
  uint16_t ReadFlash(int32_t sector, int32_t address, int32_t count,
                     std::vector<uint8_t>& out) override;
  uint16_t ReadRtc(int32_t address, int32_t count, std::vector<uint8_t>& out) override;
  void FinishSysMode() override;
  int32_t EnumDevices(std::vector<std::string>& devices) override;
  std::string CurrentsDir() override;
  void ClientGone() override;
  void CallRefused(bool releases) override;
  void WatchClients(std::function<bool()> anyClient) override;

 signals:
  void StatusChanged(const QString& text);

 private:
  netmon::TavloMonitor monitor_;
  netmon::TDirectIO directIO_;
  QTimer timer_;
};

}  // namespace vorn
