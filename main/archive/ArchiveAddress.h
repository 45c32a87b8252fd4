#pragma once
// Where archive records live in the device's flash: sectors by month parity,
// addresses by channel, accounting day, contract hour and month counter.
// Every function returns nullopt for arguments outside their range (a
// contract hour read from a garbled image must not produce an address).
#include <optional>

#include "common/DateTime.h"

namespace vorn {

constexpr int kArchiveRecordSize = 26;
constexpr int kArchiveBlockSize = 234;  // nine slots, eight used
constexpr int kArchiveRecordsPerBlock = 8;
constexpr int kHourlyDayBytes = 24 * kArchiveRecordSize;  // 624
constexpr int kDailyArchiveOffset = 20480;
constexpr int kMonthlyArchiveStride = 4 * kArchiveRecordSize;  // 104
constexpr int kMonthlyArchiveSector = 7;

struct FlashLocation {
  int sector = 0;
  int address = 0;
  bool operator==(const FlashLocation&) const = default;
};

// Sector of the hourly and daily archives of a channel for a month
// (1..12): channels 1-2 use 1 (even) / 3 (odd), channels 3-4 use 2 / 4.
std::optional<int> ArchiveSector(int channel, int month);
// 0 for channels 1 and 3, 0x8000 for channels 2 and 4.
std::optional<int> HourlyBaseAddress(int channel);
// Hourly base + 20480.
std::optional<int> DailyBaseAddress(int channel);

// Hourly record of the accounting day that began on `accountingDay` of
// `month`, at clock hour `hour` (the day's last hours fall on the next
// calendar day): base + (day - 1)*624 + ((hour - D) mod 24)*26.
std::optional<FlashLocation> HourlyLocation(int channel, int month, int accountingDay, int hour,
                                            int contractHour);
// Daily record of the accounting day that began on `day` of `month`.
std::optional<FlashLocation> DailyLocation(int channel, int month, int day);
// Monthly record: month counter m counts from 1 for the month of the start
// of operation (startMonth) and does not wrap at twelve.
std::optional<FlashLocation> MonthlyLocation(int channel, int startMonth, int monthCounter);

// First address of an hourly loop that starts at a calendar day and clock
// hour: base + (day - 1)*624 + ((hour - D) rem 24)*26 with a truncating
// remainder, which lands on the previous accounting day when hour < D. On
// the 1st that would fall below the block base; it is clamped to the base.
std::optional<int> HourlyStartAddress(int channel, int calendarDay, int hour, int contractHour);
// An address below its block base is taken as the base.
int ClampToBase(int address, int base);

// Date on which the accounting day holding (date, hour) began: the date
// itself from the contract hour on, the day before for earlier hours.
TDateTime AccountingDayOf(TDateTime date, int hour, int contractHour);

// Last day of the month of `date` (the monthly archive's record date K).
TDateTime LastDayOfMonth(TDateTime date);

}  // namespace vorn
