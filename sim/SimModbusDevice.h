#pragma once
// One Ворн-2 on a simulated RS-485 Modbus network: the registers the network
// monitor uses. Registers 0 and 1 tunnel bytes to and from the device's
// service protocol (1 when the byte count is odd; its padding byte is
// dropped); 512-575 are the 128-byte ring of current-value records; 768-773
// the export control block. Anything else is an exception.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "sim/DeviceProtocol.h"
#include "sim/Scenario.h"
#include "sim/SimDevice.h"

namespace vorn::sim {

struct ModbusDeviceOptions {
  // The device reports "V118" in registers 772-773 and keeps its ring with
  // the two bytes of every register swapped.
  bool v118 = false;
  ProtocolFaults protocolFaults;
};

class SimModbusDevice {
 public:
  static constexpr int kRingFirst = 512;
  static constexpr int kRingRegisters = 64;
  static constexpr int kControlFirst = 768;
  static constexpr int kControlRegisters = 6;

  SimModbusDevice(uint8_t address, const Scenario& scenario, int64_t monoMs,
                  ModbusDeviceOptions options = {});

  uint8_t Address() const { return address_; }
  // A request frame for this address with a good checksum; returns the reply
  // body without checksum.
  std::vector<uint8_t> Serve(const uint8_t* frame, size_t size, int64_t monoMs);

  SimDevice& Device() { return device_; }
  DeviceProtocol& Protocol() { return protocol_; }
  bool Exporting() const { return exporting_; }
  // The ring as its registers read (swapped when v118).
  std::array<uint8_t, 128> RingImage() const;
  // Puts one record into the ring behind its write marker.
  void StoreRecord(const std::array<uint8_t, 48>& record);

 private:
  std::vector<uint8_t> Exception(uint8_t function, uint8_t code) const;
  std::vector<uint8_t> ReadHolding(uint16_t first, uint16_t quantity, int64_t monoMs);
  std::vector<uint8_t> WriteMultiple(uint16_t first, uint16_t quantity, const uint8_t* data,
                                     int byteCount, int64_t monoMs);
  void TunnelIn(const uint8_t* bytes, int n, int64_t monoMs);
  void FeedProtocol(uint8_t byte, int64_t monoMs);

  uint8_t address_;
  ModbusDeviceOptions options_;
  SimDevice device_;
  DeviceProtocol protocol_;
  std::deque<uint8_t> tunnelOut_;
  bool awaitBudget_ = false;
  bool gatewaySession_ = false;
  std::array<uint8_t, 128> ring_{};  // in the device's own byte order
  int writePos_ = 0;
  std::array<uint8_t, 12> control_{};
  bool exporting_ = false;
};

}  // namespace vorn::sim
