/*
 * Reports whether a COM number, resolved through the monitor's folder, opens right now.
 */
#include "netmon/core/PortProbe.h"

#include "common/serial/PortNames.h"

namespace vorn::netmon {

bool ComPortOpens(int comNumber, const std::string& folder) {
  return OpenPortTransport(ResolveComPort(comNumber, folder)) != nullptr;
}

}  // namespace vorn::netmon
