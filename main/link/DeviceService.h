#pragma once
// The service operations as every caller sees them, whatever carries them:
// the direct cable (DirectLink) or a network monitor (TavloLink). Failures
// are left in the host's AbortCode and, on the direct link, in the port's
// Status.
#include <cstdint>

namespace vorn {

// How entering service mode went.
enum class ServiceEntry {
  Entered,    // the device answered 'S' and took the session budget
  BadAnswer,  // it answered 'E' or another letter, or the line failed mid-answer
  NoResult,   // no usable port; a monitor's handshake reports nothing either
};

class DeviceService {
 public:
  // Budgets the callers pass to EnterServiceMode.
  static constexpr uint8_t kBudgetClock = 250;
  static constexpr uint8_t kBudgetFlash = 249;
  static constexpr uint8_t kBudgetTest = 1;
  static constexpr uint8_t kBudgetClockWrite = 50;

  virtual ~DeviceService() = default;

  // True when the link is usable afterwards (Connected).
  virtual bool OpenLink() = 0;
  virtual void CloseLink() = 0;
  virtual ServiceEntry EnterServiceMode(uint8_t budget) = 0;
  // count 0 means 256; true when dest[0..count-1] was filled.
  virtual bool ReadRTC(uint8_t* dest, int address, int count) = 0;
  virtual bool ReadFLASH(uint8_t* dest, int sector, int address, int count) = 0;
  // Ends service mode on a monitor; nothing to do on the cable.
  virtual void FinishServiceMode() {}
};

}  // namespace vorn
