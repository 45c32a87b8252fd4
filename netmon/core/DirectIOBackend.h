#pragma once
// What the automation service asks of the network monitor. The D-Bus
// adaptor calls it; the monitor's core carries it out on the RS-485 line.
// Results are the 16-bit Modbus status codes (0 success, 65535/65534/65533
// frame-layer failures, 256 handshake answer not a letter, 1..255 Modbus
// exceptions); nothing throws.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

class DirectIOBackend {
 public:
  virtual ~DirectIOBackend() = default;

  // mInvokeSysMode for the slave address a client named with mSlaveAddress.
  virtual uint16_t InvokeSysMode(int32_t slaveAddress) = 0;
  // mReadFLASH: `count` bytes (1..4096) into `out` on success; other counts
  // return 65535 and leave `out` alone.
  virtual uint16_t ReadFlash(int32_t sector, int32_t address, int32_t count,
                             std::vector<uint8_t>& out) = 0;
  // mReadRTC: 1..244 bytes; other counts return 65535.
  virtual uint16_t ReadRtc(int32_t address, int32_t count, std::vector<uint8_t>& out) = 0;
  virtual void FinishSysMode() = 0;
  // mEnumDevices: 0 with the device strings, 1 (S_FALSE) for an empty
  // list, 0x80004005 (E_FAIL) when the list cannot be read.
  virtual int32_t EnumDevices(std::vector<std::string>& devices) = 0;
  // mCurrentsDir: full path of the shared data file.
  virtual std::string CurrentsDir() = 0;
  // A client left the bus while it held service mode: polling resumes.
  virtual void ClientGone() = 0;
  // A call refused before it reached the line (an address or a count out of
  // range) still gives the port back to polling as a failed one does; with
  // `releases` the client's hold on the device ends too.
  virtual void CallRefused(bool releases) { (void)releases; }
  // How the polling timer learns whether any automation client is still
  // there (it resumes polling when none is).
  virtual void WatchClients(std::function<bool()> anyClient) { (void)anyClient; }
};

}  // namespace vorn
