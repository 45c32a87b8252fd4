#pragma once
// The memory of one simulated Ворн-2: clock RAM, flash with settings and
// archives, and its current values. Archives follow the device clock: when
// the clock enters another hour (or is set), flash is laid out anew for it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/ArchiveGenerator.h"
#include "sim/DeviceClock.h"
#include "sim/FlashMemory.h"
#include "sim/Scenario.h"

namespace vorn::sim {

// How current values move between answers: a slow drift per channel around
// the hour's archive values, and now and then a temperature with no value.
struct CurrentValuesMotion {
  bool drift = true;
  int invalidTemperatureEvery = 0;  // every K-th answer; 0 never
};

class SimDevice {
 public:
  // The clock starts at the scenario's clock at monotonic time monoMs.
  SimDevice(const Scenario& scenario, int64_t monoMs);

  const Scenario& GetScenario() const { return generator_.GetScenario(); }
  const ArchiveGenerator& Generator() const { return generator_; }
  SimDateTime Now(int64_t monoMs) const { return clock_.Now(monoMs); }

  // The seven identification characters of the handshake, code page 866.
  static std::string Identification();

  void ReadClock(int address, int count, int64_t monoMs, uint8_t* out) const;
  bool WriteClock(int address, const uint8_t* data, int count, int64_t monoMs);
  void ReadFlash(int sector, int address, int count, int64_t monoMs, uint8_t* out);
  // Current values of the next configured channel, in turn.
  std::array<uint8_t, 48> NextCurrentValues(int64_t monoMs);

  const FlashMemory& Flash(int64_t monoMs);
  void SetMotion(const CurrentValuesMotion& motion) { motion_ = motion; }

 private:
  void Refresh(int64_t monoMs);

  ArchiveGenerator generator_;
  DeviceClock clock_;
  FlashMemory flash_;
  int64_t laidOutHour_ = -1;  // device hour the archives were laid out for
  std::vector<int> channels_;
  size_t nextChannel_ = 0;
  // In-process devices answer the hour's values unless told; vorn2sim
  // sets its options' motion.
  CurrentValuesMotion motion_{false, 0};
  int64_t answers_ = 0;
};

}  // namespace vorn::sim
