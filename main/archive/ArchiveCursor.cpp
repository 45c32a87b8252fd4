/*
 * Follows a read position in a device archive against the device's clock date and hour. It tells
 * whether the current hour is reached or a day is finished, advances the flash address after each
 * record, and builds message text for the position.
 */
#include "main/archive/ArchiveCursor.h"

#include "main/archive/ArchiveAddress.h"

namespace vorn {

TDateTime ArchiveCursor::CurrentAccountingDay() const {
  // With D at 10 and a device hour of 5, the current accounting day began on the previous date.
  return deviceHour < D ? deviceDate - 1 : deviceDate;
}

namespace {
int HourInDay(int h, int D) { return ((h - D) % 24 + 24) % 24; }
}  // namespace

bool ArchiveCursor::AtOrPastCurrentHour() const {
  double days = K - CurrentAccountingDay();
  double pos = days * 24 + HourInDay(H, D);
  // K and H are placed as an hour count from the start of the current accounting day, then
  // compared with the device hour's position in that day.
  return pos >= HourInDay(deviceHour, D);
}

bool ArchiveCursor::DayFinished(TDateTime day) const {
  TDateTime x = deviceHour < D ? day + 1 : day;
  // Example: device date the 6th, hour 5, D 10: the 5th is not finished (x is the 6th), but the
  // 4th is.
  return x < deviceDate;
}

void ArchiveCursor::AdvanceAfterRecord() {
  if (kind == ArchivePeriod::Monthly) {
    auto next = MonthlyLocation(channel, startMonth, monthCounter + 1);
    // If MonthlyLocation rejects the arguments, the address steps by one monthly stride instead.
    address = next ? static_cast<uint32_t>(next->address) : address + kMonthlyArchiveStride;
  } else {
    address += kArchiveRecordSize;
  }
}

std::string ArchiveCursor::Context() const {
  switch (kind) {
    case ArchivePeriod::Monthly:
      return ". Месячный архив. Дата" + FormatDate(K);
    case ArchivePeriod::Daily:
      return ". Дневной архив. Дата" + FormatDate(K);
    case ArchivePeriod::Hourly:
      break;
  }
  return ". Часовой архив. Дата" + FormatDate(K) + " Час:" + std::to_string(H);
}

}  // namespace vorn
