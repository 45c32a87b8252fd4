#pragma once
// The device the program works with: the selected registry row and the date
// limits the main window offers. Windows, reports and the date range read it.
#include <string>

#include "common/DateTime.h"

namespace vorn {

struct CurrentDevice {
  std::string object;          // US, max 18
  std::string owner;           // max 10
  std::string name;            // IDENT, max 10
  std::string serial;          // canonical: digits without leading zeros
  std::string programmedAt;    // DATA, max 10
  std::string start;           // START, max 20
  std::string phoneOrAddress;  // TELEFON, max 30
  std::string programVersion;  // PO, max 18
  bool selected = false;
  TDateTime EarliestDate = 0;
  TDateTime LatestDate = 0;
};

}  // namespace vorn
