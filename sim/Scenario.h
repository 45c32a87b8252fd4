#pragma once
// What the simulated device is: its channels and media, serial number,
// contract hour, start of operation and the clock it starts with. Every value
// the device holds follows from this and the seed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimCalendar.h"

namespace vorn::sim {

// Layout of a channel's 26-byte archive record.
enum class RecordFamily { None, GVRas, C3H8, GVSU, Par, Heat, Fluid };

struct ScenarioConfig {
  std::string name = "gas";
  uint32_t seed = 1;
  std::string serial;                // 1..7 digits; empty: the scenario's own
  int contractHour = -1;             // 0..23; -1: the scenario's own
  std::optional<SimDate> start;      // start of operation; default 13 months before the clock
  std::optional<SimDateTime> clock;  // device clock when the device starts; default local now
  int pressureRange = 0;             // upper limit of channel 4's pressure sensor; 0: own
};

class Scenario {
 public:
  static constexpr uint8_t kUnused = 0xFF;

  // nullopt with a message in `error` for an unknown name or a bad value.
  static std::optional<Scenario> Make(const ScenarioConfig& config, std::string* error = nullptr);
  // A scenario whose clock starts at a fixed "dd.mm.yyyy hh:mm:ss", for
  // tests; the name, serial and clock must be valid.
  static Scenario Fixed(const std::string& name, const std::string& serial, std::string_view clock);
  // "gas", "heat", "propane".
  static const std::vector<std::string>& Names();
  // One line per scenario for --help.
  static std::string Catalogue();

  const std::string& Name() const { return name_; }
  std::string Description() const;
  uint32_t Seed() const { return seed_; }
  // Seven digits with leading zeros, as the handshake sends them.
  const std::string& Serial() const { return serial_; }
  int ContractHour() const { return contractHour_; }
  // Accounting starts at the contract hour of this day.
  const SimDate& Start() const { return start_; }
  const SimDateTime& ClockStart() const { return clock_; }
  // Medium code of channel 1..4; kUnused when not configured.
  uint8_t Medium(int channel) const;
  // '-' gas or air, 'H' heat, 'L' liquid, 'P' propane, 'G' steam.
  char DeviceKind() const;
  // Family of the channel's archive records; None when the channel keeps no
  // archive.
  RecordFamily Family(int channel) const;
  // Channels whose current values the device answers, in answer order.
  std::vector<int> ActiveChannels() const;
  // Settings image texts (UTF-8).
  std::string ProgramVersion() const;
  bool SteamRecordV6() const;
  // Upper limit of the gas device's channel 4 (liquid) pressure sensor.
  int PressureRange() const { return pressureRange_; }

 private:
  std::string name_;
  uint32_t seed_ = 1;
  std::string serial_;
  int contractHour_ = 0;
  int pressureRange_ = 6;
  SimDate start_;
  SimDateTime clock_;
  uint8_t media_[4] = {kUnused, kUnused, kUnused, kUnused};
};

}  // namespace vorn::sim
