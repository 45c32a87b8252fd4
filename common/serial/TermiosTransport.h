#pragma once
// A local serial device (or pseudo-terminal) through termios and ioctl.
// Pseudo-terminals have no modem lines: those ioctls fail with ENOTTY, which
// is taken as "lines set, CTS/DSR/carrier on".
#include <memory>
#include <string>

#include "common/serial/ByteTransport.h"

namespace vorn {

class TermiosTransport final : public ByteTransport {
 public:
  ~TermiosTransport() override;
  // Opens exclusively, non-blocking, without becoming the controlling tty.
  static std::unique_ptr<TermiosTransport> Open(const std::string& path, std::string* error);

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
  bool FlushOutput() override;
  void ExpectInput(int bytes) override { expected_ = bytes > 0 ? bytes : 0; }
  std::string Fault() override;

  int Fd() const { return fd_; }

 private:
  explicit TermiosTransport(int fd) : fd_(fd) {}
  bool SetModemBit(int bit, bool on);
  void CollectFewMore(int64_t deadlineMs);
  void NoteFault(const std::string& why);

  std::string fault_;

  int fd_ = -1;
  int baud_ = 9600;
  bool haveCounts_ = false;
  // Pseudo-terminals answer ENOTTY to the line ioctls every time; asking once
  // keeps the per-byte status query cheap.
  bool noModemLines_ = false;
  bool noLineCounts_ = false;
  // Bytes read from the driver but not yet handed out.
  uint8_t inbox_[512];
  int head_ = 0;
  int pending_ = 0;
  int expected_ = 0;  // bytes the reader still waits for, when it said so
  int lastOverrun_ = 0, lastParity_ = 0, lastFrame_ = 0, lastBrk_ = 0;
};

}  // namespace vorn
