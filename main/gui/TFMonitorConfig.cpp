/*
 * Gives the chart settings dialog its object name; ChartConfigDialog does the rest.
 */
#include "main/gui/TFMonitorConfig.h"

namespace vorn {

TFMonitorConfig::TFMonitorConfig(QWidget* parent) : ChartConfigDialog(parent) {
  setObjectName("FMonitorConfig");
}

}  // namespace vorn
