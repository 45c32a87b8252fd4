#pragma once
// Texts of the monitor's grid: 8 rows, two columns per channel (names in
// column 2n-2, values in column 2n-1).
#include <array>
#include <string>

#include "common/DateTime.h"
#include "main/link/CurrentValuesRecord.h"

namespace vorn {

struct MonitorGridColumn {
  std::array<std::string, 8> Names;
  std::array<std::string, 8> Values;
};

// Header row of an empty grid: "Канал n" and "Значения".
std::array<std::string, 8> MonitorGridHeader();

// The two columns of the record's channel; false for a medium the grid has
// no layout for (the columns stay empty).
bool MonitorGridTexts(const CurrentValuesRecord& record, int channel, char medium,
                      const std::string& flowUnit, const std::string& stdFlowUnit, TDateTime now,
                      MonitorGridColumn& out);

}  // namespace vorn
