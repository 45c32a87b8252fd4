#pragma once
// One service session of the host over a scripted line: open the link,
// handshake, read the clock, read two blocks of the settings image, request
// current values, write the clock, finish. Every byte the host writes goes to `device`, whose
// answer arrives on the line a millisecond later. The clock is a fake one, so
// the protocol's waits and retries cost no real time.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vorn::fuzz {

using DeviceAnswer = std::function<std::vector<uint8_t>(uint8_t written, int64_t monoMs)>;

void RunHostSession(const DeviceAnswer& device);

// The input format of the device-replies target: for every byte the host
// writes, a length (one byte below 0xF0, or 0xF0 + high four bits and a low
// byte) and that many reply bytes.
std::vector<uint8_t> EncodeReply(std::span<const uint8_t> reply);
// The device a script plays; past the script's end it stays silent.
DeviceAnswer ScriptedDevice(std::span<const uint8_t> script);

}  // namespace vorn::fuzz
