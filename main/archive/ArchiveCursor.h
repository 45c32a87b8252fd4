#pragma once
// Where one archive walk of a channel stands: the variables the record
// reader and the day/month loops share. It also knows the layout rules that
// move it from one record to the next.
#include <cstdint>
#include <optional>
#include <string>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"
#include "main/archive/MonthPart.h"
#include "main/archive/TableFamily.h"

namespace vorn {

class ArchiveCursor {
 public:
  ArchivePeriod kind = ArchivePeriod::Hourly;
  std::optional<MonthPart> part;  // none for the monthly walk
  TableFamily family = TableFamily::GVRas;
  int channel = 1;  // 1..4
  int sector = 0;
  uint32_t address = 0;
  TDateTime K = 0;  // record date: the day its accounting day began
  int H = 0;        // clock hour of an hourly record
  int D = 0;        // contract hour
  TDateTime deviceDate = 0;
  int deviceHour = 0;
  int monthCounter = 1;  // monthly: 1 for the month of the start of operation
  int startMonth = 1;    // monthly: month of the start of operation
  bool stop = false;

  // The accounting day that is running at the device clock.
  TDateTime CurrentAccountingDay() const;
  // Hourly: (K, H) is the device's current, unfinished hour or a later one.
  bool AtOrPastCurrentHour() const;
  // Daily: the accounting day K has ended at the device clock.
  bool DayFinished(TDateTime day) const;

  // Address of the record that follows the one just taken.
  void AdvanceAfterRecord();

  // ". Часовой архив. Дата<K> Час:<H>" and the like, for receive errors.
  std::string Context() const;
};

}  // namespace vorn
