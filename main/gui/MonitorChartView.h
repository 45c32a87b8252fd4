#pragma once
// A chart view that draws a ChartModel: one line series per model series,
// each with its own vertical axis, and a bottom axis that names its points
// by time and date. Sync() brings the chart up to the model (new points
// only, or everything anew when the model was cleared or rebuilt).
#include <QChartView>
#include <string>
#include <utility>
#include <vector>

#include "main/monitor/ChartModel.h"

class QLineSeries;
class QValueAxis;
class QAbstractAxis;

namespace vorn {

class MonitorChartView : public QChartView {
  Q_OBJECT
 public:
  // Counter: X counts samples or rows and the points' labels name them on
  // the bottom axis. DateTime: X is a date-time.
  enum class XKind { Counter, DateTime };
  // Dark: the monitors' black chart; Light: a white one for paper.
  enum class Background { Dark, Light };
  explicit MonitorChartView(XKind x, QWidget* parent = nullptr,
                            Background background = Background::Dark);

  void Sync(const ChartModel& model);
  // A chart that always shows its whole series (the graph window) may draw a
  // long one thinned: each run of points keeps its ends, peak and dip. Off by
  // default: the monitor and the trend viewer scroll a window over a long
  // series, where every point must stay.
  void SetThinLongSeries(bool on) { thin_ = on; }
  // Colour of a parameter slot: red, green, yellow, aqua, fuchsia, lime,
  // white; on a light background the pale ones are darkened (yellow, aqua,
  // lime) and white becomes black, so every line stays visible.
  static QColor SlotColor(int slot, Background background = Background::Dark);
  // Qt's milliseconds for a date-time of the program (local time).
  static qint64 ToMSecs(double dateTime);

  int SeriesCount() const { return static_cast<int>(bound_.size()); }
  QLineSeries* Series(int i) const { return bound_[static_cast<size_t>(i)].series; }
  QValueAxis* Axis(int i) const { return bound_[static_cast<size_t>(i)].axis; }
  QAbstractAxis* BottomAxis() const { return xAxis_; }
  // Texts on the bottom axis (Counter kind), left to right.
  QStringList BottomLabels() const;
  QColor Foreground() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Bound {
    QLineSeries* series = nullptr;
    QValueAxis* axis = nullptr;
    size_t points = 0;
  };
  void Rebuild(const ChartModel& model);
  void PlaceLabels();
  double X(double x) const;

  XKind xKind_;
  bool thin_ = false;
  Background background_;
  QAbstractAxis* xAxis_ = nullptr;
  std::vector<Bound> bound_;
  unsigned generation_ = 0;
  // Labelled points of the shown range, for the bottom axis.
  std::vector<std::pair<double, std::string>> labels_;
  double xMin_ = 0, xMax_ = 1;
};

}  // namespace vorn
