/*
 * Answers Modbus requests for one simulated device. It handles reading holding registers, writing
 * multiple registers and diagnostics sub-function 0, and gives an exception for anything else.
 * Writes to registers 0–1 feed bytes into the device's service protocol, and its replies collect
 * in tunnelOut_ until reads of the same registers drain them. Writes to the control block switch
 * the export on or off. While it is on, every ring read first stores a fresh current-values
 * record.
 */
#include "sim/SimModbusDevice.h"

#include <algorithm>

namespace vorn::sim {

namespace {

constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalAddress = 2;
constexpr uint8_t kIllegalValue = 3;
constexpr uint8_t kBusy = 6;
// The record's second byte tells the monitor where the record starts: the
// distance from its first byte to the write marker, less 5.
constexpr uint8_t kRecordLocator = 43;

}  // namespace

SimModbusDevice::SimModbusDevice(uint8_t address, const Scenario& scenario, int64_t monoMs,
                                 ModbusDeviceOptions options)
    : address_(address),
      options_(options),
      device_(scenario, monoMs),
      protocol_(device_, options.protocolFaults) {}

std::vector<uint8_t> SimModbusDevice::Exception(uint8_t function, uint8_t code) const {
  return {address_, static_cast<uint8_t>(function | 0x80), code};
}

std::array<uint8_t, 128> SimModbusDevice::RingImage() const {
  std::array<uint8_t, 128> r = ring_;
  if (options_.v118)
    for (size_t i = 0; i < r.size(); i += 2) std::swap(r[i], r[i + 1]);
  return r;
}

void SimModbusDevice::StoreRecord(const std::array<uint8_t, 48>& record) {
  // "MRK", the record, then the write marker "MRK" 0 where the next one goes.
  std::vector<uint8_t> bytes{'M', 'R', 'K'};
  bytes.insert(bytes.end(), record.begin(), record.end());
  // The written block's bytes 3 and 4, which are the record's first two bytes, are replaced by a
  // fixed byte and the locator.
  bytes[3] = 0xC9;
  bytes[4] = kRecordLocator;
  // The position advances past "MRK" and the record only, 51 bytes, so the next record overwrites
  // this write marker. From 100, the 55 bytes land at 100–127 and 0–26, and writePos_ becomes 23.
  const size_t next = bytes.size();
  bytes.insert(bytes.end(), {'M', 'R', 'K', 0x00});
  for (size_t i = 0; i < bytes.size(); ++i) ring_[(writePos_ + i) % 128] = bytes[i];
  writePos_ = static_cast<int>((writePos_ + next) % 128);
}

void SimModbusDevice::FeedProtocol(uint8_t byte, int64_t monoMs) {
  std::vector<uint8_t> reply;
  protocol_.Feed(byte, monoMs, reply);
  tunnelOut_.insert(tunnelOut_.end(), reply.begin(), reply.end());
}

void SimModbusDevice::TunnelIn(const uint8_t* bytes, int n, int64_t monoMs) {
  // A new request: what the service port said before is forgotten.
  tunnelOut_.clear();
  // A single byte right after a "SYS" request is taken as the session budget.
  if (awaitBudget_ && n == 1) {
    awaitBudget_ = false;
    // Budget 0 through the network opens a session the monitor holds as
    // long as it needs: the gateway renews it behind the scenes.
    gatewaySession_ = bytes[0] == 0;
    FeedProtocol(gatewaySession_ ? 0xFF : bytes[0], monoMs);
    return;
  }
  awaitBudget_ = n == 3 && bytes[0] == 'S' && bytes[1] == 'Y' && bytes[2] == 'S';
  // In a gateway session with RequestsLeft() at 1 or less, a fresh handshake with budget 0xFF is
  // fed first and its reply discarded. The host's request then lands in the new session.
  if (!awaitBudget_ && gatewaySession_ && protocol_.RequestsLeft() <= 1) {
    for (uint8_t b : {'S', 'Y', 'S'}) FeedProtocol(b, monoMs);
    FeedProtocol(0xFF, monoMs);
    tunnelOut_.clear();
  }
  // A handshake from the host ends the gateway session until its own budget decides again.
  if (awaitBudget_) gatewaySession_ = false;
  for (int i = 0; i < n; ++i) FeedProtocol(bytes[i], monoMs);
}

std::vector<uint8_t> SimModbusDevice::ReadHolding(uint16_t first, uint16_t quantity,
                                                  int64_t monoMs) {
  if (quantity == 0 || quantity > 125) return Exception(0x03, kIllegalValue);
  std::vector<uint8_t> reply{address_, 0x03, static_cast<uint8_t>(2 * quantity)};
  const int last = first + quantity - 1;
  if (first <= 1) {
    if (last > 1 + 124) return Exception(0x03, kIllegalAddress);
    // Starting at register 1 takes one fewer byte and appends a zero pad. For example, first 1 and
    // quantity 2 takes 3 bytes and adds a 0.
    const size_t n = 2u * quantity - (first == 1 ? 1 : 0);
    // When too few reply bytes are queued, a busy exception is returned and the queue is left
    // intact for a retry.
    if (tunnelOut_.size() < n) return Exception(0x03, kBusy);
    for (size_t i = 0; i < n; ++i) {
      reply.push_back(tunnelOut_.front());
      tunnelOut_.pop_front();
    }
    if (first == 1) reply.push_back(0);
    return reply;
  }
  if (first >= kRingFirst && last < kRingFirst + kRingRegisters) {
    // The export runs continuously: every read finds the newest record.
    if (exporting_) StoreRecord(device_.NextCurrentValues(monoMs));
    const auto r = RingImage();
    // Register offsets become byte offsets, so reading 4 registers from 520 returns bytes 16–23 of
    // the ring image.
    const size_t from = 2u * (first - kRingFirst);
    reply.insert(reply.end(), r.begin() + from, r.begin() + from + 2u * quantity);
    return reply;
  }
  if (first >= kControlFirst && last < kControlFirst + kControlRegisters) {
    std::array<uint8_t, 12> c = control_;
    // The version text goes only into the reply copy, and control_ keeps what was written.
    if (options_.v118) {
      c[8] = 'V';
      c[9] = '1';
      c[10] = '1';
      c[11] = '8';
    }
    const size_t from = 2u * (first - kControlFirst);
    reply.insert(reply.end(), c.begin() + from, c.begin() + from + 2u * quantity);
    return reply;
  }
  return Exception(0x03, kIllegalAddress);
}

std::vector<uint8_t> SimModbusDevice::WriteMultiple(uint16_t first, uint16_t quantity,
                                                    const uint8_t* data, int byteCount,
                                                    int64_t monoMs) {
  // 123 registers is the Modbus limit for one write, and the byte count must be exactly twice the
  // quantity.
  if (quantity == 0 || quantity > 123 || byteCount != 2 * quantity)
    return Exception(0x10, kIllegalValue);
  const int last = first + quantity - 1;
  if (first <= 1) {
    // Starting at register 1 drops the last data byte, which pads an odd count.
    TunnelIn(data, byteCount - (first == 1 ? 1 : 0), monoMs);
  } else if (first >= kControlFirst && last < kControlFirst + kControlRegisters) {
    for (int i = 0; i < byteCount; ++i) control_[2 * (first - kControlFirst) + i] = data[i];
    // Register 768 (bytes 0–1) being nonzero means the export runs.
    const bool on = control_[0] != 0 || control_[1] != 0;
    if (on && !exporting_) {
      // Starting the export takes the period of 772 and reports it in 770.
      control_[4] = control_[8];
      control_[5] = control_[9];
    }
    exporting_ = on;
  } else {
    return Exception(0x10, kIllegalAddress);
  }
  // The reply echoes the first register and the quantity. The quantity's high byte is 0 because it
  // is at most 123.
  return {address_,
          0x10,
          static_cast<uint8_t>(first >> 8),
          static_cast<uint8_t>(first),
          0,
          static_cast<uint8_t>(quantity)};
}

std::vector<uint8_t> SimModbusDevice::Serve(const uint8_t* f, size_t size, int64_t monoMs) {
  const uint8_t function = f[1];
  const uint16_t first = static_cast<uint16_t>(f[2] << 8 | f[3]);
  const uint16_t word = static_cast<uint16_t>(f[4] << 8 | f[5]);
  switch (function) {
    case 0x03:
      return ReadHolding(first, word, monoMs);
    case 0x10:
      // The byte count in f[6] must fit inside the frame before its data is read.
      if (size < 7 + static_cast<size_t>(f[6])) return Exception(function, kIllegalValue);
      return WriteMultiple(first, word, f + 7, f[6], monoMs);
    case 0x08:
      if (first != 0) return Exception(function, kIllegalFunction);
      return {address_, 0x08, f[2], f[3], f[4], f[5]};
    default:
      return Exception(function, kIllegalFunction);
  }
}

}  // namespace vorn::sim
