#pragma once
// Line rates of the network monitor and what they mean on the wire.
#include <cstdint>
#include <string>

namespace vorn::modbus {

constexpr int32_t kBaudRates[] = {1200,  2400,  4800,  9600,  14400, 19200,
                                  28800, 38400, 57600, 76800, 115200};
constexpr int32_t kDefaultBaud = 19200;

bool IsListedBaud(int32_t baud);

// The driver's read timeouts for a rate: the gap allowed between two bytes,
// the time per expected byte and the fixed part, in milliseconds.
struct ReadTimeouts {
  int64_t intervalMs = 0;
  int64_t multiplierMs = 0;
  int64_t constantMs = 500;
};
ReadTimeouts ReadTimeoutsFor(int32_t baud);

// Quiet time before a frame (3.5 characters of 11 bits) and the further gap
// before it is written (4 characters), in microseconds.
int64_t QuietGapUs(int32_t baud);
int64_t FrameGapUs(int32_t baud);

// Sets a rate termios has no constant for (14400, 28800, 76800) on a
// terminal device through termios2/BOTHER. False with the reason when the
// driver refuses it or does not keep it.
bool SetExactRate(int fd, int32_t baud, std::string* error);

}  // namespace vorn::modbus
