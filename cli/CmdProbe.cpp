// vorn2ctl probe: the service handshake; prints the device's serial number.
#include <cstdio>

#include "cli/CliLink.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"probe"};

int Probe(CliContext& ctx) {
  CliLink cl(ctx);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());
  if (!cl.Open()) return 1;
  DirectLink& link = cl.Link();
  // Cleared first so that a number present after the handshake can only have come from this
  // answer.
  link.CurrentDeviceNumber.clear();
  const ServiceEntry answer = cl.Session().Service().EnterServiceMode(DeviceService::kBudgetTest);
  // Taken before Close; with no port the serial stays empty.
  const std::string serial = link.Port() ? link.Port()->Serial : std::string();
  cl.Close();
  // Success needs both the Entered answer and a device number.
  if (answer != ServiceEntry::Entered || link.CurrentDeviceNumber.empty()) {
    return Fail("the device did not answer the handshake", 1);
  }
  // Only the number goes to stdout, so scripts can read it; the serial text goes to stderr.
  std::printf("%s\n", link.CurrentDeviceNumber.c_str());
  std::fprintf(stderr, "serial as sent by the device: %s\n", serial.c_str());
  return 0;
}

RegisterCommand reg(
    "probe", "probe --port P [--timeout TICKS] [--verbose]   handshake, print the serial number",
    Probe);

}  // namespace
}  // namespace vorn::cli
