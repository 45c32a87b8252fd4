/*
 * Implements the trend viewer dialog for four channels. Showing it resets the check boxes, charts
 * and tables, and fills the pickers with an initial range taken from the host clock. "Применить"
 * normalizes the picked range, loads it into view_ from the current device's files and applies
 * each channel's time window; it then redraws the tables, charts and channel boxes. view_ holds
 * all data and scroll state. The First, Back, Forward and Last buttons and the scroll bar change
 * the chart state in view_, then sync ChannelCharts from it; channel n is stored at index n - 1.
 */
#include "main/gui/TFTrends.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "main/gui/ChannelCharts.h"
#include "main/gui/MonitorChartView.h"
#include "main/gui/TFTrendsConfig.h"
#include "main/gui/WindowSizes.h"
#include "main/session/MonitorHooksFactory.h"

namespace vorn {

namespace {

// Only the year, month and day are carried over; the time of day comes from the separate time
// pickers.
QDate ToQDate(TDateTime t) {
  int y = 0, m = 0, d = 0;
  DecodeDate(t, y, m, d);
  return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

// QTime gets only hours, minutes and seconds, so any fraction of a second is dropped.
QTime ToQTime(TDateTime t) {
  const CivilDateTime c = DecodeDateTime(t);
  return QTime(c.hour, c.minute, c.second);
}

TDateTime FromQTime(const QTime& t) { return EncodeTime(t.hour(), t.minute(), t.second()); }

}  // namespace

TFTrends::TFTrends(Host& host, DeviceSession& session, QWidget* parent)
    : QDialog(parent), host_(host), session_(session) {
  setObjectName("FTrends");
  setWindowTitle("Мониторинг параметров");
  auto* v = new QVBoxLayout(this);

  auto* range = new QGroupBox("Диапазон отображаемых данных", this);
  auto* rl = new QHBoxLayout(range);
  fromDate_ = new QDateEdit(range);
  fromDate_->setObjectName("fromDate");
  fromDate_->setDisplayFormat("dd.MM.yyyy");
  fromDate_->setCalendarPopup(true);
  toDate_ = new QDateEdit(range);
  toDate_->setObjectName("toDate");
  toDate_->setDisplayFormat("dd.MM.yyyy");
  toDate_->setCalendarPopup(true);
  fromTime_ = new QTimeEdit(range);
  fromTime_->setObjectName("fromTime");
  fromTime_->setDisplayFormat("HH:mm:ss");
  toTime_ = new QTimeEdit(range);
  toTime_->setObjectName("toTime");
  toTime_->setDisplayFormat("HH:mm:ss");
  rl->addWidget(new QLabel("ОТ", range));
  rl->addWidget(fromDate_);
  rl->addWidget(fromTime_);
  rl->addWidget(new QLabel("ДО", range));
  rl->addWidget(toDate_);
  rl->addWidget(toTime_);
  rl->addWidget(new QLabel("Время отображения архивов", range));
  rl->addWidget(new QLabel("не больше года", range));
  auto* apply = new QPushButton("Применить", range);
  apply->setObjectName("applyButton");
  connect(apply, &QPushButton::clicked, this, &TFTrends::Button1Click);
  rl->addWidget(apply);
  v->addWidget(range);

  auto* boxes = new QHBoxLayout;
  // The boxes are named CheckBox1 to CheckBox4, and any click re-reads all four in CheckBoxClick.
  for (size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i] = new QCheckBox(this);
    boxes_[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    connect(boxes_[i], &QCheckBox::clicked, this, &TFTrends::CheckBoxClick);
    boxes->addWidget(boxes_[i]);
  }
  boxes->addStretch();
  v->addLayout(boxes);

  // X is the record's date-time; its labels name it under the plot, in
  // two lines that need room.
  charts_ = new ChannelCharts(ChannelCharts::Scrolling::Buttons, 320, this);
  connect(charts_, &ChannelCharts::SettingsClicked, this, &TFTrends::SpeedButtonClick);
  connect(charts_, &ChannelCharts::WindowChosen, this, &TFTrends::ComboBoxCloseUp);
  connect(charts_, &ChannelCharts::FirstClicked, this, &TFTrends::FirstClick);
  connect(charts_, &ChannelCharts::BackClicked, this, &TFTrends::BackClick);
  connect(charts_, &ChannelCharts::ForwardClicked, this, &TFTrends::ForwardClick);
  connect(charts_, &ChannelCharts::LastClicked, this, &TFTrends::LastClick);
  // Dragging, the arrows and the track all move the chart; the buttons
  // set the bar without a signal (AfterButton).
  connect(charts_, &ChannelCharts::Scrolled, this, [this](int n, int) { ScrollBarScroll(n); });
  v->addWidget(charts_, 2);

  tabs_ = new QTabWidget(this);
  for (int n = 1; n <= 4; ++n) {
    // A 1x1 read-only table is the empty state that FormShow and ShowTables return to.
    auto* t = new QTableWidget(1, 1, tabs_);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tables_[static_cast<size_t>(n - 1)] = t;
    tabs_->addTab(t, QString("Канал %1").arg(n));
  }
  v->addWidget(tabs_, 1);
  auto* exit = new QPushButton("Выход", this);
  exit->setObjectName("exitButton");
  connect(exit, &QPushButton::clicked, this, &QDialog::close);
  v->addWidget(exit);
  WindowSizes::Track(this, QSize(1240, 780));
  // One settings dialog is created here and reused by every SpeedButtonClick.
  config_ = new TFTrendsConfig(this);
}

MonitorChartView* TFTrends::ChartView(int n) const { return charts_->Chart(n); }
QScrollBar* TFTrends::ScrollBar(int n) const { return charts_->ScrollBar(n); }
QComboBox* TFTrends::WindowSelector(int n) const { return charts_->WindowSelector(n); }

void TFTrends::showEvent(QShowEvent* e) {
  // This runs on every show event, spontaneous or not, so restoring the dialog also resets it.
  FormShow();
  move(0, 0);
  QDialog::showEvent(e);
}

// The values are read as the user left them; ordering and limits are applied by
// NormalizeTrendRange in Button1Click.
TrendRange TFTrends::Pickers() const {
  TrendRange r;
  r.FromDate = FromQDate(fromDate_->date());
  r.ToDate = FromQDate(toDate_->date());
  r.FromTime = FromQTime(fromTime_->time());
  r.ToTime = FromQTime(toTime_->time());
  return r;
}

void TFTrends::SetPickers(const TrendRange& r) {
  fromDate_->setDate(ToQDate(r.FromDate));
  toDate_->setDate(ToQDate(r.ToDate));
  fromTime_->setTime(ToQTime(r.FromTime));
  toTime_->setTime(ToQTime(r.ToTime));
}

void TFTrends::FormShow() {
  // setChecked does not emit clicked, so CheckBoxClick is called explicitly to hide the charts.
  for (QCheckBox* b : boxes_) b->setChecked(false);
  // view_ is cleared before the Sync calls below, so the charts draw empty data.
  view_.Clear();
  CheckBoxClick();
  charts_->ResetWindowSelectors();
  // In the tests this range runs from 00:00 of the previous day through the current day.
  SetPickers(InitialTrendRange(host_.clock.Now()));
  for (QTableWidget* t : tables_) {
    t->clear();
    t->setColumnCount(1);
    t->setRowCount(1);
  }
  for (int n = 1; n <= 4; ++n) charts_->Chart(n)->Sync(view_.Chart(n));
  // The boxes are refreshed last because their visibility comes from the channel states that were
  // just cleared.
  RefreshChannelBoxes();
}

void TFTrends::Button1Click() {
  // The corrected range is written back, so the pickers show what was loaded. When "ОТ" is after
  // "ДО" the test expects the start to move to one hour before the end, so 12:00 and 10:00 give
  // 09:00.
  const TrendRange r = NormalizeTrendRange(Pickers(), host_.clock.Now());
  SetPickers(r);
  const TrendSource source = TrendSource::Of(session_.Snapshot());
  const TrendFileError e =
      view_.Load(session_.Ini().DataDir(), session_.Current().serial, r.From(), r.To(), source);
  for (int n = 1; n <= 4; ++n) {
    // The window of each channel applies to what was read.
    view_.Chart(n).ApplyTimeWindow(view_.Channel(n).Window, view_.Channel(n));
  }
  // The message box does not stop the redraw; the tables and charts still show whatever view_
  // holds.
  if (e == TrendFileError::ReadFailed) host_.dialogs.ShowMessageBox(kTrendReadError);
  ShowTables();
  for (int n = 1; n <= 4; ++n) charts_->Chart(n)->Sync(view_.Chart(n));
  // Channel titles and visibility depend on the data just loaded, so this comes after the load.
  RefreshChannelBoxes();
}

void TFTrends::ShowTables() {
  for (int n = 1; n <= 4; ++n) {
    QTableWidget* t = tables_[static_cast<size_t>(n - 1)];
    const TrendView::Table& data = view_.TableOf(n);
    t->clear();
    // A channel with no header is reset to the blank 1x1 table.
    if (data.Header.empty()) {
      t->setColumnCount(1);
      t->setRowCount(1);
      continue;
    }
    t->setColumnCount(static_cast<int>(data.Header.size()));
    t->setRowCount(static_cast<int>(data.Rows.size()));
    QStringList header;
    for (const std::string& h : data.Header) header << QString::fromStdString(h);
    t->setHorizontalHeaderLabels(header);
    for (size_t r = 0; r < data.Rows.size(); ++r) {
      // A row shorter than the header leaves its trailing cells empty.
      for (size_t c = 0; c < data.Rows[r].size(); ++c) {
        t->setItem(static_cast<int>(r), static_cast<int>(c),
                   new QTableWidgetItem(QString::fromStdString(data.Rows[r][c])));
      }
    }
    // Column 0 holds the record's date-time and gets a fixed width.
    t->setColumnWidth(0, 110);
  }
}

void TFTrends::RefreshChannelBoxes() {
  for (int n = 1; n <= 4; ++n) {
    QCheckBox* b = boxes_[static_cast<size_t>(n - 1)];
    const MonitorChannelState& st = view_.Channel(n);
    // A Medium of a space marks a channel without data: its box is hidden and its text blanked,
    // while its checked state is left as it is.
    b->setVisible(st.Medium != ' ');
    b->setText(st.Medium == ' ' ? QString(" ") : QString::fromStdString(st.Title));
  }
}

void TFTrends::CheckBoxClick() {
  std::array<bool, 4> on{};
  for (size_t i = 0; i < on.size(); ++i) on[i] = boxes_[i]->isChecked();
  charts_->ShowChannels(on);
}

void TFTrends::SpeedButtonClick(int n) {
  config_->SetChannel(n, &view_.Channel(n), &view_.Chart(n));
  // exec() blocks until the dialog closes. The dialog edits the channel and chart state in view_
  // through the pointers, so chart n is synced afterwards.
  config_->exec();
  charts_->Chart(n)->Sync(view_.Chart(n));
}

void TFTrends::ComboBoxCloseUp(int n) {
  // The selector's index becomes the channel's window, then Button1Click re-reads and renormalizes
  // the whole range.
  view_.Channel(n).Window =
      MonitorChannelState::WindowOfIndex(charts_->WindowSelector(n)->currentIndex());
  Button1Click();
}

void TFTrends::AfterButton(int n) {
  charts_->Chart(n)->Sync(view_.Chart(n));
  // The bar is set from the chart state in view_. The test expects 50 after First when the whole
  // range fits, and 97 after Last.
  charts_->SetScrollPosition(n, view_.Chart(n).ScrollPosition(view_.Channel(n)));
}

void TFTrends::FirstClick(int n) {
  view_.Chart(n).First(view_.Channel(n).Window, view_.Channel(n));
  AfterButton(n);
}

void TFTrends::BackClick(int n) {
  // Back and Forward step by the window alone, while First and Last also need the channel state.
  view_.Chart(n).Back(view_.Channel(n).Window);
  AfterButton(n);
}

void TFTrends::ForwardClick(int n) {
  view_.Chart(n).Forward(view_.Channel(n).Window);
  AfterButton(n);
}

void TFTrends::LastClick(int n) {
  view_.Chart(n).Last(view_.Channel(n).Window, view_.Channel(n));
  AfterButton(n);
}

void TFTrends::ScrollBarScroll(int n) {
  // Moves the chart to the bar's value within the channel's window, then redraws chart n.
  view_.Chart(n).ScrollTo(charts_->ScrollBar(n)->value(), view_.Channel(n).Window,
                          view_.Channel(n));
  charts_->Chart(n)->Sync(view_.Chart(n));
}

}  // namespace vorn
