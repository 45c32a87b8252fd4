#pragma once
// "Мониторинг параметров": the live monitor's window. The step, the record
// decoding and the chart state live in MonitorCore; this window runs its
// timers and shows the grid, the charts and the status lines.
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "main/gui/ChannelCharts.h"
#include "main/monitor/MonitorCore.h"
#include "main/session/DeviceSession.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vorn {

class MonitorChartView;
class TFMonitorConfig;

class TFMonitor : public QDialog {
  Q_OBJECT
 public:
  TFMonitor(Host& host, DeviceSession& session, QWidget* parent = nullptr);
  ~TFMonitor() override;

  // The main window's device line (the lower status line shows it).
  void SetDeviceLine(std::function<std::string()> line) { deviceLine_ = std::move(line); }
  // Where the network monitor keeps its shared data file; empty: the default.
  void SetSharedFileSource(std::function<std::string()> path) { sharedFile_ = std::move(path); }
  void SetCloseTransferWindow(std::function<void()> f);

  MonitorCore& Core() { return *core_; }
  QTimer& Timer1() { return timer1_; }  // 20 s acquisition
  QTimer& Timer2() { return timer2_; }  // 1 s display
  QTableWidget* Grid() const { return grid_; }
  QCheckBox* ChannelBox(int n) const { return boxes_[static_cast<size_t>(n - 1)]; }
  QComboBox* WindowSelector(int n) const { return charts_->WindowSelector(n); }
  MonitorChartView* ChartView(int n) const { return charts_->Chart(n); }
  QWidget* ChartPanel(int n) const { return charts_->Panel(n); }
  TFMonitorConfig* ConfigWindow() const { return config_; }
  QString UpperStatus() const;
  QString LowerStatus() const;

  // Handlers.
  void FormShow();
  void FormActivate();
  void StartClick();  // "Старт"
  void StopClick();   // "Стоп"
  void ExitClick();   // "Выход"
  void Timer1Timer();
  void Timer2Timer();
  void CheckBoxClick();  // chart area layout
  void SpeedButtonClick(int channel);
  void ComboBoxCloseUp(int channel);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // Esc, "Выход", the title bar's close: every way out ends with done().
  void done(int r) override;

 private:
  void ShowGrid();
  void SyncCharts();
  void RefreshChannelBoxes();

  Host& host_;
  DeviceSession& session_;
  std::function<std::string()> deviceLine_;
  std::function<std::string()> sharedFile_;
  std::function<void()> closeTransfer_;
  std::unique_ptr<MonitorCore> core_;
  QTimer timer1_, timer2_;
  QLabel* upper_ = nullptr;
  QLabel* lower_ = nullptr;
  QTableWidget* grid_ = nullptr;
  std::array<QCheckBox*, 4> boxes_{};
  ChannelCharts* charts_ = nullptr;
  TFMonitorConfig* config_ = nullptr;
  bool inStep_ = false;  // the step lets events in while it waits
};

}  // namespace vorn
