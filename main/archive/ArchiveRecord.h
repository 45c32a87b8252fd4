#pragma once
// One decoded archive record, ready for its family's table. Fields a family
// does not have stay 0. -1 marks a value that failed its check.
#include <array>
#include <cstdint>

#include "main/archive/TableFamily.h"

namespace vorn {

using RawArchiveRecord = std::array<uint8_t, 26>;

// 0 normal; 1 erased (stored as zeros with the power-off time set); 2 empty
// monthly record; 3 not stored (all zero, or undecodable).
enum class RecordState { Normal = 0, Erased = 1, EmptyMonth = 2, Skip = 3 };

struct ArchiveRecord {
  TableFamily family = TableFamily::GVRas;
  double P = 0, VP = 0, VC = 0;           // pressure kgf/cm² -> MPa, volumes m³
  int T = 0;                              // temperature, device units
  double M = 0, VK = 0, Q = 0;            // steam mass, volume, heat (Q also heat family)
  int TX = 0;                             // steam: cold-water temperature
  double P1 = 0, M1 = 0, P2 = 0, M2 = 0;  // heat: whole pressures, masses
  int T1 = 0, T2 = 0;
  double V = 0;  // liquid volume
  int NPIT = 0;  // time without power, tenths of an hour
  int NDAT = 0;
  int VIZD = 0;
};

}  // namespace vorn
