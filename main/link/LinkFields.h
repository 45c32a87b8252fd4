#pragma once
// Link fields of the acquisition object; every part that talks to a device
// reads them. UserAbort lives in Host with AbortCode.
#include <string>

namespace vorn {

struct LinkFields {
  // "RS232" cable or modem on a local port, "RS485" through Tavlo,
  // "RS232L" through Tavlo232.
  std::string LinkKind = "RS232";
  int DeviceAddress = 0;  // network address behind a monitor; 0 selects Tavlo232
  bool Connected = false;
  bool ModemConnected = false;
  bool BatchPolling = false;
};

}  // namespace vorn
