/*
 * Joins the host's transport to the simulated device, and to an optional modem, inside one
 * process. Host bytes reach the protocol engine or the modem at the clock's current time. Every
 * reply byte is queued with the microsecond at which it finishes arriving at the configured baud.
 * Reads, polls and waits see only bytes whose time has passed. With a modem, each poll first lets
 * the modem emit output that has fallen due, so its delayed answers appear without any host write.
 */
#include "sim/SimLine.h"

#include <algorithm>

namespace vorn::sim {

// The port side of a SimLine.
class SimTransport final : public ByteTransport {
 public:
  explicit SimTransport(SimLine& line) : line_(line) {}

  bool ApplySettings(const LineSettings& settings) override {
    // A zero or negative baud leaves the line speed unchanged.
    if (settings.baud > 0) line_.Baud = settings.baud;
    return true;
  }
  int InputQueued() override {
    line_.PumpModem();
    return line_.Arrived();
  }
  int OutputQueued() override { return 0; }
  bool WaitInput(int64_t timeoutMs) override {
    if (timeoutMs < 0) timeoutMs = 0;
    // Modem output can fall due during the wait, so a single sleep could miss it.
    if (line_.modem_) return line_.WaitWithModem(timeoutMs);
    if (line_.Arrived() > 0) return true;
    int64_t wait = timeoutMs;
    if (!line_.pending_.empty()) {
      // Up to the next byte's arrival, rounded up to whole milliseconds.
      const int64_t untilUs = line_.pending_.front().atUs - line_.NowUs();
      // If the next byte is due in 1500 µs, the sleep is 2 ms, and it never runs past the timeout.
      wait = std::min(timeoutMs, (untilUs + 999) / 1000);
    }
    line_.clock_.SleepMs(wait);
    return line_.Arrived() > 0;
  }
  bool WaitOutputDrained(int64_t) override { return true; }
  int Read(uint8_t* buf, int n) override {
    line_.PumpModem();
    int got = 0;
    const int ready = line_.Arrived();
    // Only bytes already arrived are handed over, in queue order.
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
  ModemLines GetModemLines() override {
    ModemLines lines;
    if (line_.modem_) {
      line_.PumpModem();
      lines.carrier = line_.modem_->Carrier(line_.clock_.MonotonicMs());
    }
    return lines;
  }
  uint16_t TakeLineErrors() override { return 0; }
  bool FlushInput() override {
    line_.PumpModem();
    const int ready = line_.Arrived();
    // Bytes still on their way stay queued and arrive later.
    for (int i = 0; i < ready; ++i) line_.pending_.pop_front();
    return true;
  }

 private:
  SimLine& line_;
};

SimLine::SimLine(Clock& clock, const Scenario& scenario, ProtocolFaults faults,
                 std::optional<ModemOptions> modem)
    : clock_(clock), device_(scenario, clock.MonotonicMs()), protocol_(device_, faults) {
  protocol_.KeepLog(true);
  if (modem) {
    // The modem passes data bytes to the device only while it is plugged in, and the modem keeps
    // answering either way.
    modem_.emplace(
        [this](uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
          if (!Unplugged) protocol_.Feed(byte, monoMs, reply);
        },
        *modem);
  }
}

std::unique_ptr<ByteTransport> SimLine::Open() { return std::make_unique<SimTransport>(*this); }

void SimLine::HostWrote(uint8_t byte) {
  // Bytes are logged before routing, so bytes sent to the modem or to an unplugged device are
  // logged as well.
  written_.push_back(byte);
  if (modem_) {
    std::vector<SimModem::Timed> out;
    modem_->Feed(byte, clock_.MonotonicMs(), out);
    Schedule(out);
    return;
  }
  if (Unplugged) return;
  std::vector<uint8_t> reply;
  protocol_.Feed(byte, clock_.MonotonicMs(), reply);
  Send(reply, NowUs() + ReplyDelayMs * 1000, ByteGapMs * 1000);
}

void SimLine::Send(const std::vector<uint8_t>& bytes, int64_t atUs, int64_t gapUs) {
  if (bytes.empty()) return;
  // Ten bits a byte on the wire, after whatever is still being sent.
  const int64_t byteUs = 10'000'000 / std::max(Baud, 1);
  // Starting no earlier than lineFreeUs_ keeps each reply behind the previous one, so the queue
  // stays in time order.
  int64_t at = std::max(lineFreeUs_, atUs);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) at += gapUs;
    at += byteUs;
    pending_.push_back({at, bytes[i]});
  }
  lineFreeUs_ = at;
}

void SimLine::Schedule(const std::vector<SimModem::Timed>& out) {
  for (const SimModem::Timed& t : out) {
    if (t.fromDevice) {
      // Device bytes relayed by the modem get the device's delay and gap, while the modem's own
      // output gets neither.
      Send(t.bytes, (t.atMs + ReplyDelayMs) * 1000, ByteGapMs * 1000);
    } else {
      Send(t.bytes, t.atMs * 1000, 0);
    }
  }
}

void SimLine::PumpModem() {
  if (!modem_) return;
  std::vector<SimModem::Timed> out;
  modem_->Advance(clock_.MonotonicMs(), out);
  Schedule(out);
}

bool SimLine::WaitWithModem(int64_t timeoutMs) {
  const int64_t deadline = clock_.MonotonicMs() + timeoutMs;
  for (;;) {
    PumpModem();
    if (Arrived() > 0) return true;
    const int64_t now = clock_.MonotonicMs();
    if (now >= deadline) return false;
    // Until the deadline, the next byte's arrival (whole milliseconds, rounded
    // up) or the modem's next output, whichever comes first.
    int64_t wait = deadline - now;
    if (!pending_.empty()) wait = std::min(wait, (pending_.front().atUs - NowUs() + 999) / 1000);
    if (const auto due = modem_->NextDueMs()) wait = std::min(wait, *due - now);
    // The sleep is at least 1 ms, so a due time that is already past or equal to now still lets
    // the clock move before the next poll.
    clock_.SleepMs(std::max<int64_t>(wait, 1));
  }
}

int SimLine::Arrived() const {
  const int64_t now = NowUs();
  int n = 0;
  for (const Pending& p : pending_) {
    // Counting stops at the first byte still in flight, which relies on the queue being in time
    // order.
    if (p.atUs > now) break;
    ++n;
  }
  return n;
}

}  // namespace vorn::sim
