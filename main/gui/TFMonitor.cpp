/*
 * Runs the live monitor window around a MonitorCore, which does the polling step, the decoding and
 * the chart data. timer1_ fires one acquisition step and is restarted only as the step's end kind
 * says. timer2_ refreshes the channel boxes, ticks the core and resyncs the charts. Every show
 * resets the core, the 8x8 grid, the four check boxes and the charts. closeEvent, done and
 * ExitClick each stop the core and both timers, so nothing keeps polling once the window goes.
 */
#include "main/gui/TFMonitor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/gui/ChannelCharts.h"
#include "main/gui/MonitorChartView.h"
#include "main/gui/TFMonitorConfig.h"
#include "main/gui/WindowSizes.h"
#include "main/session/MonitorHooksFactory.h"

namespace vorn {

TFMonitor::TFMonitor(Host& host, DeviceSession& session, QWidget* parent)
    : QDialog(parent), host_(host), session_(session) {
  setObjectName("FMonitor");
  setWindowTitle("Мониторинг параметров");
  // The session supplies the hooks, and Status and CloseTransferWindow are replaced to reach this
  // window's label and callback. The lambdas read sharedFile_ and closeTransfer_ when they run, so
  // setters called after construction still take effect.
  MonitorHooks hooks =
      MonitorHooksFor(session, [this] { return sharedFile_ ? sharedFile_() : std::string(); });
  hooks.Status = [this](const std::string& s) { upper_->setText(QString::fromStdString(s)); };
  hooks.CloseTransferWindow = [this] {
    if (closeTransfer_) closeTransfer_();
  };
  core_ = std::make_unique<MonitorCore>(host, session.Link().Fields(), std::move(hooks));

  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto button = [&](const char* name, const char* text, void (TFMonitor::*handler)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, handler);
    top->addWidget(b);
  };
  button("startButton", "Старт", &TFMonitor::StartClick);
  button("stopButton", "Стоп", &TFMonitor::StopClick);
  button("exitButton", "Выход", &TFMonitor::ExitClick);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i] = new QCheckBox(this);
    boxes_[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    connect(boxes_[i], &QCheckBox::clicked, this, &TFMonitor::CheckBoxClick);
    top->addWidget(boxes_[i]);
  }
  top->addStretch();
  v->addLayout(top);

  grid_ = new QTableWidget(8, 8, this);
  grid_->setObjectName("grid");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // All eight rows in sight (the last one holds "Vc итог"), no scrolling.
  const int rowHeight = grid_->fontMetrics().height() + 8;
  grid_->verticalHeader()->setMinimumSectionSize(rowHeight);
  grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The height is eight fixed rows plus the frame on both sides. For example, a 16 px font gives
  // 24 px rows and 192 + 2 * frameWidth in total, so row 7 never falls out of view.
  grid_->setFixedHeight(8 * rowHeight + 2 * grid_->frameWidth());
  v->addWidget(grid_);

  charts_ = new ChannelCharts(ChannelCharts::Scrolling::None, 260, this);
  connect(charts_, &ChannelCharts::SettingsClicked, this, &TFMonitor::SpeedButtonClick);
  connect(charts_, &ChannelCharts::WindowChosen, this, &TFMonitor::ComboBoxCloseUp);
  v->addWidget(charts_, 1);
  upper_ = new QLabel(this);
  upper_->setObjectName("upperStatus");
  lower_ = new QLabel(this);
  lower_->setObjectName("lowerStatus");
  v->addWidget(upper_);
  v->addWidget(lower_);

  config_ = new TFMonitorConfig(this);
  // Neither timer starts here; StartClick starts timer1_, and only a step ending in BothTimers
  // starts timer2_.
  timer1_.setInterval(MonitorCore::kStepMs);
  timer2_.setInterval(MonitorCore::kTickMs);
  connect(&timer1_, &QTimer::timeout, this, &TFMonitor::Timer1Timer);
  connect(&timer2_, &QTimer::timeout, this, &TFMonitor::Timer2Timer);
  WindowSizes::Track(this, QSize(1240, 780));
}

TFMonitor::~TFMonitor() = default;

void TFMonitor::SetCloseTransferWindow(std::function<void()> f) { closeTransfer_ = std::move(f); }

QString TFMonitor::UpperStatus() const { return upper_->text(); }
QString TFMonitor::LowerStatus() const { return lower_->text(); }

void TFMonitor::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

// Both closeEvent and done stop the core and both timers, so the stop happens whichever of the two
// a way of closing passes through; stopping an idle QTimer does nothing.
void TFMonitor::closeEvent(QCloseEvent* e) {
  core_->Stop();
  timer1_.stop();
  timer2_.stop();
  QDialog::closeEvent(e);
}

void TFMonitor::done(int r) {
  core_->Stop();
  timer1_.stop();
  timer2_.stop();
  QDialog::done(r);
}

// FormActivate clears the grid first. Then the boxes are unchecked, so CheckBoxClick hands the
// chart area four false flags. SyncCharts then draws the core's freshly reset charts.
void TFMonitor::FormShow() {
  const QString line = QString::fromStdString(deviceLine_ ? deviceLine_() : std::string());
  // Showing activates the window; the state is reset on every show.
  FormActivate();
  for (QCheckBox* b : boxes_) b->setChecked(false);
  core_->Reset();
  charts_->ResetWindowSelectors();
  lower_->setText(line);
  CheckBoxClick();
  SyncCharts();
}

void TFMonitor::FormActivate() {
  core_->Activate();
  timer1_.stop();
  for (QCheckBox* b : boxes_) b->setVisible(false);
  grid_->clear();
  grid_->setColumnCount(8);
  grid_->setRowCount(8);
  const auto header = MonitorGridHeader();
  // Only row 0 gets the header texts; the other rows stay empty until the first accepted step.
  for (int c = 0; c < 8; ++c) {
    grid_->setItem(0, c,
                   new QTableWidgetItem(QString::fromStdString(header[static_cast<size_t>(c)])));
  }
}

void TFMonitor::StartClick() {
  core_->Start();
  timer1_.start();
}

void TFMonitor::StopClick() {
  core_->Stop();
  timer1_.stop();
}

void TFMonitor::ExitClick() {
  core_->Stop();
  timer1_.stop();
  close();
}

void TFMonitor::Timer1Timer() {
  // The timer is stopped at entry and restarted only by the switch below, so each interval counts
  // from the end of a step, not from its start.
  timer1_.stop();
  // "Старт" pressed while a step waits must not start a second one inside it.
  if (inStep_) return;
  inStep_ = true;
  const MonitorStepResult r = core_->Step();
  inStep_ = false;
  // Closed while the step waited: nothing polls or writes behind the window.
  if (!isVisible()) {
    core_->Stop();
    timer1_.stop();
    timer2_.stop();
    return;
  }
  // Only an accepted step rewrites the grid and charts; otherwise the previous values stay in
  // view.
  if (r.Accepted) {
    ShowGrid();
    SyncCharts();
  }
  switch (r.End) {
    case MonitorStepEnd::TimerStopped:
      break;
    // BothTimers also starts the display timer and then falls through. In both cases the step
    // timer restarts only if the core does not report itself stopped, for example after Стоп was
    // pressed during the step.
    case MonitorStepEnd::BothTimers:
      timer2_.start();
      [[fallthrough]];
    case MonitorStepEnd::TimerRestart:
      if (!core_->Stopped()) timer1_.start();
      break;
  }
}

void TFMonitor::Timer2Timer() {
  RefreshChannelBoxes();
  core_->Tick();
  SyncCharts();
}

void TFMonitor::RefreshChannelBoxes() {
  // The core numbers channels 1..4 and boxes_ is indexed 0..3. A blank Medium hides the box;
  // otherwise its text becomes the channel title.
  for (int n = 1; n <= 4; ++n) {
    QCheckBox* b = boxes_[static_cast<size_t>(n - 1)];
    const MonitorChannelState& st = core_->Channel(n);
    if (st.Medium == ' ') {
      b->setVisible(false);
      b->setText(" ");
    } else {
      b->setVisible(true);
      b->setText(QString::fromStdString(st.Title));
    }
  }
}

// Channel n owns grid columns 2n-2 for names and 2n-1 for values, so channel 3 writes columns 4
// and 5. A channel whose first name is empty is skipped and its columns keep what they showed,
// such as the header from FormActivate.
void TFMonitor::ShowGrid() {
  for (int n = 1; n <= 4; ++n) {
    const MonitorGridColumn& g = core_->Grid(n);
    if (g.Names[0].empty()) continue;
    for (int r = 0; r < 8; ++r) {
      grid_->setItem(r, 2 * n - 2,
                     new QTableWidgetItem(QString::fromStdString(g.Names[static_cast<size_t>(r)])));
      grid_->setItem(
          r, 2 * n - 1,
          new QTableWidgetItem(QString::fromStdString(g.Values[static_cast<size_t>(r)])));
    }
  }
}

void TFMonitor::SyncCharts() {
  for (int n = 1; n <= 4; ++n) charts_->Chart(n)->Sync(core_->Chart(n));
}

void TFMonitor::CheckBoxClick() {
  std::array<bool, 4> on{};
  for (size_t i = 0; i < on.size(); ++i) on[i] = boxes_[i]->isChecked();
  charts_->ShowChannels(on);
}

// The settings dialog is modal and edits the core's channel state and chart through these
// pointers. After exec() returns, only this channel's chart view is resynced.
void TFMonitor::SpeedButtonClick(int channel) {
  config_->SetChannel(channel, &core_->Channel(channel), &core_->Chart(channel));
  config_->exec();
  charts_->Chart(channel)->Sync(core_->Chart(channel));
}

void TFMonitor::ComboBoxCloseUp(int channel) {
  // The selector's index is passed to the core as is, 0-based like the combo box.
  core_->SetWindowIndex(channel, charts_->WindowSelector(channel)->currentIndex());
}

}  // namespace vorn
