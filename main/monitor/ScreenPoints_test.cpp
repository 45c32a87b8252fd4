/*
 * Checks ScreenPoints on a short slice, which comes back whole. It also checks a long sawtooth
 * with one spike and one dip, whose thinned output must keep both ends and both extremes, stay in
 * X order and contain no repeats.
 */
#include "main/monitor/ScreenPoints.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

// X runs from 10 upward, so point i has X = i + 10 and kept points can be identified by X.
std::vector<ChartPoint> Series(const std::vector<double>& ys) {
  std::vector<ChartPoint> p;
  for (size_t i = 0; i < ys.size(); ++i) p.push_back({static_cast<double>(i + 10), ys[i], ""});
  return p;
}

TEST(ScreenPoints, ShortSeriesAreKeptWhole) {
  const auto p = Series({3, 1, 4, 1, 5, 9, 2, 6});
  // From index 2, six points remain, no more than 4 * 2, so all come back: index 2 is (12, 4) and
  // index 7 is (17, 6).
  const auto s = ScreenPoints(p, 2, 2);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s.front(), std::make_pair(12.0, 4.0));
  EXPECT_EQ(s.back(), std::make_pair(17.0, 6.0));
  // A first index equal to the size gives an empty result.
  EXPECT_TRUE(ScreenPoints(p, 8, 2).empty());
}

// A long series keeps, run by run, its ends and every peak and dip, in X
// order and without repeats.
TEST(ScreenPoints, LongSeriesKeepTheirEndsPeaksAndDips) {
  std::vector<double> ys(100000);
  for (size_t i = 0; i < ys.size(); ++i) ys[i] = static_cast<double>(i % 97);
  ys[12345] = 1000;  // a spike
  ys[67890] = -500;  // a dip
  const auto p = Series(ys);
  // 100000 points exceed 4 * 500, so the series is thinned to at most 2000 pairs.
  const auto s = ScreenPoints(p, 0, 500);
  EXPECT_LE(s.size(), 2000u);
  EXPECT_EQ(s.front(), std::make_pair(10.0, ys.front()));
  EXPECT_EQ(s.back(), std::make_pair(100009.0, ys.back()));
  // Pairs compare by X first and X only grows, so sorted order means the points kept their X
  // order.
  EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  EXPECT_EQ(std::adjacent_find(s.begin(), s.end()), s.end());
  const auto has = [&](double x, double y) {
    return std::find(s.begin(), s.end(), std::make_pair(x, y)) != s.end();
  };
  // Index 12345 has X 12355 and index 67890 has X 67900.
  EXPECT_TRUE(has(12355.0, 1000.0));
  EXPECT_TRUE(has(67900.0, -500.0));
  const auto [lo, hi] = std::minmax_element(
      s.begin(), s.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(lo->second, -500.0);
  EXPECT_EQ(hi->second, 1000.0);
}

}  // namespace
}  // namespace vorn
