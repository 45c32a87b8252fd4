#pragma once
// A simulated Modbus network on an in-process line for tests of the master:
// the master's bytes reach the network at the clock's time and the replies
// are there at once. A wait for a reply that never comes lets the clock run
// its whole timeout (with a FakeClock: no real time).
#include <deque>
#include <memory>

#include "common/Clock.h"
#include "common/serial/ByteTransport.h"
#include "sim/SimModbusNetwork.h"

namespace vorn::sim {

class SimModbusLine {
 public:
  SimModbusLine(Clock& clock, SimModbusNetwork& network) : clock_(clock), network_(network) {}
  std::unique_ptr<ByteTransport> Open();
  SimModbusNetwork& Network() { return network_; }
  // Applied rates, newest last.
  std::vector<int> Rates;

 private:
  friend class SimModbusTransport;
  Clock& clock_;
  SimModbusNetwork& network_;
  std::deque<uint8_t> inbox_;
};

}  // namespace vorn::sim
