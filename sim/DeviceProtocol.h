#pragma once
// The device's side of the service protocol, byte by byte: the "SYS"
// handshake and its session budget, paired request frames (each byte sent as
// its complement, then itself), clock and flash reads with the device
// checksum, clock writes answered 'K', and the raw 'n' current-values request.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimDevice.h"

namespace vorn::sim {

struct ProtocolFaults {
  int corruptCrcEvery = 0;   // spoil the checksum of every K-th read reply
  int silentHandshakes = 0;  // ignore the first K handshakes
};

struct ProtocolCounters {
  int handshakes = 0;        // answered
  int silentHandshakes = 0;  // ignored on purpose
  int clockReads = 0;
  int flashReads = 0;
  int clockWrites = 0;
  int currentValues = 0;
  int corruptedReplies = 0;
  int badFrames = 0;       // pair or command not valid
  int outsideSession = 0;  // valid frames ignored: no session or budget spent
};

class DeviceProtocol {
 public:
  // Gap after which a half-received frame is forgotten.
  static constexpr int64_t kFrameGapMs = 2000;
  // After a garbled frame the rest of its bytes are let pass until the line
  // has been quiet this long (a "SYS" still gets through).
  static constexpr int64_t kResyncGapMs = 200;

  explicit DeviceProtocol(SimDevice& device, ProtocolFaults faults = {});

  // One byte from the host, received at monoMs. Reply bytes, when the byte
  // completes a request, are appended to `reply`.
  void Feed(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply);

  bool InSession() const { return requestsLeft_ > 0; }
  int RequestsLeft() const { return requestsLeft_; }
  const ProtocolCounters& Counters() const { return counters_; }
  // Short description of the last request served, for the console trace.
  const std::string& LastRequest() const { return lastRequest_; }

 private:
  enum class State { Idle, AwaitBudget, Frame, Discard };

  void IdleByte(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply);
  void Handshake(std::vector<uint8_t>& reply);
  void FrameByte(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply);
  size_t ExpectedLength() const;  // 0 while not yet known
  void Execute(int64_t monoMs, std::vector<uint8_t>& reply);
  void AppendChecked(const uint8_t* data, int count, std::vector<uint8_t>& reply);
  void ResetFrame();

  SimDevice& device_;
  ProtocolFaults faults_;
  ProtocolCounters counters_;
  State state_ = State::Idle;
  uint8_t window_[3] = {0, 0, 0};  // last raw bytes, for "SYS"
  int handshakesSeen_ = 0;
  int requestsLeft_ = 0;
  int checkedReplies_ = 0;
  std::vector<uint8_t> frame_;  // decoded request bytes
  bool havePairHead_ = false;
  uint8_t pairHead_ = 0;
  int64_t lastByteMs_ = 0;
  std::string lastRequest_;
};

}  // namespace vorn::sim
