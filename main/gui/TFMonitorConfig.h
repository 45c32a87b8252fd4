#pragma once
// Chart settings of the live monitor: which parameters of one channel
// its chart draws.
#include "main/gui/ChartConfigDialog.h"

namespace vorn {

class TFMonitorConfig : public ChartConfigDialog {
  Q_OBJECT
 public:
  explicit TFMonitorConfig(QWidget* parent = nullptr);
};

}  // namespace vorn
