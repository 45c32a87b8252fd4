/*
 * Maps each archive record to a flash sector and address, and fills a flash memory with a
 * generator's records. Hourly and daily records of one calendar month go to a sector chosen by
 * channel pair and month parity. The previous and the current month always differ in parity, so
 * they never share a sector. Within a sector, odd channels start at 0 and even ones at 0x8000.
 * WriteArchives erases the archive sectors first and then writes only non-erased records, so the
 * slots the generator reports as erased stay 0xFF.
 */
#include "sim/ArchiveLayout.h"

namespace vorn::sim {

int ArchiveLayout::Sector(int channel, int month) {
  const bool even = month % 2 == 0;
  if (channel <= 2) return even ? 1 : 3;
  return even ? 2 : 4;
}

int ArchiveLayout::HourlyBase(int channel) { return channel % 2 == 0 ? 0x8000 : 0; }

FlashSpot ArchiveLayout::Hourly(int channel, const SimDate& accountingDay, int hour,
                                int contractHour) {
  // Position within the accounting day, counted from the contract hour and kept in 0..23: hour 9
  // with contract hour 10 gives (-1 % 24 + 24) % 24 = 23, the last slot.
  const int slot = ((hour - contractHour) % 24 + 24) % 24;
  // The sector follows the accounting day's month, so the night hours after a month's last day
  // stay with that month. Each day takes 24 × 26 = 624 bytes.
  return {Sector(channel, accountingDay.month),
          HourlyBase(channel) + (accountingDay.day - 1) * 24 * kRecordSize + slot * kRecordSize};
}

FlashSpot ArchiveLayout::Daily(int channel, const SimDate& accountingDay) {
  // Daily records start at 20480, past the 31 × 624 = 19344 bytes of hourly records of the longest
  // month.
  return {Sector(channel, accountingDay.month),
          HourlyBase(channel) + 20480 + (accountingDay.day - 1) * kRecordSize};
}

FlashSpot ArchiveLayout::Monthly(int channel, const SimDate& start, int year, int month) {
  // The start-month terms cancel, leaving (month − 1) + 12 × (year − start.year). For a start in
  // November 2025, January 2026 gives index 12, so channel 2 lands at 12 × 104 + 26 = 1274.
  const int index = (start.month - 1) + (year - start.year) * 12 + (month - start.month);
  return {kMonthlySector, index * 4 * kRecordSize + (channel - 1) * kRecordSize};
}

void ArchiveLayout::WriteSettings(FlashMemory& flash, std::span<const uint8_t> image) {
  flash.Write(kSettingsSector, kSettingsAddress, image.data(), static_cast<int>(image.size()));
}

void ArchiveLayout::WriteArchives(FlashMemory& flash, const ArchiveGenerator& generator,
                                  const SimDateTime& now) {
  const Scenario& s = generator.GetScenario();
  // Erasing first makes every skipped slot read as 0xFF; sectors 0 and 6 keep their contents.
  for (int sector : {1, 2, 3, 4, 5, 7}) flash.EraseSector(sector);

  const SimDate thisMonth{now.date.year, now.date.month, 1};
  // Only these two months get hourly and daily records; older ones are not written.
  const SimDate months[2] = {AddMonths(thisMonth, -1), thisMonth};
  for (int ch = 1; ch <= 4; ++ch) {
    if (s.Family(ch) == RecordFamily::None) continue;
    for (const SimDate& first : months) {
      const int days = DaysInMonth(first.year, first.month);
      for (int d = 1; d <= days; ++d) {
        const SimDate day{first.year, first.month, d};
        for (int hour = 0; hour < 24; ++hour) {
          const GeneratedRecord rec = generator.Hourly(ch, day, hour, now);
          if (rec.state == SlotState::Erased) continue;
          const FlashSpot at = Hourly(ch, day, hour, s.ContractHour());
          flash.Write(at.sector, at.address, rec.bytes.data(), kRecordSize);
        }
        const GeneratedRecord rec = generator.Daily(ch, day, now);
        // This continue skips only the day's daily write, since its hourly records were already
        // written above.
        if (rec.state == SlotState::Erased) continue;
        const FlashSpot at = Daily(ch, day);
        flash.Write(at.sector, at.address, rec.bytes.data(), kRecordSize);
      }
    }
    // Monthly records run from the start-of-operation month up to, but not including, the current
    // month.
    for (SimDate m{s.Start().year, s.Start().month, 1}; m < thisMonth; m = AddMonths(m, 1)) {
      const GeneratedRecord rec = generator.Monthly(ch, m.year, m.month, now);
      if (rec.state == SlotState::Erased) continue;
      const FlashSpot at = Monthly(ch, s.Start(), m.year, m.month);
      flash.Write(at.sector, at.address, rec.bytes.data(), kRecordSize);
    }
  }

  const auto changes = generator.ParameterChanges(now);
  int address = 0;
  for (const auto& rec : changes) {
    // Records that would overrun the sector are dropped, and the bytes after the last written
    // record stay erased.
    if (address + kParameterRecordSize > FlashMemory::kSectorSize) break;
    flash.Write(kParameterSector, address, rec.data(), kParameterRecordSize);
    address += kParameterRecordSize;
  }
}

}  // namespace vorn::sim
