/*
 * Keeps the fake line's scheduled arrivals and host writes; FakeTransport reads them, and the
 * clock decides which bytes have arrived.
 */
#include "testing/FakeSerialLine.h"

#include "testing/FakeTransport.h"

namespace vorn {

std::unique_ptr<ByteTransport> FakeSerialLine::Open() {
  if (FailOpen) return nullptr;
  ++opens_;
  return std::make_unique<FakeTransport>(*this);
}

void FakeSerialLine::Feed(const std::vector<uint8_t>& bytes, int64_t delayMs, int64_t gapMs) {
  int64_t at = clock_.MonotonicMs() + delayMs;
  for (uint8_t b : bytes) {
    // Bytes keep their order on the wire.
    if (!pending_.empty() && pending_.back().at > at) at = pending_.back().at;
    pending_.push_back({at, b});
    at += gapMs;
  }
}

int FakeSerialLine::Arrived() const {
  const int64_t now = clock_.MonotonicMs();
  int n = 0;
  for (const Arrival& a : pending_) {
    if (a.at > now) break;
    ++n;
  }
  return n;
}

void FakeSerialLine::HostWrote(uint8_t b) {
  written_.push_back(b);
  outputBusyUntil_ = clock_.MonotonicMs() + OutputStuckMs;
  if (responder_) responder_(b);
}

}  // namespace vorn
