#pragma once
// The link through a network monitor: "RS485" through Tavlo
// (org.vorn.Tavlo), "RS232L" through Tavlo232 (org.vorn.Tavlo232, same
// interface). Binds to the monitor's /DirectIO on a connection of its own,
// so that the monitor sees the client leave when the link is closed, and
// carries the handshake, clock and flash reads there with the monitor's
// retries. Failures are shown through the host's dialogs and left in
// AbortCode and LastLinkResult.
//
//   TavloLink monitor(host, fields);
//   LinkRoute route(host, fields, directLink, &monitor);   // RS485 / RS232L
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/Host.h"
#include "main/link/DeviceService.h"
#include "main/link/LinkFields.h"
#include "main/tavlo/MonitorProcess.h"

namespace vorn {

class TavloLink final : public DeviceService {
 public:
  static constexpr const char* kTavloService = "org.vorn.Tavlo";
  static constexpr const char* kTavlo232Service = "org.vorn.Tavlo232";
  // A call the bus could not deliver counts as this result.
  static constexpr uint32_t kEFail = 0x80004005u;
  // Bytes of the buffer a read sends (150 wide characters of old).
  static constexpr int kBufferBytes = 300;
  // Retries of a failing read: through Tavlo 11, through Tavlo232 4.
  static constexpr int kTavloRetries = 11;
  static constexpr int kTavlo232Retries = 4;

  TavloLink(Host& host, LinkFields& fields);
  ~TavloLink() override;

  // The address text ApplyDeviceAddress uses: the connection window's
  // entered address when its box is ticked, else the device's stored one.
  void SetAddressSource(std::function<std::string()> f) { addressText_ = std::move(f); }

  bool OpenLink() override;
  // "RS485": releases Tavlo and ends it when it is ours. "RS232L": nothing.
  void CloseLink() override;
  // Always NoResult: nothing is read.
  ServiceEntry EnterServiceMode(uint8_t budget) override;
  bool ReadRTC(uint8_t* dest, int address, int count) override;
  bool ReadFLASH(uint8_t* dest, int sector, int address, int count) override;
  void FinishServiceMode() override;

  // The address from the connection window into DeviceAddress, the kind
  // from it (0 selects RS232L), and to the monitor of that kind when bound.
  // False when no address was taken (no text, not a number, not "RS485").
  bool ApplyDeviceAddress();
  // "Установить": the address to the monitor of the kind, binding it (and
  // starting it) first when needed; false when that failed.
  bool SetMonitorAddress(LinkKind kind, int address);
  // "Настроить": the link is closed, the monitor started showing its window,
  // bound and given the address.
  void ConfigureMonitor();

  bool Bound(LinkKind kind) const;
  // The monitor programs, for their start and end.
  MonitorProcess& Tavlo() { return tavlo_; }
  MonitorProcess& Tavlo232() { return tavlo232_; }

  // Result of the last call through a monitor (0 success).
  uint32_t LastLinkResult = 0;
  // Bound of one call; a flash read through the network takes seconds.
  int callTimeoutMs = 60000;

 private:
  struct Binding;
  Binding* For(LinkKind kind) const;
  bool Bind(LinkKind kind);
  void Release(LinkKind kind);
  // False when there is no binding or the monitor did not take the call.
  bool SlaveAddress(Binding* b, int address);
  uint32_t Invoke(Binding* b);
  uint32_t Read(Binding* b, bool flash, int sector, int address, int count, uint8_t* dest);
  void Finish(Binding* b);
  bool ReadThrough(bool flash, uint8_t* dest, int sector, int address, int count);
  void Show(const std::string& restartText);
  void FlipActivity();
  std::string Time() const;
  void CreationFailed();

  Host& host_;
  LinkFields& fields_;
  std::function<std::string()> addressText_;
  MonitorProcess tavlo_;
  MonitorProcess tavlo232_;
  std::unique_ptr<Binding> tavloLink_;
  std::unique_ptr<Binding> tavlo232Link_;
};

}  // namespace vorn
