/*
 * Declares the trend viewer dialog. Its handlers are public so tests can call them, and accessors
 * hand out its widgets, the config dialog and the TrendView. Per-channel accessors take a channel
 * number from 1 to 4 and index their arrays at n - 1 without checking.
 */
#pragma once
// "Мониторинг параметров" of the saved current values: a range of the
// device's trend files per channel as a table and a chart with scrolling.
// Reading and decoding live in TrendView; the window shows them.
#include <QDialog>
#include <array>

#include "main/monitor/TrendView.h"
#include "main/session/DeviceSession.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QScrollBar;
class QTableWidget;
class QTabWidget;
class QTimeEdit;

namespace vorn {

class ChannelCharts;
class MonitorChartView;
class TFTrendsConfig;

class TFTrends : public QDialog {
  Q_OBJECT
 public:
  TFTrends(Host& host, DeviceSession& session, QWidget* parent = nullptr);

  // Gives mutable access to the loaded data and per-channel chart state that every handler reads.
  TrendView& View() { return view_; }
  QDateEdit* FromDate() const { return fromDate_; }
  QDateEdit* ToDate() const { return toDate_; }
  QTimeEdit* FromTime() const { return fromTime_; }
  QTimeEdit* ToTime() const { return toTime_; }
  // n must be between 1 and 4.
  QTableWidget* Table(int n) const { return tables_[static_cast<size_t>(n - 1)]; }
  QTabWidget* Tabs() const { return tabs_; }
  MonitorChartView* ChartView(int n) const;
  QScrollBar* ScrollBar(int n) const;
  QCheckBox* ChannelBox(int n) const { return boxes_[static_cast<size_t>(n - 1)]; }
  QComboBox* WindowSelector(int n) const;
  TFTrendsConfig* ConfigWindow() const { return config_; }

  // Handlers.
  void FormShow();
  void Button1Click();  // "Применить"
  void CheckBoxClick();
  void SpeedButtonClick(int n);
  void ComboBoxCloseUp(int n);
  void FirstClick(int n);
  void BackClick(int n);
  void ForwardClick(int n);
  void LastClick(int n);
  void ScrollBarScroll(int n);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TrendRange Pickers() const;
  void SetPickers(const TrendRange& r);
  void ShowTables();
  void RefreshChannelBoxes();
  void AfterButton(int n);

  // Supplies the clock for the initial and normalized ranges, and the dialogs for the read error.
  Host& host_;
  // Supplies the data folder, the current device's serial and the snapshot passed to
  // TrendSource::Of.
  DeviceSession& session_;
  TrendView view_;
  QDateEdit* fromDate_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QTimeEdit* fromTime_ = nullptr;
  QTimeEdit* toTime_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  // These stay null until the constructor fills them; index n - 1 holds channel n.
  std::array<QCheckBox*, 4> boxes_{};
  ChannelCharts* charts_ = nullptr;
  std::array<QTableWidget*, 4> tables_{};
  TFTrendsConfig* config_ = nullptr;
};

}  // namespace vorn
