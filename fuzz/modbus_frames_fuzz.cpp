// Modbus RTU bytes as a line delivers them: the partial-frame checks of the
// master (replies) and the simulator (requests) on every prefix, and the
// current-values ring with any control block.
#include <algorithm>
#include <cstdlib>

#include "common/modbus/ModbusFrame.h"
#include "fuzz/FuzzSupport.h"
#include "netmon/core/CurrentValues.h"

using namespace vorn;

namespace {

void CheckPrefixes(const uint8_t* data, size_t size, size_t expected) {
  for (size_t n = 0; n <= size; ++n) {
    const auto reply = modbus::CheckReply(data, n, expected);
    if (reply.state == modbus::FrameState::Valid && (reply.length == 0 || reply.length > n))
      std::abort();
    const auto request = modbus::CheckRequest(data, n);
    if (request.state == modbus::FrameState::Valid && (request.length == 0 || request.length > n))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const size_t expected = in.Byte();
  netmon::ControlBlock control{};
  const auto c = in.Take(control.size());
  std::copy(c.begin(), c.end(), control.begin());
  std::array<uint8_t, 128> ring{};
  const auto r = in.Take(ring.size());
  std::copy(r.begin(), r.end(), ring.begin());
  netmon::ValuesRecord record{};
  (void)netmon::ExtractRecord(ring, control, record);

  const auto frame = in.Rest();
  CheckPrefixes(frame.data(), frame.size(), expected);
  // The same bytes with a good checksum.
  const auto sealed = modbus::WithCrc(frame.data(), frame.size());
  CheckPrefixes(sealed.data(), sealed.size(), expected);
  return 0;
}
