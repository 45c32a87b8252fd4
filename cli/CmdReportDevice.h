#pragma once
// The registered device a report or export command works on: its saved
// settings image and date limits, as choosing it in the device list gives.
#include <string>

#include "cli/CliLink.h"

namespace vorn::cli {

// Empty when the device of `serial` is now the current one, else why not.
std::string SelectReportDevice(CliLink& link, const std::string& serial);

}  // namespace vorn::cli
