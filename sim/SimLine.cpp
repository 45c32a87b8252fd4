#include "sim/SimLine.h"

#include <algorithm>

namespace vorn::sim {

// The port side of a SimLine.
class SimTransport final : public ByteTransport {
 public:
  explicit SimTransport(SimLine& line) : line_(line) {}

  bool ApplySettings(const LineSettings& settings) override {
    if (settings.baud > 0) line_.Baud = settings.baud;
    return true;
  }
  int InputQueued() override { return line_.Arrived(); }
  int OutputQueued() override { return 0; }
  bool WaitInput(int64_t timeoutMs) override {
    if (timeoutMs < 0) timeoutMs = 0;
    if (line_.Arrived() > 0) return true;
    int64_t wait = timeoutMs;
    if (!line_.pending_.empty()) {
      // Up to the next byte's arrival, rounded up to whole milliseconds.
      const int64_t untilUs = line_.pending_.front().atUs - line_.NowUs();
      wait = std::min(timeoutMs, (untilUs + 999) / 1000);
    }
    line_.clock_.SleepMs(wait);
    return line_.Arrived() > 0;
  }
  bool WaitOutputDrained(int64_t) override { return true; }
  int Read(uint8_t* buf, int n) override {
    int got = 0;
    const int ready = line_.Arrived();
    while (got < n && got < ready) {
      buf[got++] = line_.pending_.front().byte;
      line_.pending_.pop_front();
    }
    return got;
  }
  int Write(const uint8_t* buf, int n) override {
    for (int i = 0; i < n; ++i) line_.HostWrote(buf[i]);
    return n;
  }
  bool SetDtr(bool) override { return true; }
  bool SetRts(bool) override { return true; }
  ModemLines GetModemLines() override { return {}; }
  uint16_t TakeLineErrors() override { return 0; }
  bool FlushInput() override {
    const int ready = line_.Arrived();
    for (int i = 0; i < ready; ++i) line_.pending_.pop_front();
    return true;
  }

 private:
  SimLine& line_;
};

SimLine::SimLine(Clock& clock, const Scenario& scenario, ProtocolFaults faults)
    : clock_(clock), device_(scenario, clock.MonotonicMs()), protocol_(device_, faults) {
  protocol_.KeepLog(true);
}

std::unique_ptr<ByteTransport> SimLine::Open() { return std::make_unique<SimTransport>(*this); }

void SimLine::HostWrote(uint8_t byte) {
  written_.push_back(byte);
  if (Unplugged) return;
  std::vector<uint8_t> reply;
  protocol_.Feed(byte, clock_.MonotonicMs(), reply);
  if (reply.empty()) return;
  // Ten bits a byte on the wire, after whatever the device is still sending.
  const int64_t byteUs = 10'000'000 / std::max(Baud, 1);
  int64_t at = std::max(lineFreeUs_, NowUs() + ReplyDelayMs * 1000);
  for (size_t i = 0; i < reply.size(); ++i) {
    if (i > 0) at += ByteGapMs * 1000;
    at += byteUs;
    pending_.push_back({at, reply[i]});
  }
  lineFreeUs_ = at;
}

int SimLine::Arrived() const {
  const int64_t now = NowUs();
  int n = 0;
  for (const Pending& p : pending_) {
    if (p.atUs > now) break;
    ++n;
  }
  return n;
}

}  // namespace vorn::sim
