#pragma once
// The four channel charts of the current-values monitor and the trend
// viewer, side by side: each panel has its settings button ("..."), its
// time-window list and its chart; the trend viewer's panels also scroll
// ("|<", "<", ">", ">|" and a scroll bar). Only the channels ticked above
// the charts are shown, sharing the width equally.
#include <QSplitter>
#include <QStringList>
#include <array>

class QComboBox;
class QScrollBar;

namespace vorn {

class MonitorChartView;

class ChannelCharts : public QSplitter {
  Q_OBJECT
 public:
  enum class Scrolling { None, Buttons };
  // `chartHeight`: the least height of a chart, room for its time labels.
  ChannelCharts(Scrolling scrolling, int chartHeight, QWidget* parent = nullptr);

  // The time windows offered per channel ("10 мин" ... "8 часов").
  static const QStringList& WindowTexts();

  MonitorChartView* Chart(int n) const { return charts_[Index(n)]; }
  QComboBox* WindowSelector(int n) const { return selectors_[Index(n)]; }
  // Null without scrolling.
  QScrollBar* ScrollBar(int n) const { return scrolls_[Index(n)]; }
  QWidget* Panel(int n) const { return panels_[Index(n)]; }

  // Every list back on its first window.
  void ResetWindowSelectors();
  // Shows the panels of the channels that are on, of equal width.
  void ShowChannels(const std::array<bool, 4>& on);
  // Moves a scroll bar without telling anyone (the chart is already there).
  void SetScrollPosition(int n, int value);

 signals:
  void SettingsClicked(int n);
  void WindowChosen(int n);
  void FirstClicked(int n);
  void BackClicked(int n);
  void ForwardClicked(int n);
  void LastClicked(int n);
  // Dragging, the arrows and the track all land here.
  void Scrolled(int n, int value);

 private:
  static size_t Index(int n) { return static_cast<size_t>(n - 1); }

  std::array<QWidget*, 4> panels_{};
  std::array<QComboBox*, 4> selectors_{};
  std::array<MonitorChartView*, 4> charts_{};
  std::array<QScrollBar*, 4> scrolls_{};
};

}  // namespace vorn
