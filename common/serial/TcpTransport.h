#pragma once
// A serial device server reached over TCP (raw socket mode): bytes pass
// through unchanged; line settings and modem lines belong to the server.
#include <memory>
#include <string>

#include "common/serial/ByteTransport.h"

namespace vorn {

class TcpTransport final : public ByteTransport {
 public:
  ~TcpTransport() override;
  // "host:port"; connecting is bounded by connectTimeoutMs.
  static std::unique_ptr<TcpTransport> Connect(const std::string& hostPort, std::string* error,
                                               int connectTimeoutMs = 3000);

  bool ApplySettings(const LineSettings& settings) override;
  int InputQueued() override;
  int OutputQueued() override;
  bool WaitInput(int64_t timeoutMs) override;
  bool WaitOutputDrained(int64_t timeoutMs) override;
  int Read(uint8_t* buf, int n) override;
  int Write(const uint8_t* buf, int n) override;
  bool SetDtr(bool) override { return true; }
  bool SetRts(bool) override { return true; }
  ModemLines GetModemLines() override { return {}; }
  uint16_t TakeLineErrors() override { return 0; }
  bool FlushInput() override;
  std::string Fault() override;

 private:
  explicit TcpTransport(int fd) : fd_(fd) {}
  int fd_ = -1;
  bool closed_ = false;  // the peer went away
  std::string why_;      // and why, when known
};

}  // namespace vorn
