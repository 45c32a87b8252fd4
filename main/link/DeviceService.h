#pragma once
// The service operations as every caller sees them, whatever carries them:
// the direct cable (DeviceLink) or a network monitor. Failures are left in the
// host's AbortCode and, on the direct link, in the port's Status.
#include <cstdint>

namespace vorn {

class DeviceService {
 public:
  virtual ~DeviceService() = default;

  // True when the link is usable afterwards (Connected).
  virtual bool OpenLink() = 0;
  virtual void CloseLink() = 0;
  // 'S' success, 'E' bad answer, 0 port failure (or a monitor's handshake).
  virtual char EnterServiceMode(uint8_t budget) = 0;
  // count 0 means 256; true when dest[0..count-1] was filled.
  virtual bool ReadRTC(uint8_t* dest, int address, int count) = 0;
  virtual bool ReadFLASH(uint8_t* dest, int sector, int address, int count) = 0;
  // Ends service mode on a monitor; nothing to do on the cable.
  virtual void FinishServiceMode() {}
};

}  // namespace vorn
