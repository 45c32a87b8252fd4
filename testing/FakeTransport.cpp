/*
 * Serves a FakeSerialLine as a host-side transport. Reads take only bytes whose arrival time has
 * come, and waits advance the shared fake clock rather than sleeping, so a wait moves the test's
 * time forward.
 */
#include "testing/FakeTransport.h"

#include "testing/FakeSerialLine.h"

namespace vorn {

bool FakeTransport::ApplySettings(const LineSettings& settings) {
  if (line_.FailSettings) return false;
  line_.Settings = settings;
  return true;
}

int FakeTransport::InputQueued() { return line_.Arrived(); }

int FakeTransport::OutputQueued() {
  return line_.clock_.MonotonicMs() < line_.outputBusyUntil_ ? 1 : 0;
}

bool FakeTransport::WaitInput(int64_t timeoutMs) {
  if (timeoutMs < 0) timeoutMs = 0;
  if (line_.Arrived() > 0) return true;
  const int64_t now = line_.clock_.MonotonicMs();
  // Advances only as far as the first pending byte when it lands within the timeout: at 100, with
  // a byte due at 130 and a timeout of 50, the clock stops at 130 and the call returns true.
  if (!line_.pending_.empty() && line_.pending_.front().at - now <= timeoutMs) {
    line_.clock_.Advance(line_.pending_.front().at - now);
  } else {
    line_.clock_.Advance(timeoutMs);
  }
  return line_.Arrived() > 0;
}

bool FakeTransport::WaitOutputDrained(int64_t timeoutMs) {
  const int64_t wait = line_.outputBusyUntil_ - line_.clock_.MonotonicMs();
  if (wait <= 0) return true;
  if (wait > timeoutMs) {
    line_.clock_.Advance(timeoutMs);
    return false;
  }
  line_.clock_.Advance(wait);
  return true;
}

int FakeTransport::Read(uint8_t* buf, int n) {
  int got = 0;
  const int ready = line_.Arrived();
  while (got < n && got < ready) {
    buf[got++] = line_.pending_.front().byte;
    line_.pending_.pop_front();
  }
  return got;
}

int FakeTransport::Write(const uint8_t* buf, int n) {
  for (int i = 0; i < n; ++i) line_.HostWrote(buf[i]);
  return n;
}

bool FakeTransport::SetDtr(bool on) {
  line_.Dtr = on;
  ++line_.DtrChanges;
  return true;
}

bool FakeTransport::SetRts(bool on) {
  line_.Rts = on;
  ++line_.RtsChanges;
  return true;
}

ModemLines FakeTransport::GetModemLines() {
  return line_.HasModemLines ? line_.Lines : ModemLines{};
}

uint16_t FakeTransport::TakeLineErrors() {
  const uint16_t e = line_.InjectErrors;
  // Injected errors are reported once, then cleared.
  line_.InjectErrors = 0;
  return e;
}

bool FakeTransport::FlushInput() {
  const int ready = line_.Arrived();
  // Only arrived bytes are flushed; those still on the way stay queued.
  for (int i = 0; i < ready; ++i) line_.pending_.pop_front();
  return true;
}

}  // namespace vorn
