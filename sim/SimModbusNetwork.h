#pragma once
// An RS-485 Modbus RTU network of simulated Ворн-2 devices on one line:
// bytes from the master are gathered into frames (a stale half frame is
// dropped), a frame with a good checksum goes to the device of its address,
// and the device's reply comes back with its checksum. Faults in the manner
// of a test server: addresses that stay silent, a checksum spoilt now and
// then, an exception now and then.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/SimModbusDevice.h"

namespace vorn::sim {

struct ModbusNetworkFaults {
  std::set<int> silentAddresses;  // present but never answering
  int corruptCrcEvery = 0;        // spoil the checksum of every K-th reply
  int exceptionEvery = 0;         // answer every K-th request with an exception
  uint8_t exceptionCode = 6;      // ... of this code (slave busy)
};

struct ModbusNetworkCounters {
  long frames = 0;     // complete frames with a good checksum
  long badFrames = 0;  // checksum wrong or unknown function
  long replies = 0;
  long silent = 0;       // frames left unanswered on purpose
  long spoilt = 0;       // replies sent with a wrong checksum
  long exceptions = 0;   // exceptions injected
  long unaddressed = 0;  // frames for an address nobody has
};

class SimModbusNetwork {
 public:
  // A half frame older than this is forgotten.
  static constexpr int64_t kStaleFrameMs = 100;

  SimModbusNetwork() = default;

  SimModbusDevice& Add(uint8_t address, const Scenario& scenario, int64_t monoMs,
                       ModbusDeviceOptions options = {});
  SimModbusDevice* Find(uint8_t address);
  ModbusNetworkFaults& Faults() { return faults_; }
  const ModbusNetworkCounters& Counters() const { return counters_; }
  // Every good request frame, kept when asked for (tests look at the wire).
  void KeepLog(bool on) { keepLog_ = on; }
  const std::vector<std::vector<uint8_t>>& Requests() const { return requests_; }
  const std::string& LastEvent() const { return lastEvent_; }

  // One byte from the master at monoMs; the reply, when the byte completes a
  // frame that is answered, is appended to `reply`.
  void Feed(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply);

 private:
  void Dispatch(const std::vector<uint8_t>& frame, int64_t monoMs, std::vector<uint8_t>& reply);

  std::vector<std::unique_ptr<SimModbusDevice>> devices_;
  ModbusNetworkFaults faults_;
  ModbusNetworkCounters counters_;
  std::vector<uint8_t> frame_;
  int64_t lastByteMs_ = 0;
  bool skipping_ = false;  // after a bad frame, until the line is quiet
  bool keepLog_ = false;
  std::vector<std::vector<uint8_t>> requests_;
  std::string lastEvent_;
};

}  // namespace vorn::sim
