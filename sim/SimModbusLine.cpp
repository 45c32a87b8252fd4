/*
 * Provides the transport a Modbus master uses on a simulated network. Each written byte goes to
 * the network at the clock's current time, and any reply bytes it produces land in the inbox at
 * once. Reads and polls only drain that inbox.
 */
#include "sim/SimModbusLine.h"

#include <algorithm>

namespace vorn::sim {

class SimModbusTransport final : public ByteTransport {
 public:
  explicit SimModbusTransport(SimModbusLine& line) : line_(line) {}
  bool ApplySettings(const LineSettings& s) override {
    // Every applied rate is recorded, zero included, and it changes nothing on this line.
    line_.Rates.push_back(s.baud);
    return true;
  }
  int InputQueued() override { return static_cast<int>(line_.inbox_.size()); }
  int OutputQueued() override { return 0; }
  bool WaitInput(int64_t timeoutMs) override {
    if (!line_.inbox_.empty()) return true;
    // Replies appear only during Write, so an empty inbox means the whole timeout is slept. With a
    // FakeClock, that only advances its time.
    line_.clock_.SleepMs(std::max<int64_t>(timeoutMs, 0));
    return false;
  }
  bool WaitOutputDrained(int64_t) override { return true; }
  int Read(uint8_t* buf, int n) override {
    int k = 0;
    while (k < n && !line_.inbox_.empty()) {
      buf[k++] = line_.inbox_.front();
      line_.inbox_.pop_front();
    }
    return k;
  }
  int Write(const uint8_t* buf, int n) override {
    std::vector<uint8_t> reply;
    for (int i = 0; i < n; ++i) line_.network_.Feed(buf[i], line_.clock_.MonotonicMs(), reply);
    line_.inbox_.insert(line_.inbox_.end(), reply.begin(), reply.end());
    return n;
  }
  bool SetDtr(bool) override { return true; }
  bool SetRts(bool) override { return true; }
  ModemLines GetModemLines() override { return {}; }
  uint16_t TakeLineErrors() override { return 0; }
  bool FlushInput() override {
    line_.inbox_.clear();
    return true;
  }

 private:
  SimModbusLine& line_;
};

std::unique_ptr<ByteTransport> SimModbusLine::Open() {
  return std::make_unique<SimModbusTransport>(*this);
}

}  // namespace vorn::sim
