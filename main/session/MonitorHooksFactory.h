#pragma once
// The live monitor's hooks on a device session: the session's link, its
// settings read, its device snapshot and the program directory.
#include <functional>
#include <string>

#include "main/monitor/MonitorCore.h"
#include "main/session/DeviceSession.h"

namespace vorn {

// `sharedFile` names the network monitor's shared data file (the path its
// service reports); when unset or empty the core's default is used.
MonitorHooks MonitorHooksFor(DeviceSession& session, std::function<std::string()> sharedFile = {});

// The registered device of `serial` made the current one with its saved
// settings image (an unregistered serial still finds its ".usd"); 1 when the
// image was found, else 0.
DeviceChoice SelectDeviceBySerial(DeviceSession& session, const std::string& serial);

}  // namespace vorn
