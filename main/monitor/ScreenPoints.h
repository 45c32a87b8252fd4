#pragma once
// The points of a long series as a chart needs them on the screen. A line
// through hundreds of thousands of points is drawn far slower than the
// screen has pixels for; cut into `runs` runs of consecutive points, each
// run keeps its first, lowest, highest and last point in their order, so
// every peak and dip stays where it was and the line looks the same.
#include <cstddef>
#include <utility>
#include <vector>

#include "main/monitor/ChartModel.h"

namespace vorn {

// Points [first, end) of `points` as (X, Y); all of them when there are no
// more than 4 * runs.
std::vector<std::pair<double, double>> ScreenPoints(const std::vector<ChartPoint>& points,
                                                    size_t first, size_t runs);

}  // namespace vorn
