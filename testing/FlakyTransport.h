#pragma once
// A transport over another one that a test can pull out like a USB adapter
// (every call then fails, Fault() says why, as a gone device does) and that
// can refuse one line rate like a driver without it.
//
//   auto state = std::make_shared<FlakyTransport::State>();
//   auto t = std::make_unique<FlakyTransport>(line.Open(), state);
//   state->unplugged = true;   // the line is gone for this transport
#include <memory>
#include <string>

#include "common/serial/ByteTransport.h"

namespace vorn {

class FlakyTransport final : public ByteTransport {
 public:
  struct State {
    bool unplugged = false;
    int refusedBaud = 0;  // ApplySettings fails for this rate
  };

  FlakyTransport(std::unique_ptr<ByteTransport> inner, std::shared_ptr<State> state)
      : inner_(std::move(inner)), state_(std::move(state)) {}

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
  void ExpectInput(int bytes) override { inner_->ExpectInput(bytes); }
  std::string Fault() override;

 private:
  // Once pulled out a transport stays dead, even when the state is reset:
  // only a new one works again.
  bool Dead();

  std::unique_ptr<ByteTransport> inner_;
  std::shared_ptr<State> state_;
  bool dead_ = false;
};

}  // namespace vorn
