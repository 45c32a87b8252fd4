#pragma once
// Deterministic archive contents of a scenario: every value is a function of
// the seed, the channel, the accounting day and the hour, so tests compute
// the rows a download must store from the same calls the simulator uses.
//
// Which slots hold records depends on the device clock `now`: a record exists
// once its period has ended and its accounting day is not before the start of
// operation; everything else reads as erased. Daily records sum the hourly
// values of their accounting day, monthly records the days of their month.
#include <array>
#include <cstdint>
#include <vector>

#include "sim/ArchiveValues.h"
#include "sim/Scenario.h"

namespace vorn::sim {

class ArchiveGenerator {
 public:
  explicit ArchiveGenerator(const Scenario& scenario);

  const Scenario& GetScenario() const { return scenario_; }

  // Hourly record of the accounting day that began on `accountingDay` at the
  // contract hour, for clock hour `hour` (hours below the contract hour fall
  // on the next calendar day).
  GeneratedRecord Hourly(int channel, const SimDate& accountingDay, int hour,
                         const SimDateTime& now) const;
  GeneratedRecord Daily(int channel, const SimDate& accountingDay, const SimDateTime& now) const;
  GeneratedRecord Monthly(int channel, int year, int month, const SimDateTime& now) const;

  // The measured values of an hour whatever became of its slot (the values a
  // zero slot would have held, those an erased hour did not have).
  ArchiveValues HourValues(int channel, const SimDate& accountingDay, int hour) const;
  // True when the hour of that slot had no power (its slot stays erased).
  bool HourWithoutPower(int channel, const SimDate& accountingDay, int hour) const;

  // Running total of the channel's main quantity (m³ of gas, air and liquid,
  // tonnes of steam, propane and heat-meter mass) over the finished hours.
  float TotalVolume(int channel, const SimDateTime& now) const;
  // The 48-byte current-values record of a channel.
  std::array<uint8_t, 48> CurrentValues(int channel, const SimDateTime& now) const;
  // Parameter-change records (16 bytes each) written up to `now`, oldest first.
  std::vector<std::array<uint8_t, 16>> ParameterChanges(const SimDateTime& now) const;

  // The 26 bytes of a record of `family`.
  static std::array<uint8_t, 26> Encode(RecordFamily family, const ArchiveValues& v,
                                        bool steamV6 = false);

  // The accounting day an hour of `t` belongs to.
  SimDate AccountingDayOf(const SimDateTime& t) const;
  // Moment an hourly slot begins.
  SimDateTime SlotStart(const SimDate& accountingDay, int hour) const;

 private:
  uint64_t Hash(int channel, int64_t day, int hour, int salt) const;
  double Uniform(int channel, int64_t day, int hour, int salt) const;
  ArchiveValues DaySum(int channel, const SimDate& accountingDay) const;
  SlotState Glitch(int channel, int64_t day, int hour, int salt) const;
  float MainQuantity(int channel, const ArchiveValues& v) const;

  Scenario scenario_;
};

}  // namespace vorn::sim
