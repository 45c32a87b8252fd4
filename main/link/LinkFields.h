#pragma once
// Link fields of the acquisition object; every part that talks to a device
// reads them. UserAbort lives in Host with AbortCode.
#include "main/link/LinkKind.h"

namespace vorn {

struct LinkFields {
  vorn::LinkKind LinkKind = vorn::LinkKind::RS232;
  int DeviceAddress = 0;  // network address behind a monitor; 0 selects Tavlo232
  bool Connected = false;
  bool ModemConnected = false;
  bool BatchPolling = false;
  // A polling run's entry address (0: none); while the run polls it wins
  // over the connection window's address and the device's stored one.
  int PollingAddress = 0;
};

}  // namespace vorn
