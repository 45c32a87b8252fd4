#pragma once
// One entry of a settings object's conversion table store: a piecewise-linear
// table keyed by the sensor descriptor it belongs to.
#include <array>
#include <cstdint>

#include "main/device/SensorRef.h"

namespace vorn {

struct ConversionTableEntry {
  static constexpr int kMaxPoints = 20;

  SensorRef key{0, 0};  // key.type 0 = free entry
  int32_t pointCount = 0;
  std::array<float, kMaxPoints> args{};  // descending
  std::array<float, kMaxPoints> values{};

  bool IsFree() const { return key.type == 0; }
  // Points actually used: the stored count bounded to 0..20.
  int UsablePoints() const;
  // The first point (in stored order) whose argument does not exceed x
  // decides; the first point gives its value, a later point interpolates
  // towards its predecessor; x below every argument gives 0.
  double Evaluate(double x) const;
};

}  // namespace vorn
