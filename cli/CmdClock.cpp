// vorn2ctl clock: reads the device clock registers and prints the time.
#include <cstdio>

#include "cli/CliLink.h"
#include "common/Bytes.h"
#include "common/DateTime.h"
#include "common/Log.h"

namespace vorn::cli {
namespace {

// Messages are prefixed "vorn2ctl clock:"; option errors use the default code 2 and device
// failures pass 1.
constexpr CommandFail Fail{"clock"};

int ReadClock(CliContext& ctx) {
  CliLink cl(ctx);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());
  if (!cl.Open()) return 1;
  uint8_t regs[10] = {};
  const bool ok = cl.Session().Service().ReadRTC(regs, 0, 10);
  // The link is closed as soon as the read returns and before any check, so every later return
  // leaves it closed and the destructor's Close does nothing.
  cl.Close();
  if (!ok) return Fail("the clock could not be read", 1);
  // Registers 0, 2, 4, 7, 8, 9: seconds, minutes, hours, day, month, year in BCD.
  for (int i : {0, 2, 4, 7, 8, 9}) {
    // Each field register must hold valid BCD before FromBcd runs; otherwise the raw bytes are
    // shown in hex.
    if (!IsValidBcd(regs[i])) {
      return Fail(
          "the device clock holds no valid time (" + vorn::log::Hex(regs, sizeof regs) + ")", 1);
    }
  }
  CivilDateTime c;
  c.second = FromBcd(regs[0]);
  c.minute = FromBcd(regs[2]);
  c.hour = FromBcd(regs[4]);
  c.day = FromBcd(regs[7]);
  c.month = FromBcd(regs[8]);
  // The year register holds two digits, read as 2000 to 2099.
  c.year = 2000 + FromBcd(regs[9]);
  // Valid BCD can still be an impossible time: month register 0x13 gives 13 and is refused here.
  if (!IsValidDate(c.year, c.month, c.day) || c.hour > 23 || c.minute > 59 || c.second > 59) {
    return Fail("the device clock holds no valid time (" + vorn::log::Hex(regs, sizeof regs) + ")",
                1);
  }
  std::printf("%s\n", FormatDateTime(EncodeDateTime(c)).c_str());
  return 0;
}

RegisterCommand reg("clock",
                    "clock --port P [--timeout TICKS] [--verbose]   print the device clock",
                    ReadClock);

}  // namespace
}  // namespace vorn::cli
