#include "main/gui/MonitorChartView.h"

#include <QCategoryAxis>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "common/DateTime.h"
#include "main/monitor/ScreenPoints.h"

namespace vorn {

namespace {

// Room one label of the bottom axis needs, in pixels.
constexpr int kLabelPitch = 110;
// Runs of points a long series is thinned to: 4 points each at the most,
// several per pixel of a full-screen chart.
constexpr size_t kScreenRuns = 2048;

QString AxisText(const std::string& label) {
  QString t = QString::fromStdString(label);
  t.replace('\n', "<br>");
  return t;
}

}  // namespace

MonitorChartView::MonitorChartView(XKind x, QWidget* parent, Background background)
    : QChartView(parent), xKind_(x), background_(background) {
  setRenderHint(QPainter::Antialiasing);
  QChart* c = chart();
  const QColor fg = Foreground();
  c->setBackgroundBrush(background_ == Background::Dark ? QColor(Qt::black) : QColor(Qt::white));
  c->setTitleBrush(fg);
  c->legend()->setLabelColor(fg);
  c->legend()->setAlignment(Qt::AlignTop);
  if (x == XKind::DateTime) {
    auto* axis = new QDateTimeAxis;
    axis->setFormat("HH:mm:ss<br>dd.MM.yyyy");
    axis->setTickCount(6);
    xAxis_ = axis;
  } else {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    xAxis_ = axis;
  }
  xAxis_->setLabelsColor(fg);
  xAxis_->setLinePenColor(fg);
  xAxis_->setGridLineColor(background_ == Background::Dark ? QColor(70, 70, 70)
                                                           : QColor(210, 210, 210));
  c->addAxis(xAxis_, Qt::AlignBottom);
  c->setTitle(ChartModel::kPlaceholder);
}

QColor MonitorChartView::Foreground() const {
  return background_ == Background::Dark ? QColor(Qt::white) : QColor(Qt::black);
}

QColor MonitorChartView::SlotColor(int slot, Background background) {
  static const QColor dark[] = {QColor(255, 0, 0),    QColor(0, 128, 0),   QColor(255, 255, 0),
                                QColor(0, 255, 255),  QColor(255, 0, 255), QColor(0, 255, 0),
                                QColor(255, 255, 255)};
  static const QColor light[] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(184, 134, 0),
                                 QColor(0, 139, 139), QColor(255, 0, 255), QColor(0, 190, 0),
                                 QColor(0, 0, 0)};
  const int i = (slot < 0 ? 0 : slot) % 7;
  return background == Background::Dark ? dark[i] : light[i];
}

qint64 MonitorChartView::ToMSecs(double dateTime) {
  const CivilDateTime c = DecodeDateTime(dateTime);
  const QDateTime q(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second, c.msec));
  return q.toMSecsSinceEpoch();
}

double MonitorChartView::X(double x) const {
  return xKind_ == XKind::DateTime ? static_cast<double>(ToMSecs(x)) : x;
}

void MonitorChartView::Rebuild(const ChartModel& model) {
  QChart* c = chart();
  for (Bound& b : bound_) {
    c->removeSeries(b.series);
    delete b.series;
    c->removeAxis(b.axis);
    delete b.axis;
  }
  bound_.clear();
  for (const ChartSeries& s : model.Series) {
    Bound b;
    b.series = new QLineSeries;
    const QColor colour = SlotColor(s.Slot, background_);
    QPen pen(colour);
    pen.setWidth(2);
    b.series->setPen(pen);
    b.axis = new QValueAxis;
    b.axis->setLinePenColor(colour);
    b.axis->setLabelsColor(background_ == Background::Dark ? Foreground() : colour);
    b.axis->setGridLineVisible(bound_.empty());
    b.axis->setGridLineColor(background_ == Background::Dark ? QColor(70, 70, 70)
                                                             : QColor(210, 210, 210));
    c->addSeries(b.series);
    c->addAxis(b.axis, Qt::AlignLeft);
    b.series->attachAxis(xAxis_);
    b.series->attachAxis(b.axis);
    bound_.push_back(b);
  }
}

void MonitorChartView::Sync(const ChartModel& model) {
  // A model cleared or built anew since the last call is drawn anew, even
  // when it has as many series and points as before.
  bool rebuild = model.Series.size() != bound_.size() || model.Generation != generation_;
  for (size_t i = 0; !rebuild && i < bound_.size(); ++i) {
    rebuild = model.Series[i].Points.size() < bound_[i].points;
  }
  if (rebuild) Rebuild(model);
  generation_ = model.Generation;
  for (size_t i = 0; i < bound_.size(); ++i) {
    const ChartSeries& s = model.Series[i];
    Bound& b = bound_[i];
    // More points than the screen can show are thinned when the chart
    // always shows them all; the model keeps every point.
    QList<QPointF> fresh;
    const size_t runs = thin_ ? kScreenRuns : s.Points.size();
    for (const auto& [x, y] : ScreenPoints(s.Points, b.points, runs)) {
      fresh.append(QPointF(X(x), y));
    }
    // append() redraws the line once per point added (quadratic in the
    // points); many points at once go in with one replace().
    if (fresh.size() == 1) {
      b.series->append(fresh.front());
    } else if (!fresh.isEmpty()) {
      QList<QPointF> all = b.points ? b.series->points() : QList<QPointF>{};
      all.append(fresh);
      b.series->replace(all);
    }
    b.points = s.Points.size();
    b.series->setName(QString::fromStdString(s.Title));
    b.series->setVisible(s.Visible);
    b.axis->setVisible(s.Visible);
    b.axis->setRange(s.AxisMin, s.AxisMax);
  }
  chart()->setTitle(QString::fromStdString(model.Title));
  if (xKind_ == XKind::DateTime) {
    static_cast<QDateTimeAxis*>(xAxis_)->setRange(
        QDateTime::fromMSecsSinceEpoch(ToMSecs(model.XMin)),
        QDateTime::fromMSecsSinceEpoch(ToMSecs(model.XMax)));
    return;
  }
  // The labels of the points in the shown range, from the first series
  // that has any (every series of a chart shares its X values).
  xMin_ = model.XMin;
  xMax_ = model.XMax;
  labels_.clear();
  for (const ChartSeries& s : model.Series) {
    if (s.Points.empty()) continue;
    for (const ChartPoint& p : s.Points) {
      if (p.X >= xMin_ && p.X <= xMax_ && !p.Label.empty()) labels_.emplace_back(p.X, p.Label);
    }
    break;
  }
  xAxis_->setRange(xMin_, xMax_);
  PlaceLabels();
}

void MonitorChartView::PlaceLabels() {
  if (xKind_ != XKind::Counter) return;
  auto* axis = static_cast<QCategoryAxis*>(xAxis_);
  for (const QString& l : axis->categoriesLabels()) axis->remove(l);
  axis->setStartValue(xMin_);
  if (labels_.empty()) return;
  const int plot = static_cast<int>(chart()->plotArea().width());
  const int pixels = plot > 0 ? plot : width();
  const size_t room = static_cast<size_t>(std::max(2, pixels / kLabelPitch));
  const size_t step = (labels_.size() + room - 1) / room;
  double last = xMin_ - 1;
  for (size_t i = 0; i < labels_.size(); i += std::max<size_t>(step, 1)) {
    const auto& [x, text] = labels_[i];
    const QString t = AxisText(text);
    // Each label once, each further right than the one before.
    if (x <= last || axis->categoriesLabels().contains(t)) continue;
    axis->append(t, x);
    last = x;
  }
  // The range again: appending widens it to the categories.
  axis->setRange(xMin_, xMax_);
}

QStringList MonitorChartView::BottomLabels() const {
  if (xKind_ != XKind::Counter) return {};
  return static_cast<QCategoryAxis*>(xAxis_)->categoriesLabels();
}

void MonitorChartView::resizeEvent(QResizeEvent* e) {
  QChartView::resizeEvent(e);
  PlaceLabels();
}

}  // namespace vorn
