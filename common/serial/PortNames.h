#pragma once
// Where "COM n" lives on this machine: <program dir>/ports.ini binds numbers
// to device paths or tcp://host:port; an unbound n is /dev/ttyS<n-1>.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/serial/ByteTransport.h"

namespace vorn {

// Bindings read from ports.ini (lines "COM5=/dev/ttyUSB0"); a missing or
// unreadable file gives no bindings. Malformed lines are skipped.
std::map<int, std::string> ReadPortBindings(const std::string& programDir);
// Rewrites ports.ini (temporary file + rename). False with `error` on failure.
bool WritePortBindings(const std::string& programDir, const std::map<int, std::string>& bindings,
                       std::string* error = nullptr);

// Device name of COM n.
std::string ResolveComPort(int comNumber, const std::string& programDir);

// "5" or "COM5" is a COM number resolved through ports.ini; anything else is
// taken as a device path or tcp://host:port as given.
std::string ResolvePortName(const std::string& portText, const std::string& programDir);

// The serial devices a port can be bound to: ttyS*, ttyUSB*, ttyACM* of
// `devDir` in natural order, then the stable names under serial/by-id.
std::vector<std::string> ListSerialDevices(const std::string& devDir = "/dev");

// Whether `name` can be a binding: an absolute device path or
// tcp://host:port with a port 1..65535. False with the user text in `why`.
bool CheckPortName(const std::string& name, std::string* why = nullptr);

// Opens a device path or tcp://host:port. nullptr and `error` on failure.
std::unique_ptr<ByteTransport> OpenPortTransport(const std::string& name,
                                                 std::string* error = nullptr);

}  // namespace vorn
