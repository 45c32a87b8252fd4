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

// Counts of "the first K" go down as the faults are spent, so a test may set
// one again in the middle of a session.
struct ProtocolFaults {
  int corruptCrcEvery = 0;   // spoil the checksum of every K-th read reply
  int corruptCrcFirst = 0;   // spoil the checksums of the first K read replies
  int silentHandshakes = 0;  // ignore the first K handshakes
  int silentReplies = 0;     // leave the first K reads or current-values requests unanswered
  int cutReplies = 0;        // the first K read or current-values replies stop after cutAfter bytes
  int cutAfter = 10;
  bool zeroFlash = false;     // flash reads back as zeros
  int writeReply = -1;        // answer every write with this byte (-1: 'K' or 'N' as it went)
  bool silentWrites = false;  // writes are carried out but never answered
  int valuesMark = -1;        // first byte of current-values records (-1: the valid mark)
};

struct ProtocolCounters {
  int handshakes = 0;        // answered
  int silentHandshakes = 0;  // ignored on purpose
  int clockReads = 0;
  int flashReads = 0;
  int clockWrites = 0;
  int currentValues = 0;
  int corruptedReplies = 0;
  int silentReplies = 0;  // left unanswered on purpose
  int cutReplies = 0;
  int badFrames = 0;       // pair or command not valid
  int outsideSession = 0;  // valid frames ignored: no session or budget spent
};

// What the host sent, for tests that look at the wire: the budget byte of
// every answered handshake and every complete request frame, decoded.
struct RequestLog {
  std::vector<uint8_t> budgets;
  std::vector<std::vector<uint8_t>> frames;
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
  ProtocolFaults& Faults() { return faults_; }
  // Off by default: a simulator serving for days must not grow without end.
  void KeepLog(bool on) { keepLog_ = on; }
  const RequestLog& Log() const { return log_; }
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
  // Applies the reply faults to a read or current-values reply.
  void Answer(const std::vector<uint8_t>& full, std::vector<uint8_t>& reply);
  void ResetFrame();

  SimDevice& device_;
  ProtocolFaults faults_;
  ProtocolCounters counters_;
  State state_ = State::Idle;
  uint8_t window_[3] = {0, 0, 0};  // last raw bytes, for "SYS"
  int requestsLeft_ = 0;
  int checkedReplies_ = 0;
  std::vector<uint8_t> frame_;  // decoded request bytes
  bool havePairHead_ = false;
  uint8_t pairHead_ = 0;
  int64_t lastByteMs_ = 0;
  std::string lastRequest_;
  bool keepLog_ = false;
  RequestLog log_;
};

}  // namespace vorn::sim
