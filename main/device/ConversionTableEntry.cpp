/*
 * Evaluates a piecewise-linear table with descending arguments. With args {10, 5, 0}, values {100,
 * 50, 20} and x = 7.5, the search stops at i = 1 and gives 50 + 2.5 × 50 / 5 = 75.
 */
#include "main/device/ConversionTableEntry.h"

#include <algorithm>

namespace vorn {

int ConversionTableEntry::UsablePoints() const {
  return std::clamp<int32_t>(pointCount, 0, kMaxPoints);
}

double ConversionTableEntry::Evaluate(double x) const {
  const int n = UsablePoints();
  for (int i = 0; i < n; ++i) {
    if (args[i] <= x) {
      if (i == 0) return values[0];
      const double dx = static_cast<double>(args[i - 1]) - args[i];
      // Two points with the same argument: the later one holds.
      if (dx == 0) return values[i];
      return values[i] + (x - args[i]) * (static_cast<double>(values[i - 1]) - values[i]) / dx;
    }
  }
  return 0;
}

}  // namespace vorn
