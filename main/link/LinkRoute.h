#pragma once
// The service of the session's link: the cable link for "RS232" (and the
// modem choice "RS232M"), the network monitor for "RS485" and "RS232L".
// The carrier is chosen from the link kind when the link opens; the service
// operations go to it until the next opening. Closing closes the link of
// the kind set then, which is how the connection window takes down an old
// link before opening the new one.
//
//   LinkRoute route(host, fields, directLink, &tavloLink);
//   route.OpenLink();
//   route.ReadFLASH(image, 0, 0xF000, 256);
#include "common/Host.h"
#include "main/link/DeviceService.h"
#include "main/link/LinkFields.h"

namespace vorn {

class LinkRoute final : public DeviceService {
 public:
  LinkRoute(Host& host, LinkFields& fields, DeviceService& direct, DeviceService* monitor);

  // The service of "RS485" / "RS232L"; without one those kinds fail to open.
  void SetMonitorService(DeviceService* monitor) { monitor_ = monitor; }

  bool OpenLink() override;
  void CloseLink() override;
  ServiceEntry EnterServiceMode(uint8_t budget) override;
  bool ReadRTC(uint8_t* dest, int address, int count) override;
  bool ReadFLASH(uint8_t* dest, int sector, int address, int count) override;
  void FinishServiceMode() override;

 private:
  // The carrier of the current kind; null for a monitor kind without one.
  DeviceService* Carrier() const;
  // The carrier of the last opening; before any, that of the current kind.
  DeviceService* Chosen() const;

  Host& host_;
  LinkFields& fields_;
  DeviceService& direct_;
  DeviceService* monitor_;
  DeviceService* chosen_ = nullptr;
};

}  // namespace vorn
