#pragma once
// "Список приборов ВОРН-2": the device list as the polling cycle uses it,
// edited in memory by double clicks and written by "Сохранить".
#include <QDialog>

#include "netmon/core/TavloMonitor.h"

class QPushButton;

namespace vorn::netmon {

class TDeviceGrid;

class TFDevList : public QDialog {
  Q_OBJECT

 public:
  explicit TFDevList(TavloMonitor& monitor, QWidget* parent = nullptr);

  // Loads the list file into the monitor's list and fills the grid.
  void FormShow();
  void SaveClick();
  void CloseClick();

  TDeviceGrid* Grid() const { return grid_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TavloMonitor& monitor_;
  TDeviceGrid* grid_;
  QPushButton* save_;
  QPushButton* close_;
};

}  // namespace vorn::netmon
