/*
 * Keeps the chart of one monitor channel. Build makes one series per named parameter slot,
 * AddPoints appends the current values and retitles each series, and the navigation methods move
 * the horizontal window over the range stored in MonitorChannelState. The placeholder title marks
 * a chart whose series have no points yet; Clear restores it and drops the series so the next
 * Build runs. Generation takes a new number from a process-wide atomic counter on construction, on
 * Clear and on each Build that runs.
 */
#include "main/monitor/ChartModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "main/archive/ArchiveView.h"

namespace vorn {

void ChartSeries::Add(const ChartPoint& p) {
  // The first point seeds both extents, so MinX/MaxX and MinY/MaxY cover every point added since.
  if (Points.empty()) {
    MinX = MaxX = p.X;
    MinY = MaxY = p.Y;
  } else {
    MinX = std::min(MinX, p.X);
    MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y);
    MaxY = std::max(MaxY, p.Y);
  }
  Points.push_back(p);
}

namespace {

unsigned NextGeneration() {
  static std::atomic<unsigned> generation{0};
  return ++generation;
}

}  // namespace

ChartModel::ChartModel() : Generation(NextGeneration()) {}

void ChartModel::Clear() {
  Generation = NextGeneration();
  Series.clear();
  Title = kPlaceholder;
  XMin = 0;
  XMax = 1;
}

void ChartModel::Build(const MonitorChannelState& state, double axisStepPercent) {
  // Builds only once per Clear; later calls keep the existing series and their points.
  if (!Series.empty()) return;
  Generation = NextGeneration();
  for (int s = 0; s < MonitorChannelState::kSlots; ++s) {
    const MonitorParam& p = state.Params[static_cast<size_t>(s)];
    if (p.Name.empty()) continue;
    ChartSeries series;
    series.Slot = s;
    series.Title = p.Name;
    // Each series' axis sits one step further down: with a 10% step the third series gets -20%.
    series.AxisOffsetPercent = -axisStepPercent * static_cast<double>(Series.size());
    series.Visible = p.Shown == 1;
    Series.push_back(std::move(series));
  }
  Title = kPlaceholder;
}

void ChartModel::AddPoints(const MonitorChannelState& state, int channel, double x,
                           const std::string& label) {
  const bool fresh = Title == kPlaceholder;
  for (ChartSeries& s : Series) {
    const MonitorParam& p = state.Params[static_cast<size_t>(s.Slot)];
    double y = p.Value;
    // On the first points each axis runs from 0 to 110% of the value, so 50 gives 0..55 and -10
    // gives -11..0; the first plotted point is 0, not the value.
    if (fresh) {
      const double top = 1.1 * p.Value;
      s.AxisMin = std::min(0.0, top);
      s.AxisMax = std::max(0.0, top);
      if (s.AxisMax == s.AxisMin) s.AxisMax = s.AxisMin + 1;  // a zero value has no span
      y = 0;
    }
    s.Add({x, y, label});
    s.Visible = p.Shown == 1;
    const std::string value = MonitorChannelState::ValueText(p);
    s.Title = p.Name + ":" + value + " " + p.Unit;
  }
  Title = "Канал №" + std::to_string(channel) + ArchiveView::MonitorCaption(state.Medium);
  ApplyVerticalRanges();
}

void ChartModel::ApplyVerticalRanges() {
  for (ChartSeries& s : Series) {
    if (s.Points.empty()) continue;
    const double lo = s.MinY, hi = s.MaxY;
    // A 2% margin on each side: a series from 0 to 50 gets the axis -1..51.
    const double e = 0.02 * std::fabs(hi - lo);
    if (e <= 0) continue;  // a constant series keeps the axis it has
    s.AxisMax = hi + e;
    s.AxisMin = lo - e;
  }
}

void ChartModel::SetXRange(double min, double max) {
  if (max < min) std::swap(min, max);
  if (max == min) max = min + 1e-9;
  XMin = min;
  XMax = max;
}

void ChartModel::ApplyTimeWindow(double w, MonitorChannelState& state) {
  if (Series.empty() || Series.front().Points.empty()) return;
  const double lo = Series.front().MinX, hi = Series.front().MaxX;
  state.MaxX = hi;
  state.MinX = lo;
  // With w = 100 and the last point at 1000, the window is 905..1005, leaving 5% of room past the
  // newest point.
  SetXRange(hi - 0.95 * w, hi + 0.05 * w);
}

void ChartModel::ApplyShownFlags(const MonitorChannelState& state) {
  for (ChartSeries& s : Series) {
    if (s.Slot < state.ParamCount) s.Visible = state.Params[static_cast<size_t>(s.Slot)].Shown == 1;
  }
}

void ChartModel::First(double w, MonitorChannelState& state) {
  ApplyTimeWindow(w, state);
  SetXRange(state.MinX, XMax);
}

void ChartModel::Back(double w) { SetXRange(XMin - w, XMax - w); }

void ChartModel::Forward(double w) { SetXRange(XMin + w, XMax + w); }

void ChartModel::Last(double w, MonitorChannelState& state) {
  ApplyTimeWindow(w, state);
  SetXRange(XMin, state.MaxX);
}

void ChartModel::ScrollTo(int position, double w, const MonitorChannelState& state) {
  const double centre =
      state.MinX + (state.MaxX - state.MinX) * static_cast<double>(position) / 100.0;
  SetXRange(centre - w / 2, centre + w / 2);
}

int ChartModel::ScrollPosition(const MonitorChannelState& state) const {
  const double span = state.MaxX - state.MinX;
  int e = 100;
  if (span > 0) {
    // This is the inverse of ScrollTo: a window centred on MaxX gives 100 and one centred on MinX
    // gives 0. A centre outside the range, or an empty range, reads as 0.
    const double r = std::round((state.MaxX - (XMax + XMin) / 2) / span * 100.0);
    if (r >= 0 && r <= 100) e = static_cast<int>(r);
  }
  return 100 - e;
}

void ApplyChartChoice(MonitorChannelState& state, ChartModel& chart,
                      const std::array<bool, 6>& checked) {
  // Six boxes apply only when the channel has six parameters; otherwise only the first four flags
  // are set.
  const int boxes = state.ParamCount == 6 ? 6 : 4;
  for (int i = 0; i < boxes; ++i) {
    state.Params[static_cast<size_t>(i)].Shown = checked[static_cast<size_t>(i)] ? 1 : 0;
  }
  for (size_t i = 0; i < chart.Series.size(); ++i) {
    if (static_cast<int>(i) < state.ParamCount)
      chart.Series[i].Visible = state.Params[i].Shown == 1;
  }
}

}  // namespace vorn
