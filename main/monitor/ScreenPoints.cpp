/*
 * Thins a slice of a chart series for drawing. A slice of at most 4 * runs points is copied whole.
 * A longer one is cut into `runs` runs of consecutive points, each run keeping its first, lowest,
 * highest and last points in index order, so the output never exceeds 4 * runs pairs.
 */
#include "main/monitor/ScreenPoints.h"

#include <algorithm>

namespace vorn {

std::vector<std::pair<double, double>> ScreenPoints(const std::vector<ChartPoint>& points,
                                                    size_t first, size_t runs) {
  std::vector<std::pair<double, double>> out;
  if (first >= points.size()) return out;
  const size_t n = points.size() - first;
  runs = std::max<size_t>(runs, 1);
  if (n <= 4 * runs) {
    out.reserve(n);
    for (size_t i = first; i < points.size(); ++i) out.emplace_back(points[i].X, points[i].Y);
    return out;
  }
  out.reserve(4 * runs);
  for (size_t r = 0; r < runs; ++r) {
    // Because n > 4 * runs, every run spans at least four points; e.g. n = 10, runs = 2 gives
    // [first, first+5) and [first+5, first+10).
    const size_t begin = first + n * r / runs;
    const size_t end = first + n * (r + 1) / runs;
    size_t low = begin, high = begin;
    for (size_t i = begin; i < end; ++i) {
      // Strict comparisons keep the earliest of equal lows or equal highs.
      if (points[i].Y < points[low].Y) low = i;
      if (points[i].Y > points[high].Y) high = i;
    }
    // First, the extremes in their order, last; each index once.
    size_t keep[4] = {begin, std::min(low, high), std::max(low, high), end - 1};
    // No index equals this sentinel, so each run's first point is always added. The four kept
    // indices ascend, so a repeat can only follow its twin. A run's first index is one past the
    // previous run's last, so runs never repeat each other.
    size_t last = static_cast<size_t>(-1);
    for (size_t i : keep) {
      if (i == last) continue;
      out.emplace_back(points[i].X, points[i].Y);
      last = i;
    }
  }
  return out;
}

}  // namespace vorn
