#pragma once
// Command line of vorn2sim.
#include <optional>
#include <string>
#include <vector>

#include "sim/DeviceProtocol.h"
#include "sim/Scenario.h"
#include "sim/SimDevice.h"
#include "sim/SimModem.h"
#include "sim/SimServer.h"

namespace vorn::sim {

struct SimOptions {
  ScenarioConfig scenario;
  std::string ptyLink;  // --pty LINK
  int tcpPort = -1;     // --tcp PORT
  LineOptions line;
  ProtocolFaults faults;
  std::optional<ModemOptions> modem;     // --modem
  CurrentValuesMotion motion{true, 25};  // --no-drift, --invalid-temperature-every
  bool help = false;
  // --rs485 ADDR[,ADDR...]: a Modbus RTU network of devices at these addresses.
  std::vector<int> rs485;
  std::vector<int> silentAddresses;  // --silent-address A (repeatable)
  int modbusCrcEvery = 0;            // --modbus-crc-every K
  int modbusExceptionEvery = 0;      // --modbus-exception-every K
  bool v118 = false;                 // --v118

  // nullopt with a one-line reason in `error` when the arguments are wrong.
  static std::optional<SimOptions> Parse(const std::vector<std::string>& args, std::string* error);
  static std::string Usage();
};

}  // namespace vorn::sim
