/*
 * Simulates a shared Modbus RTU line. Feed gathers the master's bytes into frame_, asks
 * modbus::CheckRequest whether they make a complete request, and passes each good frame to
 * Dispatch. Dispatch picks the device by the frame's first byte, applies the configured faults and
 * appends the checksummed reply. The counters and lastEvent_ record what became of each frame, and
 * requests_ keeps the good frames while logging is on.
 */
#include "sim/SimModbusNetwork.h"

#include "common/modbus/ModbusFrame.h"

namespace vorn::sim {

using modbus::FrameState;

SimModbusDevice& SimModbusNetwork::Add(uint8_t address, const Scenario& scenario, int64_t monoMs,
                                       ModbusDeviceOptions options) {
  // Devices are held by unique_ptr, so the returned reference stays valid when later Adds grow the
  // vector.
  devices_.push_back(std::make_unique<SimModbusDevice>(address, scenario, monoMs, options));
  return *devices_.back();
}

// Linear search that returns the first device added with this address, or nullptr when there is
// none.
SimModbusDevice* SimModbusNetwork::Find(uint8_t address) {
  for (auto& d : devices_)
    if (d->Address() == address) return d.get();
  return nullptr;
}

void SimModbusNetwork::Feed(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
  // A gap longer than kStaleFrameMs drops the half frame and ends skipping. For example, bytes at
  // 0 and 150 ms give a gap of 150 > 100, so the byte at 150 starts a new frame.
  if (monoMs - lastByteMs_ > kStaleFrameMs) {
    frame_.clear();
    skipping_ = false;
  }
  // The time is stamped even while skipping, so a line that never falls quiet stays skipped.
  lastByteMs_ = monoMs;
  if (skipping_) return;
  frame_.push_back(byte);
  const auto check = modbus::CheckRequest(frame_.data(), frame_.size());
  if (check.state == FrameState::NeedMore) {
    // An incomplete buffer past 260 bytes is dropped, and the rest of that burst is skipped.
    if (frame_.size() > 260) {
      frame_.clear();
      skipping_ = true;
    }
    return;
  }
  if (check.state == FrameState::Invalid) {
    ++counters_.badFrames;
    lastEvent_ = "bad frame ignored";
    frame_.clear();
    skipping_ = true;
    return;
  }
  std::vector<uint8_t> frame;
  // Swapping leaves frame_ empty for the next request before Dispatch runs.
  frame.swap(frame_);
  Dispatch(frame, monoMs, reply);
}

void SimModbusNetwork::Dispatch(const std::vector<uint8_t>& frame, int64_t monoMs,
                                std::vector<uint8_t>& reply) {
  ++counters_.frames;
  if (keepLog_) requests_.push_back(frame);
  const uint8_t address = frame[0];
  SimModbusDevice* device = Find(address);
  if (!device) {
    ++counters_.unaddressed;
    lastEvent_ = "no device at " + std::to_string(address);
    return;
  }
  if (faults_.silentAddresses.count(address)) {
    ++counters_.silent;
    lastEvent_ = "address " + std::to_string(address) + " silent on purpose";
    return;
  }
  std::vector<uint8_t> body;
  // The test counts frames, unanswered ones included. With exceptionEvery 3, the 3rd, 6th and
  // later frames get an exception whenever they reach an answering device.
  if (faults_.exceptionEvery > 0 && counters_.frames % faults_.exceptionEvery == 0) {
    ++counters_.exceptions;
    body = {address, static_cast<uint8_t>(frame[1] | 0x80), faults_.exceptionCode};
    lastEvent_ = "exception injected";
  } else {
    // The length excludes the two trailing checksum bytes.
    body = device->Serve(frame.data(), frame.size() - 2, monoMs);
    lastEvent_ = "function " + std::to_string(frame[1]) + " at " + std::to_string(address);
  }
  std::vector<uint8_t> out = modbus::WithCrc(body);
  ++counters_.replies;
  // This counts replies rather than frames, so exceptions and normal replies share one count.
  if (faults_.corruptCrcEvery > 0 && counters_.replies % faults_.corruptCrcEvery == 0) {
    out.back() ^= 0x5A;
    ++counters_.spoilt;
    lastEvent_ += ", checksum spoilt";
  }
  reply.insert(reply.end(), out.begin(), out.end());
}

}  // namespace vorn::sim
