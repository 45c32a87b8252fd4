/*
 * Sets the object name of the trend viewer's chart settings dialog.
 */
#include "main/gui/TFTrendsConfig.h"

namespace vorn {

TFTrendsConfig::TFTrendsConfig(QWidget* parent) : ChartConfigDialog(parent) {
  setObjectName("FTrendsConfig");
}

}  // namespace vorn
