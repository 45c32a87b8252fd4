#pragma once
// The layout and behaviour both chart settings windows share: the channel
// title, six parameter boxes, "Применить" and "Отмена".
#include <QDialog>
#include <array>

#include "main/monitor/ChartModel.h"

class QCheckBox;
class QLabel;

namespace vorn {

class ChartConfigDialog : public QDialog {
  Q_OBJECT
 public:
  // Reads and changes the owner's channel state and chart.
  void SetChannel(int channel, MonitorChannelState* state, ChartModel* chart);
  int Channel() const { return channel_; }

  void FormShow();      // boxes from the channel's parameters
  void Button1Click();  // "Применить"
  void Button2Click();  // "Отмена"

  QCheckBox* Box(int i) const { return boxes_[static_cast<size_t>(i - 1)]; }
  QLabel* TitleLabel() const { return title_; }

 protected:
  explicit ChartConfigDialog(QWidget* parent);
  void showEvent(QShowEvent* e) override;

 private:
  int channel_ = 1;
  MonitorChannelState* state_ = nullptr;
  ChartModel* chart_ = nullptr;
  QLabel* title_ = nullptr;
  std::array<QCheckBox*, 6> boxes_{};
};

}  // namespace vorn
