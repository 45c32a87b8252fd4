/*
 * Maps a channel, month, day and hour to the flash sector and byte address of an hourly, daily or
 * monthly archive record, and returns nullopt for any argument out of range. The sector depends on
 * the channel pair and the month's parity, and the base address on the channel's parity. Hourly
 * and daily records are packed one after another from that base. Monthly records share one sector
 * and are indexed by a month counter. Two date helpers relate a clock date and hour to its
 * accounting day and to the month's last day.
 */
#include "main/archive/ArchiveAddress.h"

namespace vorn {
namespace {

// Channels are numbered 1 to 4; any other value makes every lookup fail.
bool ValidChannel(int channel) { return channel >= 1 && channel <= 4; }
bool ValidHour(int hour) { return hour >= 0 && hour <= 23; }

}  // namespace

std::optional<int> ArchiveSector(int channel, int month) {
  if (!ValidChannel(channel) || month < 1 || month > 12) return std::nullopt;
  const bool even = month % 2 == 0;
  // Example: channel 2 in March (odd) gives sector 3, and in April (even) sector 1.
  if (channel <= 2) return even ? 1 : 3;
  return even ? 2 : 4;
}

std::optional<int> HourlyBaseAddress(int channel) {
  if (!ValidChannel(channel)) return std::nullopt;
  // Channels 2 and 4 start at 0x8000 and channels 1 and 3 at 0, so each pair of channels shares a
  // sector without overlapping.
  return channel % 2 == 0 ? 0x8000 : 0;
}

std::optional<int> DailyBaseAddress(int channel) {
  auto base = HourlyBaseAddress(channel);
  if (!base) return std::nullopt;
  return *base + kDailyArchiveOffset;
}

std::optional<FlashLocation> HourlyLocation(int channel, int month, int accountingDay, int hour,
                                            int contractHour) {
  auto sector = ArchiveSector(channel, month);
  auto base = HourlyBaseAddress(channel);
  if (!sector || !base || accountingDay < 1 || accountingDay > 31 || !ValidHour(hour) ||
      !ValidHour(contractHour)) {
    return std::nullopt;
  }
  // The double modulo keeps the slot in 0..23 even when hour < contractHour: hour 9 with contract
  // hour 10 gives ((-1) % 24 + 24) % 24 = 23, the last slot of the accounting day.
  const int slot = ((hour - contractHour) % 24 + 24) % 24;
  return FlashLocation{*sector,
                       *base + (accountingDay - 1) * kHourlyDayBytes + slot * kArchiveRecordSize};
}

std::optional<FlashLocation> DailyLocation(int channel, int month, int day) {
  auto sector = ArchiveSector(channel, month);
  auto base = DailyBaseAddress(channel);
  if (!sector || !base || day < 1 || day > 31) return std::nullopt;
  return FlashLocation{*sector, *base + (day - 1) * kArchiveRecordSize};
}

std::optional<FlashLocation> MonthlyLocation(int channel, int startMonth, int monthCounter) {
  if (!ValidChannel(channel) || startMonth < 1 || startMonth > 12 || monthCounter < 1) {
    return std::nullopt;
  }
  // Example: channel 2, startMonth 11, counter 3 gives (10 + 2) * 104 + 1 * 26 = 1274. The counter
  // never wraps, so the address keeps growing with it.
  return FlashLocation{kMonthlyArchiveSector,
                       (startMonth - 1 + monthCounter - 1) * kMonthlyArchiveStride +
                           (channel - 1) * kArchiveRecordSize};
}

std::optional<int> HourlyStartAddress(int channel, int calendarDay, int hour, int contractHour) {
  auto base = HourlyBaseAddress(channel);
  if (!base || calendarDay < 1 || calendarDay > 31 || !ValidHour(hour) ||
      !ValidHour(contractHour)) {
    return std::nullopt;
  }
  // C++ '%' truncates like the device arithmetic this mirrors.
  const int address = *base + (calendarDay - 1) * kHourlyDayBytes +
                      ((hour - contractHour) % 24) * kArchiveRecordSize;
  // Unlike HourlyLocation, a negative remainder here steps back into the previous day's block. On
  // day 1, hour 5 with contract hour 10 gives base + (-5) * 26 = base - 130, which the clamp
  // raises to base.
  return ClampToBase(address, *base);
}

int ClampToBase(int address, int base) { return address < base ? base : address; }

TDateTime AccountingDayOf(TDateTime date, int hour, int contractHour) {
  const TDateTime day = DateOf(date);
  // Hours before the contract hour belong to the accounting day that began on the previous date.
  return hour < contractHour ? day - 1 : day;
}

TDateTime LastDayOfMonth(TDateTime date) {
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  // DaysInMonth accounts for leap years, so February 2024 ends on the 29th.
  return EncodeDate(y, m, DaysInMonth(y, m));
}

}  // namespace vorn
