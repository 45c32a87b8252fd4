#pragma once
// "Zelto.top": the network monitor's 80-byte options file, 20 float slots,
// and the settings the monitor takes from it.
#include <cstdint>
#include <string>

namespace vorn::netmon {

constexpr const char* kOptionsFile = "Zelto.top";
constexpr float kOptionNotSet = -100000000.0f;
enum OptionSlot {
  kSlotPort = 5,
  kSlotBaud = 9,
  kSlotStopBits = 10,
  kSlotParity = 11,
  kSlotPeriod = 13
};

// kOptionNotSet when the file (or the slot's bytes) is missing.
float ReadOption(const std::string& folder, int slot);
// Rewrites all 80 bytes (zeros in slots never written); false with the reason.
bool WriteOption(const std::string& folder, int slot, float value, std::string* error = nullptr);

struct MonitorSettings {
  int ComPort = 1;  // 1..4
  int32_t BaudRate = 19200;
  int32_t StopBits = 1;    // 1 or 2
  uint8_t ParityMode = 0;  // 0 none, 1 even, 2 odd; none with two stop bits
  int PeriodSeconds = 10;  // 3, 5, 10, 15 or 20
  // The polling timer runs at half the period.
  int TimerIntervalMs() const { return PeriodSeconds * 1000 / 2; }
};

// Each slot that is missing or not one of its values gives its default.
MonitorSettings LoadMonitorSettings(const std::string& folder);

// Why the options file cannot be what the monitor wrote: not 80 bytes, or
// a slot in use holding neither 0 (never written) nor one of its values.
// Empty when it is sound or missing.
std::string OptionsDamage(const std::string& folder);

}  // namespace vorn::netmon
