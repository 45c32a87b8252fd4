// Whatever a device, a line or a broken modem may send back during a service
// session: garbled, cut, late, answered twice or not at all.
#include "fuzz/HostSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorn::fuzz::RunHostSession(vorn::fuzz::ScriptedDevice({data, size}));
  return 0;
}
