#pragma once
// The fields of one archive record in the units the device stores them:
// pressures in kgf/cm² (heat: whole kPa), temperatures in tenths of a
// kelvin, volumes in m³, masses in tonnes (propane: as the unit setting
// says), heat in Gcal, times in tenths of an hour. A family uses only its
// own fields; the others stay 0.
#include <array>
#include <cstdint>

namespace vorn::sim {

// How a record slot looks in flash: a written record, erased (0xFF, the
// device had no record) or all zero (a bad write the host skips).
enum class SlotState { Normal, Erased, Zero };

struct ArchiveValues {
  float P = 0;                              // gas, air, steam, liquid, propane
  uint16_t T = 0;                           // gas, air, steam, liquid, propane
  float VP = 0;                             // flowmeter gas and propane: working volume
  float VC = 0;                             // gas, air, propane: standard volume (propane: mass)
  float M = 0;                              // steam: mass
  float VK = 0;                             // steam: condensate volume
  uint16_t TX = 0;                          // steam: cold-water temperature
  float Q = 0;                              // steam, heat: heat
  uint16_t P1 = 0, T1 = 0, P2 = 0, T2 = 0;  // heat: supply and return pipe
  float M1 = 0, M2 = 0;
  float V = 0;        // liquid volume
  uint16_t NPIT = 0;  // time without power
  uint16_t NDAT = 0;
  uint16_t VIZD = 0;
};

struct GeneratedRecord {
  SlotState state = SlotState::Erased;
  ArchiveValues values;             // meaningful for Normal and Zero slots
  std::array<uint8_t, 26> bytes{};  // exactly what flash holds
};

}  // namespace vorn::sim
