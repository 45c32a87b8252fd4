/*
 * Turns a line rate into timing. Each function returns zeros (and the fixed 500 ms read part) for
 * a rate of zero or below instead of dividing by it.
 */
#include "netmon/modbus/LineRate.h"

#include <cmath>

namespace vorn::modbus {

bool IsListedBaud(int32_t baud) {
  for (int32_t b : kBaudRates)
    if (b == baud) return true;
  return false;
}

ReadTimeouts ReadTimeoutsFor(int32_t baud) {
  ReadTimeouts t;
  if (baud <= 0) return t;
  // At 1200, 3500/1200 rounds to 3 ms and 1000/1200 rounds to 1 ms.
  t.intervalMs = std::lround(3500.0 / baud);
  t.multiplierMs = std::lround(1000.0 / baud);
  t.constantMs = 500;
  return t;
}

// At 9600, the quiet gap is 38,500,000/9600 = 4010 µs and the frame gap is 44,000,000/9600 = 4583
// µs.
int64_t QuietGapUs(int32_t baud) { return baud > 0 ? 38'500'000LL / baud : 0; }
int64_t FrameGapUs(int32_t baud) { return baud > 0 ? 44'000'000LL / baud : 0; }

}  // namespace vorn::modbus
