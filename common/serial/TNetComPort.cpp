/*
 * Builds the network monitor's port from a transport or from a COM index, sets the line up only
 * when the transport is open, and adds carrier detect to the base status.
 */
#include "common/serial/TNetComPort.h"

#include "common/serial/PortNames.h"

namespace vorn {

TNetComPort::TNetComPort(std::unique_ptr<ByteTransport> transport)
    : TComPortBase(std::move(transport)) {
  if (IsOpen()) SetParams(12, 8, 2, 2);
}

std::unique_ptr<TNetComPort> TNetComPort::OpenIndex(int index, const std::string& programDir,
                                                    std::string* error) {
  std::unique_ptr<ByteTransport> t;
  if (index >= 1 && index <= 4) {
    t = OpenPortTransport(ResolveComPort(index, programDir), error);
  } else if (error) {
    *error = "port index " + std::to_string(index) + " is not 1..4";
  }
  // A port comes back for every index, even when t stayed empty after a bad index or a failed
  // open; index_ keeps the requested value either way.
  auto port = std::make_unique<TNetComPort>(std::move(t));
  port->index_ = index;
  return port;
}

uint16_t TNetComPort::GetStatus() { return BaseStatus() | CarrierDetect(); }

}  // namespace vorn
