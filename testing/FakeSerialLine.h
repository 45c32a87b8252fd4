#pragma once
// A scripted serial line for tests: the device side feeds bytes that arrive
// at chosen moments of a FakeClock, and every byte the host writes is kept.
// Waiting on the line advances the fake clock instead of sleeping.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "common/Clock.h"
#include "common/serial/ByteTransport.h"
#include "testing/FakeClock.h"

namespace vorn {

class FakeSerialLine {
 public:
  explicit FakeSerialLine(FakeClock& clock) : clock_(clock) {}

  // A new host-side transport on this line (the line outlives reopenings).
  // Returns nullptr while FailOpen is set.
  std::unique_ptr<ByteTransport> Open();

  // Bytes that arrive delayMs from now, then one every gapMs.
  void Feed(const std::vector<uint8_t>& bytes, int64_t delayMs = 0, int64_t gapMs = 0);
  // Runs after every byte the host writes (the device's reaction).
  void SetResponder(std::function<void(uint8_t written)> responder) {
    responder_ = std::move(responder);
  }

  const std::vector<uint8_t>& Written() const { return written_; }
  void ClearWritten() { written_.clear(); }
  int OpenCount() const { return opens_; }
  // Bytes fed but not yet read by the host (arrived or still on the way).
  size_t Pending() const { return pending_.size(); }
  void DropPending() { pending_.clear(); }

  FakeClock& Clock() { return clock_; }

  // Knobs a test may turn.
  bool FailOpen = false;
  bool FailSettings = false;
  bool HasModemLines = true;  // false: behaves like a pseudo-terminal
  ModemLines Lines;
  uint16_t InjectErrors = 0;  // reported once by the next TakeLineErrors
  int OutputStuckMs = 0;      // the output queue stays busy this long per write

  // What the host did to the line.
  LineSettings Settings;
  bool Dtr = false;
  bool Rts = false;
  int DtrChanges = 0;
  int RtsChanges = 0;

 private:
  friend class FakeTransport;
  struct Arrival {
    int64_t at;
    uint8_t byte;
  };
  int Arrived() const;
  void HostWrote(uint8_t b);

  FakeClock& clock_;
  std::deque<Arrival> pending_;
  std::vector<uint8_t> written_;
  std::function<void(uint8_t)> responder_;
  int64_t outputBusyUntil_ = 0;
  int opens_ = 0;
};

}  // namespace vorn
