#pragma once
// Where the program gets the monitor core that carries the automation
// calls out on the RS-485 line.
#include <memory>

#include "netmon/core/DirectIOBackend.h"
#include "netmon/service/TavloProgram.h"

namespace vorn {

class MonitorCoreBackend;

// The started core, or a backend that refuses every call when the monitor
// cannot start in its folder (then *core stays null). `ownTimer`: the core
// polls on a timer of its own (no windows, whose main window has the timer).
std::unique_ptr<DirectIOBackend> CreateMonitorBackend(const TavloCommandLine& options,
                                                      bool ownTimer, MonitorCoreBackend** core);

}  // namespace vorn
