#pragma once
// The cable link of the main program: owns the one current port (or the
// modem's), opens and closes it, and runs the device's service protocol
// over it. The links through a network monitor are TavloLink's; LinkRoute
// picks one of the two when a link opens.
//
// Typical use (console tool, simulator tests):
//   DirectPortSettings s; s.PortName = "/dev/pts/7";
//   DirectLink link(host, fields); link.SetPortSettings(s);
//   link.BeginTransfer(); link.OpenLink();
//   uint8_t image[4096];
//   for (int k = 0; k < 16; ++k) link.ReadFLASH(image + 256 * k, 0, 256 * k, 256);
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/Host.h"
#include "common/serial/TComPort.h"
#include "common/serial/TransferTrace.h"
#include "main/link/CurrentValuesRecord.h"
#include "main/link/DeviceService.h"
#include "main/link/DirectPortSettings.h"
#include "main/link/LinkFields.h"
#include "main/link/ModemControl.h"
#include "main/link/ReadObserver.h"

namespace vorn {

class DirectLink final : public DeviceService {
 public:
  // Failed requests in a row before the read asks whether to go on.
  static constexpr int kFailuresBeforeQuestion = 20;
  // Below this many bytes per second a request counts as failed.
  static constexpr int kMinSpeed = 100;

  DirectLink(Host& host, LinkFields& fields);
  ~DirectLink() override;

  void SetPortSettings(const DirectPortSettings& settings) { settings_ = settings; }
  const DirectPortSettings& PortSettings() const { return settings_; }
  void SetModemControl(ModemControl* modem) { modem_ = modem; }
  // Who is told the steps of every block read (the transfer window's
  // TransferReadTrace); none by default or with null.
  void SetReadObserver(ReadObserver* observer);

  // The current port (null when none) and its replacement by the modem code.
  TComPort* Port() { return port_.get(); }
  void ReplacePort(std::unique_ptr<TComPort> port) { port_ = std::move(port); }
  // A new port on the configured COM number / name (Status 0x100 when it
  // could not be opened), not yet installed.
  std::unique_ptr<TComPort> CreatePort(std::string* error = nullptr);
  TransferTrace& Trace() { return trace_; }
  Host& GetHost() { return host_; }
  LinkFields& Fields() { return fields_; }

  // A new transfer starts clean: AbortCode := 0, UserAbort := false.
  void BeginTransfer();

  // Link management. CloseLink hangs up a modem call of "RS232".
  bool OpenLink() override;
  void CloseLink() override;
  void OpenDirectPort();
  void FreePort();

  // Service protocol over the cable.
  void ResetPort();
  void SendPair(uint8_t b);
  ServiceEntry EnterServiceMode(uint8_t budget) override;
  bool ReadRTC(uint8_t* dest, int address, int count) override;
  bool ReadFLASH(uint8_t* dest, int sector, int address, int count) override;
  // True when the device answered 'K'; otherwise Status is not 0 (259 for a
  // wrong answer).
  bool WriteBlock(uint8_t letter, uint8_t address, uint8_t count, const uint8_t* data);
  // Sets the device clock to the host's local time; true when acknowledged.
  // The link is opened and the session entered through `through` (the
  // session's route); the block goes out on the cable port.
  bool WriteDeviceClock(DeviceService& through);
  bool WriteDeviceClock() { return WriteDeviceClock(*this); }
  // The 10 clock bytes WriteDeviceClock sends for a moment.
  static void ClockBlock(TDateTime when, uint8_t block[10]);
  // True when all 48 bytes arrived in time and the record starts with 0xC9.
  bool RequestCurrentValues(int limitMs, CurrentValuesRecord& record,
                            const CurrentValuesWait& wait = {});
  // Bytes per second since startMs (monotonic), recorded in the port's speed
  // history and shown averaged in the speed text. With `receivedBytes` the
  // text shows instead the rate of the bytes actually received since
  // startMs: the requested count over the first request's time is no speed
  // the line ever had.
  int MeasureSpeed(int64_t startMs, int byteCount, int receivedBytes = -1);

  // Failed handshake retries in a row, for the whole run.
  int RepeatConnectDevice = 0;
  // Serial number of the last successful handshake, without leading zeros.
  std::string CurrentDeviceNumber;
  // Why the last port opening failed (for the console).
  std::string LastOpenError;

 private:
  // One block read: the request frame, the reply checked against its
  // checksum, and whether a failed block is asked for again.
  struct Reply {
    int received = 0;      // data bytes that arrived
    uint16_t crc = 0;      // computed over them
    uint16_t sent = 0;     // the checksum the device sent
    bool missing = false;  // a byte did not arrive in time
  };
  bool ReadDirect(ReadKind kind, uint8_t* dest, int sector, int address, int count);
  // Enters service mode when the session ran out; false ends the read.
  bool EnsureSession(ReadKind kind, const std::string& noLink);
  void SendRequest(ReadKind kind, int sector, int address, int chunk);
  Reply ReceiveReply(int chunk, uint8_t* into);
  // After a failed block: false when the user declined to go on.
  bool RetryAfterFailure(int& failures, const std::string& noLink);
  char Handshake(uint8_t budget);
  char Completion(char a, uint8_t budget);
  bool PortOk() const { return port_ && port_->Status == 0; }
  uint8_t Read(uint16_t ticks);
  void Log(const std::string& line);
  void Show(TransferLabel label, const std::string& text);
  void Pump();
  void PauseMs(int64_t ms);  // waits with message processing

  Host& host_;
  LinkFields& fields_;
  DirectPortSettings settings_;
  ModemControl* modem_ = nullptr;
  ReadObserver* observer_ = nullptr;
  TransferTrace trace_;
  std::unique_ptr<TComPort> port_;
};

}  // namespace vorn
