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
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "main/gui/MonitorChartView.h"
#include "main/gui/TFTrendsConfig.h"
#include "main/gui/WindowSizes.h"
#include "main/session/MonitorHooksFactory.h"

namespace vorn {

namespace {

const char* const kWindows[] = {"10 мин", "30 мин", "1 час", "4 часа", "8 часов"};

QDate ToQDate(TDateTime t) {
  int y = 0, m = 0, d = 0;
  DecodeDate(t, y, m, d);
  return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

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
  for (size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i] = new QCheckBox(this);
    boxes_[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    connect(boxes_[i], &QCheckBox::clicked, this, &TFTrends::CheckBoxClick);
    boxes->addWidget(boxes_[i]);
  }
  boxes->addStretch();
  v->addLayout(boxes);

  chartArea_ = new QSplitter(Qt::Horizontal, this);
  for (int n = 1; n <= 4; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    auto* panel = new QWidget(chartArea_);
    auto* pv = new QVBoxLayout(panel);
    auto* bar = new QHBoxLayout;
    auto* speed = new QToolButton(panel);
    speed->setObjectName(QString("SpeedButton%1").arg(n));
    speed->setToolTip("Настройка графиков");
    speed->setText("...");
    connect(speed, &QToolButton::clicked, this, [this, n] { SpeedButtonClick(n); });
    bar->addWidget(speed);
    selectors_[i] = new QComboBox(panel);
    connect(selectors_[i], &QComboBox::activated, this, [this, n] { ComboBoxCloseUp(n); });
    bar->addWidget(selectors_[i]);
    const std::pair<const char*, void (TFTrends::*)(int)> nav[] = {{"|<", &TFTrends::FirstClick},
                                                                   {"<", &TFTrends::BackClick},
                                                                   {">", &TFTrends::ForwardClick},
                                                                   {">|", &TFTrends::LastClick}};
    for (const auto& [text, handler] : nav) {
      auto* b = new QToolButton(panel);
      b->setText(text);
      connect(b, &QToolButton::clicked, this, [this, n, h = handler] { (this->*h)(n); });
      bar->addWidget(b);
    }
    scrolls_[i] = new QScrollBar(Qt::Horizontal, panel);
    scrolls_[i]->setRange(0, 100);
    // Four charts side by side still fit a 1280-pixel screen.
    scrolls_[i]->setMinimumWidth(30);
    // Dragging, the arrows and the track all move the chart; the buttons
    // set the bar without a signal (AfterButton).
    connect(scrolls_[i], &QScrollBar::valueChanged, this, [this, n] { ScrollBarScroll(n); });
    bar->addWidget(scrolls_[i], 1);
    pv->addLayout(bar);
    // X is the record's date-time; its labels name it under the plot.
    charts_[i] = new MonitorChartView(MonitorChartView::XKind::Counter, panel);
    // Room for the two-line time labels under the plot.
    charts_[i]->setMinimumHeight(320);
    pv->addWidget(charts_[i], 1);
    chartArea_->addWidget(panel);
    panels_[i] = panel;
  }
  v->addWidget(chartArea_, 2);

  tabs_ = new QTabWidget(this);
  for (int n = 1; n <= 4; ++n) {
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
  config_ = new TFTrendsConfig(this);
}

void TFTrends::showEvent(QShowEvent* e) {
  FormShow();
  move(0, 0);
  QDialog::showEvent(e);
}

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
  for (QCheckBox* b : boxes_) b->setChecked(false);
  view_.Clear();
  CheckBoxClick();
  for (QComboBox* s : selectors_) {
    s->clear();
    for (const char* w : kWindows) s->addItem(w);
    s->setCurrentIndex(0);
  }
  SetPickers(InitialTrendRange(host_.clock.Now()));
  for (QTableWidget* t : tables_) {
    t->clear();
    t->setColumnCount(1);
    t->setRowCount(1);
  }
  for (int n = 1; n <= 4; ++n) charts_[static_cast<size_t>(n - 1)]->Sync(view_.Chart(n));
  RefreshChannelBoxes();
}

void TFTrends::Button1Click() {
  const TrendRange r = NormalizeTrendRange(Pickers(), host_.clock.Now());
  SetPickers(r);
  const TrendSource source = TrendSource::Of(session_.Snapshot());
  const TrendFileError e =
      view_.Load(session_.Ini().DataDir(), session_.Current().serial, r.From(), r.To(), source);
  for (int n = 1; n <= 4; ++n) {
    // The window of each channel applies to what was read.
    view_.Chart(n).ApplyTimeWindow(view_.Channel(n).Window, view_.Channel(n));
  }
  if (e == TrendFileError::ReadFailed) host_.dialogs.ShowMessageBox(kTrendReadError);
  ShowTables();
  for (int n = 1; n <= 4; ++n) charts_[static_cast<size_t>(n - 1)]->Sync(view_.Chart(n));
  RefreshChannelBoxes();
}

void TFTrends::ShowTables() {
  for (int n = 1; n <= 4; ++n) {
    QTableWidget* t = tables_[static_cast<size_t>(n - 1)];
    const TrendView::Table& data = view_.TableOf(n);
    t->clear();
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
      for (size_t c = 0; c < data.Rows[r].size(); ++c) {
        t->setItem(static_cast<int>(r), static_cast<int>(c),
                   new QTableWidgetItem(QString::fromStdString(data.Rows[r][c])));
      }
    }
    t->setColumnWidth(0, 110);
  }
}

void TFTrends::RefreshChannelBoxes() {
  for (int n = 1; n <= 4; ++n) {
    QCheckBox* b = boxes_[static_cast<size_t>(n - 1)];
    const MonitorChannelState& st = view_.Channel(n);
    b->setVisible(st.Medium != ' ');
    b->setText(st.Medium == ' ' ? QString(" ") : QString::fromStdString(st.Title));
  }
}

void TFTrends::CheckBoxClick() {
  int visible = 0;
  for (int n = 1; n <= 4; ++n) {
    const bool on = boxes_[static_cast<size_t>(n - 1)]->isChecked();
    panels_[static_cast<size_t>(n - 1)]->setVisible(on);
    visible += on ? 1 : 0;
  }
  if (visible == 0) return;
  const int width =
      static_cast<int>(std::lround(static_cast<double>(chartArea_->width()) / visible));
  QList<int> sizes;
  for (QCheckBox* b : boxes_) sizes.append(b->isChecked() ? width : 0);
  chartArea_->setSizes(sizes);
}

void TFTrends::SpeedButtonClick(int n) {
  config_->SetChannel(n, &view_.Channel(n), &view_.Chart(n));
  config_->exec();
  charts_[static_cast<size_t>(n - 1)]->Sync(view_.Chart(n));
}

void TFTrends::ComboBoxCloseUp(int n) {
  view_.Channel(n).Window =
      MonitorChannelState::WindowOfIndex(selectors_[static_cast<size_t>(n - 1)]->currentIndex());
  Button1Click();
}

void TFTrends::AfterButton(int n) {
  charts_[static_cast<size_t>(n - 1)]->Sync(view_.Chart(n));
  QScrollBar* bar = scrolls_[static_cast<size_t>(n - 1)];
  const QSignalBlocker quiet(bar);
  bar->setValue(view_.Chart(n).ScrollPosition(view_.Channel(n)));
}

void TFTrends::FirstClick(int n) {
  view_.Chart(n).First(view_.Channel(n).Window, view_.Channel(n));
  AfterButton(n);
}

void TFTrends::BackClick(int n) {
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
  view_.Chart(n).ScrollTo(scrolls_[static_cast<size_t>(n - 1)]->value(), view_.Channel(n).Window,
                          view_.Channel(n));
  charts_[static_cast<size_t>(n - 1)]->Sync(view_.Chart(n));
}

}  // namespace vorn
