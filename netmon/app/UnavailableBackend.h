#pragma once
// Stands in when the monitor cannot start in its folder: every device
// operation fails with 65535 (frame-layer failure), the device list cannot
// be read (E_FAIL). It reaches no device and pretends nothing.
#include <string>

#include "netmon/core/DirectIOBackend.h"

namespace vorn {

class UnavailableBackend final : public DirectIOBackend {
 public:
  explicit UnavailableBackend(std::string dataFile) : dataFile_(std::move(dataFile)) {}
  uint16_t InvokeSysMode(int32_t) override { return 65535; }
  uint16_t ReadFlash(int32_t, int32_t, int32_t, std::vector<uint8_t>&) override { return 65535; }
  uint16_t ReadRtc(int32_t, int32_t, std::vector<uint8_t>&) override { return 65535; }
  void FinishSysMode() override {}
  int32_t EnumDevices(std::vector<std::string>&) override {
    return static_cast<int32_t>(0x80004005u);
  }
  std::string CurrentsDir() override { return dataFile_; }
  void ClientGone() override {}

 private:
  std::string dataFile_;
};

}  // namespace vorn
