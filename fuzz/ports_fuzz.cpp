// ports.ini of any content, and any port text typed in the settings window
// or given on the command line (the part before the first zero byte).
#include <algorithm>

#include "common/serial/PortNames.h"
#include "fuzz/FuzzSupport.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* zero = std::find(data, data + size, uint8_t{0});
  std::string portText(reinterpret_cast<const char*>(data), static_cast<size_t>(zero - data));
  const uint8_t* file = zero == data + size ? data : zero + 1;
  const std::string dir = fuzz::ScratchDir();
  fuzz::WriteWhole(dir + "/ports.ini", file, static_cast<size_t>(data + size - file));

  auto bindings = ReadPortBindings(dir);
  for (const auto& [com, name] : bindings) (void)ResolveComPort(com, dir);
  (void)ResolveComPort(1, dir);
  (void)ResolvePortName(portText, dir);
  (void)WritePortBindings(dir, bindings);
  return 0;
}
