/*
 * A byte transport that forwards each call to an owned inner transport and adds the sizes of
 * successful reads and writes to a caller's ByteCounts. Only Read and Write touch the counts;
 * settings, queue sizes, waits, modem lines, errors and input flushes are passed through
 * unchanged.
 */
#pragma once
// Passes every call to another transport and counts the bytes that went
// over the line in each direction.
#include <memory>

#include "common/serial/ByteTransport.h"

namespace vorn::e2e {

// Running totals; a caller can reset them with `counts = {}` to leave out bytes exchanged before a
// measurement.
struct ByteCounts {
  long written = 0;
  long read = 0;
};

// Owns the inner transport but only refers to the counts, so the ByteCounts must live at least as
// long as this object.
class CountingTransport final : public ByteTransport {
 public:
  CountingTransport(std::unique_ptr<ByteTransport> inner, ByteCounts& counts)
      : inner_(std::move(inner)), counts_(counts) {}

  bool ApplySettings(const LineSettings& s) override { return inner_->ApplySettings(s); }
  int InputQueued() override { return inner_->InputQueued(); }
  int OutputQueued() override { return inner_->OutputQueued(); }
  bool WaitInput(int64_t timeoutMs) override { return inner_->WaitInput(timeoutMs); }
  void ExpectInput(int bytes) override { inner_->ExpectInput(bytes); }
  bool WaitOutputDrained(int64_t timeoutMs) override {
    return inner_->WaitOutputDrained(timeoutMs);
  }
  // Only positive results are added: a zero or negative return (nothing read, or a failure) leaves
  // `read` unchanged.
  int Read(uint8_t* buf, int n) override {
    const int r = inner_->Read(buf, n);
    if (r > 0) counts_.read += r;
    return r;
  }
  // Adds what the inner transport reports as written, which can be less than `n`, not what was
  // asked for.
  int Write(const uint8_t* buf, int n) override {
    const int w = inner_->Write(buf, n);
    if (w > 0) counts_.written += w;
    return w;
  }
  bool SetDtr(bool on) override { return inner_->SetDtr(on); }
  bool SetRts(bool on) override { return inner_->SetRts(on); }
  ModemLines GetModemLines() override { return inner_->GetModemLines(); }
  uint16_t TakeLineErrors() override { return inner_->TakeLineErrors(); }
  bool FlushInput() override { return inner_->FlushInput(); }

 private:
  std::unique_ptr<ByteTransport> inner_;
  // Shared with whoever made the port, so several transports opened in turn can add to one total.
  ByteCounts& counts_;
};

}  // namespace vorn::e2e
