#pragma once
// The registered device a command reads: report, export, graph, trends and
// the monitor over RS-485 make it the session's current device, with its
// saved settings image and date limits, as choosing it in the device list
// does. One check, one set of words and exit codes for all of them.
#include <string>

#include "cli/CliLink.h"

namespace vorn::cli {

enum class DeviceOpenError { None, BadSerial, NotRegistered, NoSettings };

struct OpenedDevice {
  DeviceOpenError error = DeviceOpenError::None;
  std::string text;  // why not, for the user; empty when opened
  bool ok() const { return error == DeviceOpenError::None; }
  // 2 for a serial that is not one (bad usage), 1 for a device this
  // program folder does not know.
  int ExitCode() const { return error == DeviceOpenError::BadSerial ? 2 : 1; }
};

// "the serial is 1 to 10 digits: <text>"; empty for a serial.
std::string SerialProblem(const std::string& serial);

// A device this folder registered, or one whose settings image alone was
// saved (the monitor over a direct link keeps only that).
OpenedDevice OpenDevice(CliLink& link, const std::string& serial);

}  // namespace vorn::cli
