#pragma once
// The main program's serial port: single bytes with timeouts in 55 ms ticks,
// every byte traced into the transfer window, and the protocol session state
// kept on the port (speeds, session budget, serial, base timeout).
#include <cstdint>
#include <memory>
#include <string>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/serial/TComPortBase.h"
#include "common/serial/TransferTrace.h"

namespace vorn {

class TComPort final : public TComPortBase {
 public:
  static constexpr int kTickMs = 55;
  static constexpr int kPreWaitMs = 500;
  static constexpr int kLongPreWaitMs = 4000;
  // Bound on waiting for the output queue before a byte goes out.
  static constexpr int kDrainLimitMs = 2000;

  // Configures 9600 8N1 (SetParams(12, 8, 0, 1)) when the transport is there.
  // pump and trace may be null.
  TComPort(std::unique_ptr<ByteTransport> transport, Clock& clock, EventPump* pump,
           TransferTrace* trace);

  // Opens COM n (through ports.ini in programDir), a device path, or
  // tcp://host:port. A port that failed to open still exists with Status 0x100;
  // `error` receives the reason.
  static std::unique_ptr<TComPort> OpenNumber(int comNumber, const std::string& programDir,
                                              Clock& clock, EventPump* pump, TransferTrace* trace,
                                              std::string* error = nullptr);
  static std::unique_ptr<TComPort> OpenName(const std::string& name, Clock& clock, EventPump* pump,
                                            TransferTrace* trace, std::string* error = nullptr);

  void SendByte(uint8_t b);
  // Result is the byte received, or after a timeout (Status 0x10) the byte last
  // sent or received.
  uint8_t ReceiveByte(uint16_t timeoutTicks);
  // The pre-wait of every receive: up to 0.5 s (4 s with LongWait).
  bool WaitForData();

  Clock& GetClock() { return clock_; }
  EventPump* Pump() { return pump_; }
  TransferTrace* Trace() { return trace_; }

  int32_t SpeedHistory[8] = {};
  int32_t SessionBudget = 0;
  uint32_t BaseTimeout = 20;
  std::string Serial;  // digits only, at most 10
  bool LongWait = false;

 private:
  void ProcessMessages();

  Clock& clock_;
  EventPump* pump_;
  TransferTrace* trace_;
  uint16_t preWaitErrors_ = 0;
};

}  // namespace vorn
