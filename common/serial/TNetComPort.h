#pragma once
// The network monitor's port: opens COM1..COM4, configures and reports only.
// Its Modbus layer reads and writes blocks on Transport() itself.
#include <cstdint>
#include <memory>
#include <string>

#include "common/serial/TComPortBase.h"

namespace vorn {

class TNetComPort final : public TComPortBase {
 public:
  // Configures 9600 8O2 (SetParams(12, 8, 2, 2)) when the transport is there.
  explicit TNetComPort(std::unique_ptr<ByteTransport> transport);

  // Port index 1..4 is COM1..COM4 (bound through ports.ini in programDir);
  // other indexes give a port with Status 0x100.
  static std::unique_ptr<TNetComPort> OpenIndex(int index, const std::string& programDir,
                                                std::string* error = nullptr);

  int Index() const { return index_; }

  // Also carries carrier detect in bit 0x8000.
  uint16_t GetStatus() override;

 private:
  int index_ = 0;
};

}  // namespace vorn
