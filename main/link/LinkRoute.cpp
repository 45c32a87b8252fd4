/*
 * Forwards each DeviceService call to the cable or the monitor service, picked by the link kind.
 * The carrier picked at OpenLink is remembered, so service calls go to it even if the kind changes
 * later.
 */
#include "main/link/LinkRoute.h"

#include <string>

namespace vorn {

LinkRoute::LinkRoute(Host& host, LinkFields& fields, DeviceService& direct, DeviceService* monitor)
    : host_(host), fields_(fields), direct_(direct), monitor_(monitor) {}

DeviceService* LinkRoute::Carrier() const {
  // Null for a monitor kind when no monitor service is set; OpenLink turns that into error 23 and
  // clears Connected.
  return IsMonitorKind(fields_.LinkKind) ? monitor_ : &direct_;
}

bool LinkRoute::OpenLink() {
  DeviceService* carrier = Carrier();
  if (!carrier) {
    host_.dialogs.ShowMessageBox(std::string("Ошибка 23. Ошибка создания связи по ") +
                                 LinkKindText(fields_.LinkKind));
    fields_.Connected = false;
    return false;
  }
  chosen_ = carrier;
  return chosen_->OpenLink();
}

void LinkRoute::CloseLink() {
  // Closes by the kind set now, not by the remembered carrier, then pumps events so the closing
  // takes effect before anything else runs.
  if (DeviceService* carrier = Carrier()) carrier->CloseLink();
  host_.pump.ProcessMessages();
}

DeviceService* LinkRoute::Chosen() const { return chosen_ ? chosen_ : Carrier(); }

ServiceEntry LinkRoute::EnterServiceMode(uint8_t budget) {
  DeviceService* s = Chosen();
  return s ? s->EnterServiceMode(budget) : ServiceEntry::NoResult;
}

bool LinkRoute::ReadRTC(uint8_t* dest, int address, int count) {
  DeviceService* s = Chosen();
  return s && s->ReadRTC(dest, address, count);
}

bool LinkRoute::ReadFLASH(uint8_t* dest, int sector, int address, int count) {
  // After a stop no flash read reaches any carrier.
  if (host_.AbortCode != AbortCode::None) return false;
  DeviceService* s = Chosen();
  return s && s->ReadFLASH(dest, sector, address, count);
}

void LinkRoute::FinishServiceMode() {
  if (DeviceService* s = Chosen()) s->FinishServiceMode();
}

}  // namespace vorn
