#pragma once
// One channel's chart as data: line series with one vertical axis each,
// their points and ranges, the bottom axis and the navigation of the trend
// viewer. The windows draw it; tests check it without pixels.
#include <array>
#include <string>
#include <vector>

#include "main/monitor/MonitorChannelState.h"

namespace vorn {

struct ChartPoint {
  double X = 0, Y = 0;
  std::string Label;
};

struct ChartSeries {
  int Slot = 0;  // parameter slot 0..6; also picks the colour
  std::string Title;
  std::vector<ChartPoint> Points;
  double AxisMin = 0, AxisMax = 1;
  bool Visible = true;
  double AxisOffsetPercent = 0;  // 0, -11, -22, ... from the left edge
  // Extent of the points, kept as they are added.
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  void Add(const ChartPoint& p);
};

class ChartModel {
 public:
  static constexpr const char* kPlaceholder = "TChart";

  ChartModel();

  std::string Title = kPlaceholder;
  std::vector<ChartSeries> Series;
  // Changes whenever the series are cleared or built anew, so a view knows
  // to draw everything again even when the counts match.
  unsigned Generation = 0;
  double XMin = 0, XMax = 1;  // bottom axis

  bool Empty() const { return Series.empty(); }
  void Clear();
  // One series per named parameter in slot order (only when empty).
  void Build(const MonitorChannelState& state, double axisStepPercent = 11);
  // One point per series at x; a freshly built chart gets Y = 0 and each
  // axis fixed at 0..1.1 x value. Titles, visibility and vertical ranges
  // follow; the chart title names the channel.
  void AddPoints(const MonitorChannelState& state, int channel, double x, const std::string& label);
  // Vertical ranges: data range +- 2 %; a series without span keeps its axis.
  void ApplyVerticalRanges();
  // Bottom axis [max - 0.95 w, max + 0.05 w] with w in X units; the first
  // series' largest and smallest X go to the channel state.
  void ApplyTimeWindow(double w, MonitorChannelState& state);
  // Shows or hides series by the parameters' shown flags.
  void ApplyShownFlags(const MonitorChannelState& state);

  // Trend viewer navigation; w in X units.
  void First(double w, MonitorChannelState& state);
  void Back(double w);
  void Forward(double w);
  void Last(double w, MonitorChannelState& state);
  void ScrollTo(int position, double w, const MonitorChannelState& state);
  // Scroll bar position after a button (0..100).
  int ScrollPosition(const MonitorChannelState& state) const;

 private:
  void SetXRange(double min, double max);
};

// The chart settings window's "Применить": the flags of parameters 1..4 (and
// 5, 6 on a six-parameter channel) from the boxes, then series i below the
// parameter count shown by the flag of parameter i + 1.
void ApplyChartChoice(MonitorChannelState& state, ChartModel& chart,
                      const std::array<bool, 6>& checked);

}  // namespace vorn
