#pragma once
// Connection settings the cable link needs, as plain values taken from the
// program's settings record by the caller.
#include <functional>
#include <memory>
#include <string>

#include "common/serial/ByteTransport.h"
#include "main/link/LinkKind.h"

namespace vorn {

struct DirectPortSettings {
  LinkKind Type = LinkKind::RS232;  // the chosen type: RS232 cable, RS232M modem, RS485
  int ComPortNo = 1;                // resolved through ports.ini in ProgramDir
  std::string PortName;             // when set: COM number text, device path or tcp://host:port
  std::string ProgramDir;           // where ports.ini lives
  int ResponseTimeout = 20;         // base timeout T in 55 ms ticks
  // Tests and embedders may supply the byte pipe themselves.
  std::function<std::unique_ptr<ByteTransport>(std::string* error)> OpenTransport;

  bool Modem() const { return Type == LinkKind::RS232M; }
};

}  // namespace vorn
