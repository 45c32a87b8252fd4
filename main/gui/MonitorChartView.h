#pragma once
// A chart view that draws a ChartModel: one line series per model series,
// each with its own vertical axis, a bottom axis of sample counts or of
// date-times. Sync() brings the chart up to the model (new points only,
// or everything anew when the model was cleared or rebuilt).
#include <QChartView>
#include <vector>

#include "main/monitor/ChartModel.h"

class QLineSeries;
class QValueAxis;
class QAbstractAxis;

namespace vorn {

class MonitorChartView : public QChartView {
  Q_OBJECT
 public:
  enum class XKind { Counter, DateTime };
  explicit MonitorChartView(XKind x, QWidget* parent = nullptr);

  void Sync(const ChartModel& model);
  // Colour of a parameter slot: red, green, yellow, aqua, fuchsia, lime, white.
  static QColor SlotColor(int slot);
  // Qt's milliseconds for a date-time of the program (local time).
  static qint64 ToMSecs(double dateTime);

  int SeriesCount() const { return static_cast<int>(bound_.size()); }
  QLineSeries* Series(int i) const { return bound_[static_cast<size_t>(i)].series; }
  QValueAxis* Axis(int i) const { return bound_[static_cast<size_t>(i)].axis; }

 private:
  struct Bound {
    QLineSeries* series = nullptr;
    QValueAxis* axis = nullptr;
    size_t points = 0;
  };
  void Rebuild(const ChartModel& model);
  double X(double x) const;

  XKind xKind_;
  QAbstractAxis* xAxis_ = nullptr;
  std::vector<Bound> bound_;
};

}  // namespace vorn
