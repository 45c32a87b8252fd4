#pragma once
// Dialling and hanging up, supplied by the modem code; the cable link calls
// them when the connection type is the modem.
namespace vorn {

class DirectLink;

class ModemControl {
 public:
  virtual ~ModemControl() = default;
  // May replace the link's port; sets AbortCode 6 when the call failed.
  virtual void DialModem(DirectLink& link) = 0;
  virtual void HangUpModem(DirectLink& link) = 0;
};

}  // namespace vorn
