#pragma once
// Chart settings of the trend viewer: which parameters of one channel
// its chart draws.
#include "main/gui/ChartConfigDialog.h"

namespace vorn {

class TFTrendsConfig : public ChartConfigDialog {
  Q_OBJECT
 public:
  explicit TFTrendsConfig(QWidget* parent = nullptr);
};

}  // namespace vorn
