#pragma once
// A simulated device on an in-process line, for tests of the host's link
// code without a pseudo-terminal: the host's bytes go to the device's
// protocol engine at the clock's time, and its reply bytes arrive one by one
// at the line's speed. With a FakeClock a whole download runs in
// milliseconds. The device lives as long as the line; each Open is a new
// port on it. With a modem, the host talks to the modem in front of the
// device; the modem keeps its call across Opens (a port closed and opened
// again does not hang up).
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "common/Clock.h"
#include "common/serial/ByteTransport.h"
#include "sim/DeviceProtocol.h"
#include "sim/SimDevice.h"
#include "sim/SimModem.h"

namespace vorn::sim {

class SimLine {
 public:
  SimLine(Clock& clock, const Scenario& scenario, ProtocolFaults faults = {},
          std::optional<ModemOptions> modem = {});

  std::unique_ptr<ByteTransport> Open();

  SimDevice& Device() { return device_; }
  // The device's counters, and its log of the budgets and frames the host sent.
  const DeviceProtocol& Protocol() const { return protocol_; }
  // The device's faults, to change between requests.
  ProtocolFaults& Faults() { return protocol_.Faults(); }
  // Every byte the host has written, in order.
  const std::vector<uint8_t>& HostBytes() const { return written_; }
  // The modem in front of the device, or null without one.
  SimModem* Modem() { return modem_ ? &*modem_ : nullptr; }
  // The device stays silent (a cable pulled out) while set; a modem in front
  // of it still answers.
  bool Unplugged = false;
  int Baud = 9600;
  // A device slow to answer: a reply starts ReplyDelayMs after its request,
  // and its bytes leave ByteGapMs apart on top of the line speed. The modem's
  // own output is not slowed.
  int64_t ReplyDelayMs = 0;
  int64_t ByteGapMs = 0;

 private:
  friend class SimTransport;
  struct Pending {
    int64_t atUs;
    uint8_t byte;
  };
  void HostWrote(uint8_t byte);
  // Puts bytes on the line from atUs on, after what is still being sent.
  void Send(const std::vector<uint8_t>& bytes, int64_t atUs, int64_t gapUs);
  void Schedule(const std::vector<SimModem::Timed>& out);
  // Lets the modem emit what has fallen due; every poll of the host's does.
  void PumpModem();
  // Ends a wait of the host's early when modem output falls due.
  bool WaitWithModem(int64_t timeoutMs);
  int Arrived() const;  // bytes whose time has come
  int64_t NowUs() const { return clock_.MonotonicMs() * 1000; }

  Clock& clock_;
  SimDevice device_;
  DeviceProtocol protocol_;
  std::optional<SimModem> modem_;
  std::deque<Pending> pending_;
  std::vector<uint8_t> written_;
  int64_t lineFreeUs_ = 0;  // when the last byte sent to the host is on the wire
};

}  // namespace vorn::sim
