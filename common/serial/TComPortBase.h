#pragma once
// What both port objects share: open on a transport, line parameters, DTR and
// RTS, and the status words. The main program's TComPort adds the traced
// byte exchange; the network monitor's TNetComPort adds carrier in GetStatus.
#include <cstdint>
#include <memory>
#include <string>

#include "common/serial/ByteTransport.h"

namespace vorn {

class TComPortBase {
 public:
  // Codes left in Status.
  static constexpr uint16_t kStatusOk = 0;
  static constexpr uint16_t kStatusTimeout = 0x10;
  static constexpr uint16_t kStatusFailed = 0x100;
  static constexpr uint16_t kStatusNoCarrier = 100;  // set by link management
  static constexpr uint16_t kStatusNotAcknowledged = 259;

  // Bits of GetStatus.
  static constexpr uint16_t kInputWaiting = 0x0001;
  static constexpr uint16_t kErrorBits = 0x001E;
  static constexpr uint16_t kOutputEmpty = 0x0020;
  static constexpr uint16_t kNotHolding = 0x0040;
  static constexpr uint16_t kDtrOn = 0x0100;
  static constexpr uint16_t kRtsOn = 0x0200;
  static constexpr uint16_t kCts = 0x1000;
  static constexpr uint16_t kDsr = 0x2000;
  static constexpr uint16_t kCarrier = 0x8000;

  // A null transport (opening failed) leaves Status 0x100; later calls then
  // fail harmlessly.
  explicit TComPortBase(std::unique_ptr<ByteTransport> transport);
  virtual ~TComPortBase();
  TComPortBase(const TComPortBase&) = delete;
  TComPortBase& operator=(const TComPortBase&) = delete;

  // divisor: baud = 115200 / divisor; parity 0 none, 1 even, 2 odd; stop bits
  // 0/1 one, 2 two; other selector values keep the previous setting.
  void SetParams(uint16_t divisor, uint8_t dataBits, uint8_t parity, uint32_t stopBits);
  // 0x100 asks DTR on, 0x200 RTS on; lines already so are not touched.
  void SetLines(uint16_t mask);
  virtual uint16_t GetStatus();
  // 0x8000 when carrier detect is on.
  uint16_t CarrierDetect();

  bool IsOpen() const { return transport_ != nullptr; }
  ByteTransport* Transport() { return transport_.get(); }
  const LineSettings& Settings() const { return settings_; }

  uint16_t Status = kStatusFailed;
  bool DtrOn = false;
  bool RtsOn = false;
  uint8_t Buffer[10] = {};

 protected:
  // Status bits without the carrier bit.
  uint16_t BaseStatus();

  std::unique_ptr<ByteTransport> transport_;
  LineSettings settings_;
};

}  // namespace vorn
