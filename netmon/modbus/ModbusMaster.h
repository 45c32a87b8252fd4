#pragma once
// The network monitor's Modbus RTU master: frames with their checksum and
// inter-frame gaps, the three functions the monitor uses, and the byte tunnel
// through registers 0 and 1 to the device's own service protocol. One
// transaction at a time; every failure is a code (modbus::k*), never thrown.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/serial/TComPortBase.h"
#include "netmon/modbus/LineRate.h"
#include "netmon/modbus/ModbusStatus.h"

namespace vorn {

class ModbusMaster {
 public:
  static constexpr int kMaxBody = 250;
  static constexpr int kTransferSize = 10000;
  static constexpr int kHandshakeStore = 4096;  // where the handshake answer is kept
  static constexpr int kMaxTunnelChunk = 128;
  // The largest register read whose reply body stays within kMaxBody.
  static constexpr int kMaxReadRegisters = 123;

  // Sleeps the given microseconds; the default is clock_nanosleep.
  using GapSleep = std::function<void(int64_t us)>;

  ModbusMaster(TComPortBase* port, Clock& clock);

  // The port object of the chosen COM port (null: none); not owned.
  void SetPort(TComPortBase* port) { port_ = port; }
  TComPortBase* Port() const { return port_; }
  void SetGapSleep(GapSleep sleep) { sleep_ = std::move(sleep); }

  // Line parameters, applied by the next ConfigurePort.
  int32_t BaudRate = modbus::kDefaultBaud;
  uint8_t ParityMode = 0;  // 0 none, 1 even, 2 odd
  int32_t StopBits = 1;

  uint8_t ModbusSlave = 1;
  int16_t ModbusStatus = 0;
  std::vector<uint8_t> TransferBuffer = std::vector<uint8_t>(kTransferSize, 0);

  // Line parameters, DTR on and RTS off, input purged, read timeouts. False
  // with the user text in `error` when the port is missing or refuses the
  // rate (a rate the driver cannot set exactly is refused, not changed).
  bool ConfigurePort(std::string* error = nullptr);
  modbus::ReadTimeouts Timeouts() const { return modbus::ReadTimeoutsFor(BaudRate); }

  // Frame layer.
  int16_t SendFrame(const uint8_t* body, int length);
  // Reads a reply of `expectedAfterHeader` bytes after address and function
  // (checksum included) and copies its first `expectedAfterHeader` bytes.
  int16_t ReceiveFrame(uint8_t* destination, int expectedAfterHeader);
  static uint8_t ExceptionCode(const uint8_t* frame);

  // Transactions.
  int16_t ReadRegisters(uint8_t slave, uint8_t* destination, uint16_t first, uint16_t quantity);
  int16_t WriteRegisters(uint8_t slave, const uint8_t* data, uint16_t first, int byteCount,
                         uint16_t quantity);
  int16_t ProbeNode(uint8_t slave, uint16_t* echoed = nullptr);

  // Tunnel: register 0 for an even byte count, 1 for an odd one.
  int16_t TunnelWrite(uint8_t slave, const uint8_t* bytes, int n);
  int16_t TunnelRead(uint8_t slave, uint8_t* destination, int n);
  // The rest work on ModbusSlave and leave their result in ModbusStatus.
  uint8_t TunnelHandshake();
  void TunnelReadArea(uint8_t letter, uint8_t address, uint8_t count, int offset);
  void TunnelReadFlash(uint8_t sector, uint16_t address, uint8_t count, int offset);
  // Count 0 means 256; above 128 it goes as two requests.
  void TunnelReadFlashBlocks(uint8_t sector, uint16_t address, uint8_t count, int offset);
  // The 16 answer bytes after the first of the last good handshake.
  const uint8_t* HandshakeAnswer() const { return TransferBuffer.data() + kHandshakeStore; }

 private:
  void Gap(int64_t us);
  int16_t Transact(const std::vector<uint8_t>& body, uint8_t* reply, int expectedAfterHeader);

  TComPortBase* port_;
  Clock& clock_;
  GapSleep sleep_;
  uint8_t expectAddress_ = 0;
  uint8_t expectFunction_ = 0;
};

}  // namespace vorn
