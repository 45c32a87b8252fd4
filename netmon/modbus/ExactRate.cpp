// Kept apart: <asm/termbits.h> (termios2) cannot share a file with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <errno.h>

#include <cstring>
#include <string>

#include "netmon/modbus/LineRate.h"

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace vorn::modbus {

bool SetExactRate(int fd, int32_t baud, std::string* error) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // Clears the output rate field and the input one (shifted by IBSHIFT) and sets BOTHER in both,
  // so the driver takes c_ispeed and c_ospeed as plain numbers.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(baud);
  t.c_ospeed = static_cast<speed_t>(baud);
  if (ioctl(fd, TCSETS2, &t) != 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  // The settings are read back because a driver may round the rate to one it can make; only an
  // exact output rate counts as success.
  struct termios2 back {};
  if (ioctl(fd, TCGETS2, &back) != 0 || back.c_ospeed != static_cast<speed_t>(baud)) {
    if (error) *error = "драйвер установил " + std::to_string(back.c_ospeed) + " бит/с";
    return false;
  }
  return true;
}

}  // namespace vorn::modbus
