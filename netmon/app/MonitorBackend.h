#pragma once
// Where the program gets the monitor core that carries the automation
// calls out on the RS-485 line.
#include <memory>

#include "netmon/core/DirectIOBackend.h"
#include "netmon/service/TavloProgram.h"

namespace vorn {

std::unique_ptr<DirectIOBackend> CreateMonitorBackend(const TavloCommandLine& options);

}  // namespace vorn
