#pragma once
// What the automation service's methods do on the RS-485 line: service mode
// on and off, tunnelled flash and clock reads, the device strings and the
// shared data file's path. Polling yields to a client through the monitor's
// flags. Called from the event loop's thread only.
#include "netmon/core/DirectIOBackend.h"
#include "netmon/core/TavloMonitor.h"

namespace vorn::netmon {

class TDirectIO final : public DirectIOBackend {
 public:
  static constexpr int kMaxFlashCount = 4096;
  static constexpr int kMaxRtcCount = 244;
  static constexpr int32_t kSFalse = 1;
  static constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);

  explicit TDirectIO(TavloMonitor& monitor) : monitor_(monitor) {}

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

  // One device string: nine fields, each closed by a carriage return.
  static std::string DeviceString(const DeviceEntry& e);

 private:
  TavloMonitor& monitor_;
};

}  // namespace vorn::netmon
