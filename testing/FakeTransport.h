/*
 * Declares a ByteTransport that overrides every operation to act on a FakeSerialLine held by
 * reference; the bodies are defined out of line.
 */
#pragma once
// Host end of a FakeSerialLine.
#include "common/serial/ByteTransport.h"

namespace vorn {

class FakeSerialLine;

class FakeTransport final : public ByteTransport {
 public:
  explicit FakeTransport(FakeSerialLine& line) : line_(line) {}

  bool ApplySettings(const LineSettings& settings) override;
  int InputQueued() override;
  int OutputQueued() override;
  bool WaitInput(int64_t timeoutMs) override;
  bool WaitOutputDrained(int64_t timeoutMs) override;
  int Read(uint8_t* buf, int n) override;
  int Write(const uint8_t* buf, int n) override;
  bool SetDtr(bool on) override;
  bool SetRts(bool on) override;
  ModemLines GetModemLines() override;
  uint16_t TakeLineErrors() override;
  bool FlushInput() override;

 private:
  // Not owned, so the line must outlive this transport.
  FakeSerialLine& line_;
};

}  // namespace vorn
