/*
 * Builds four channel panels in a horizontal splitter. Each panel has a settings button, a
 * time-window list, optional scroll controls and a chart. Their clicks become signals carrying the
 * channel number 1..4. Widgets are stored in arrays at n-1, so the accessors, ShowChannels,
 * ResetWindowSelectors and SetScrollPosition can reach them later. Every widget is parented to its
 * panel, which is parented to the splitter.
 */
#include "main/gui/ChannelCharts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "main/gui/MonitorChartView.h"

namespace vorn {

ChannelCharts::ChannelCharts(Scrolling scrolling, int chartHeight, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent) {
  setObjectName("chartArea");
  for (int n = 1; n <= 4; ++n) {
    auto* panel = new QWidget(this);
    auto* pv = new QVBoxLayout(panel);
    auto* bar = new QHBoxLayout;
    auto* settings = new QToolButton(panel);
    settings->setObjectName(QString("SpeedButton%1").arg(n));
    settings->setToolTip("Настройка графиков");
    settings->setText("...");
    // Each lambda captures n, so one signal serves all four panels.
    connect(settings, &QToolButton::clicked, this, [this, n] { emit SettingsClicked(n); });
    bar->addWidget(settings);
    auto* selector = new QComboBox(panel);
    selector->setObjectName(QString("ComboBox%1").arg(n));
    selector->addItems(WindowTexts());
    // activated fires only on user choice, so resetting the index in code does not emit
    // WindowChosen.
    connect(selector, &QComboBox::activated, this, [this, n] { emit WindowChosen(n); });
    bar->addWidget(selector);
    QScrollBar* scroll = nullptr;
    if (scrolling == Scrolling::Buttons) {
      // Pairs each button text with its signal so the four buttons share one loop.
      const std::pair<const char*, void (ChannelCharts::*)(int)> steps[] = {
          {"|<", &ChannelCharts::FirstClicked},
          {"<", &ChannelCharts::BackClicked},
          {">", &ChannelCharts::ForwardClicked},
          {">|", &ChannelCharts::LastClicked}};
      for (const auto& [text, signal] : steps) {
        auto* b = new QToolButton(panel);
        b->setText(text);
        // Emits through the member-function pointer with this panel's number.
        connect(b, &QToolButton::clicked, this, [this, n, s = signal] { emit(this->*s)(n); });
        bar->addWidget(b);
      }
      scroll = new QScrollBar(Qt::Horizontal, panel);
      scroll->setRange(0, 100);
      // Four charts side by side still fit a 1280-pixel screen.
      scroll->setMinimumWidth(30);
      connect(scroll, &QScrollBar::valueChanged, this, [this, n](int v) { emit Scrolled(n, v); });
      bar->addWidget(scroll, 1);
    } else {
      // Without scrolling the scrolls_ entry stays null, which ScrollBar and SetScrollPosition
      // rely on.
      bar->addStretch();
    }
    pv->addLayout(bar);
    auto* chart = new MonitorChartView(MonitorChartView::XKind::Counter, panel);
    chart->setMinimumHeight(chartHeight);
    pv->addWidget(chart, 1);
    addWidget(panel);
    panels_[Index(n)] = panel;
    selectors_[Index(n)] = selector;
    charts_[Index(n)] = chart;
    scrolls_[Index(n)] = scroll;
  }
}

const QStringList& ChannelCharts::WindowTexts() {
  // Built once on first use and shared by every list.
  static const QStringList texts{"10 мин", "30 мин", "1 час", "4 часа", "8 часов"};
  return texts;
}

void ChannelCharts::ResetWindowSelectors() {
  for (QComboBox* s : selectors_) {
    s->clear();
    s->addItems(WindowTexts());
    s->setCurrentIndex(0);
  }
}

void ChannelCharts::ShowChannels(const std::array<bool, 4>& on) {
  int visible = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    panels_[i]->setVisible(on[i]);
    visible += on[i] ? 1 : 0;
  }
  // With nothing visible the sizes stay as they are, avoiding a division by zero.
  if (visible == 0) return;
  // Example: width 1000 with three panels on gives 333 each; hidden panels get 0.
  const int share = static_cast<int>(std::lround(static_cast<double>(width()) / visible));
  QList<int> sizes;
  for (const bool shown : on) sizes.append(shown ? share : 0);
  setSizes(sizes);
}

void ChannelCharts::SetScrollPosition(int n, int value) {
  QScrollBar* bar = scrolls_[Index(n)];
  if (!bar) return;
  // Blocks valueChanged so moving the bar from code does not emit Scrolled.
  const QSignalBlocker quiet(bar);
  bar->setValue(value);
}

}  // namespace vorn
