#pragma once
// Which of the monitor's COM numbers can be opened now (through ports.ini in
// the monitor's folder, as the port itself is opened).
#include <string>

namespace vorn::netmon {

// Opens COM n and closes it at once.
bool ComPortOpens(int comNumber, const std::string& folder);

}  // namespace vorn::netmon
