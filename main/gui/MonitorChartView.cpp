#include "main/gui/MonitorChartView.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include "common/DateTime.h"

namespace vorn {

MonitorChartView::MonitorChartView(XKind x, QWidget* parent) : QChartView(parent), xKind_(x) {
  QChart* c = chart();
  c->setBackgroundBrush(Qt::black);
  c->setTitleBrush(Qt::white);
  c->legend()->setLabelColor(Qt::white);
  c->legend()->setAlignment(Qt::AlignTop);
  if (x == XKind::DateTime) {
    auto* axis = new QDateTimeAxis;
    axis->setFormat("HH:mm:ss<br>dd.MM.yyyy");
    xAxis_ = axis;
  } else {
    xAxis_ = new QValueAxis;
  }
  xAxis_->setLabelsColor(Qt::white);
  c->addAxis(xAxis_, Qt::AlignBottom);
  c->setTitle(ChartModel::kPlaceholder);
}

QColor MonitorChartView::SlotColor(int slot) {
  static const QColor colors[] = {
      Qt::red,           Qt::green, Qt::yellow, QColor(0, 255, 255), QColor(255, 0, 255),
      QColor(0, 255, 0), Qt::white};
  return colors[(slot < 0 ? 0 : slot) % 7];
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
    QPen pen(SlotColor(s.Slot));
    pen.setWidth(2);
    b.series->setPen(pen);
    b.axis = new QValueAxis;
    b.axis->setLinePenColor(SlotColor(s.Slot));
    b.axis->setLabelsColor(Qt::white);
    c->addSeries(b.series);
    c->addAxis(b.axis, Qt::AlignLeft);
    b.series->attachAxis(xAxis_);
    b.series->attachAxis(b.axis);
    bound_.push_back(b);
  }
}

void MonitorChartView::Sync(const ChartModel& model) {
  bool rebuild = model.Series.size() != bound_.size();
  for (size_t i = 0; !rebuild && i < bound_.size(); ++i) {
    rebuild = model.Series[i].Points.size() < bound_[i].points;
  }
  if (rebuild) Rebuild(model);
  for (size_t i = 0; i < bound_.size(); ++i) {
    const ChartSeries& s = model.Series[i];
    Bound& b = bound_[i];
    QList<QPointF> fresh;
    for (size_t k = b.points; k < s.Points.size(); ++k) {
      fresh.append(QPointF(X(s.Points[k].X), s.Points[k].Y));
    }
    if (!fresh.isEmpty()) b.series->append(fresh);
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
  } else {
    xAxis_->setRange(model.XMin, model.XMax);
  }
}

}  // namespace vorn
