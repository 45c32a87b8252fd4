#pragma once
// The device link of the main program: owns the one current port, opens and
// closes the link of the configured kind, and runs the device's service
// protocol over the cable. For "RS485" and "RS232L" the service operations go
// to the monitor service set with SetMonitorService.
//
// Typical use (console tool, simulator tests):
//   DirectPortSettings s; s.PortName = "/dev/pts/7";
//   DeviceLink link(host, fields); link.SetPortSettings(s);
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

namespace vorn {

struct CurrentValuesWait {
  std::function<bool()> Stop;               // the caller's stop flag
  std::function<void(int seconds)> Waited;  // show the seconds waited
};

class DeviceLink final : public DeviceService {
 public:
  // Budgets the callers pass to EnterServiceMode.
  static constexpr uint8_t kBudgetClock = 250;
  static constexpr uint8_t kBudgetFlash = 249;
  static constexpr uint8_t kBudgetTest = 1;
  static constexpr uint8_t kBudgetClockWrite = 50;
  // Failed requests in a row before the read asks whether to go on.
  static constexpr int kFailuresBeforeQuestion = 20;
  // Below this many bytes per second a request counts as failed.
  static constexpr int kMinSpeed = 100;

  DeviceLink(Host& host, LinkFields& fields);
  ~DeviceLink() override;

  void SetPortSettings(const DirectPortSettings& settings) { settings_ = settings; }
  const DirectPortSettings& PortSettings() const { return settings_; }
  void SetModemControl(ModemControl* modem) { modem_ = modem; }
  // The service of "RS485" / "RS232L"; without one those kinds fail to open.
  void SetMonitorService(DeviceService* monitor) { monitor_ = monitor; }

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

  // Link management.
  bool OpenLink() override;
  void CloseLink() override;
  void OpenDirectPort();
  void FreePort();

  // Service protocol over the cable.
  void ResetPort();
  void SendPair(uint8_t b);
  char EnterServiceMode(uint8_t budget) override;
  bool ReadRTC(uint8_t* dest, int address, int count) override;
  bool ReadFLASH(uint8_t* dest, int sector, int address, int count) override;
  void FinishServiceMode() override;
  // True when the device answered 'K'; otherwise Status is not 0 (259 for a
  // wrong answer).
  bool WriteBlock(uint8_t letter, uint8_t address, uint8_t count, const uint8_t* data);
  // Sets the device clock to the host's local time; true when acknowledged.
  bool WriteDeviceClock();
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
  bool ReadDirect(bool flash, uint8_t* dest, int sector, int address, int count);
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
  DeviceService* monitor_ = nullptr;
  TransferTrace trace_;
  std::unique_ptr<TComPort> port_;
};

}  // namespace vorn
