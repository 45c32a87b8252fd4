#pragma once
// Which records of one archive table are stored, read from the table itself
// (no second bookkeeping that could disagree with it), and the gaps between
// them. Slots are numbered per kind so that a gap is a run of numbers:
// hourly = accounting day * 24 + position of the hour from the contract
// hour, daily = accounting day, monthly = year * 12 + month - 1.
//
//   StoredArchive a;
//   if (auto st = ArchiveCoverage::Load(path, ArchivePeriod::Hourly, a); !st.ok()) ... st.text
//   for (const CoverageGap& g : ArchiveCoverage::Gaps(a, a.FirstSlot(), a.LastSlot(), D)) ...
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"

namespace vorn {

// How a slot is held in the table.
enum class SlotMark : uint8_t {
  Missing,  // no row
  Stored,   // a row with measured values
  Erased,   // the device had nothing (stored as zeros with the power-off time)
  Zero,     // a row whose measured values are all zero
};

enum class CoverageError { Ok = 0, NoTable, BadTable };

struct CoverageStatus {
  CoverageError code = CoverageError::Ok;
  std::string text;  // user text, empty when ok
  bool ok() const { return code == CoverageError::Ok; }
};

// The keys of one table and how each row looks.
struct StoredArchive {
  ArchivePeriod kind = ArchivePeriod::Hourly;
  int contractHour = 0;  // orders an accounting day's hours
  std::map<int64_t, SlotMark> marks;
  // Latest accounting day with a row (the record date DT); none when empty.
  std::optional<TDateTime> lastDay;

  bool Has(int64_t slot) const { return marks.count(slot) != 0; }
  SlotMark Mark(int64_t slot) const;
  std::optional<int64_t> FirstSlot() const;
  std::optional<int64_t> LastSlot() const;
};

struct CoverageGap {
  int64_t from = 0;  // first missing slot
  int64_t to = 0;    // last missing slot
  int64_t Count() const { return to - from + 1; }
};

// Counts of one accounting day (hourly) or of one slot (daily, monthly).
struct DayCoverage {
  TDateTime day = 0;
  int stored = 0, erased = 0, zero = 0, missing = 0;
};

class ArchiveCoverage {
 public:
  // Rows of an archive table of any period. A missing file is NoTable, an
  // unreadable one BadTable; `out` is then empty. With `recentDays` >= 0 an
  // hourly or daily table keeps only the slots from FirstSlotOfDay(last day
  // - recentDays) on: older rows are passed over while reading, so the memory
  // taken follows that window, not the size of the table.
  static CoverageStatus Load(const std::filesystem::path& table, ArchivePeriod kind,
                             int contractHour, StoredArchive& out, int recentDays = -1);

  // Slot of a record key; hourly keys need the contract hour.
  static int64_t SlotOf(ArchivePeriod kind, TDateTime day, int hour, int contractHour);
  // Record date (DT) and hour (H) of a slot.
  static TDateTime DayOfSlot(ArchivePeriod kind, int64_t slot);
  static int HourOfSlot(ArchivePeriod kind, int64_t slot, int contractHour);
  // First and last slot of the accounting days [from, to].
  static int64_t FirstSlotOfDay(ArchivePeriod kind, TDateTime day);
  static int64_t LastSlotOfDay(ArchivePeriod kind, TDateTime day, int contractHour);

  // Runs of missing slots in [from, to].
  static std::vector<CoverageGap> Gaps(const StoredArchive& a, int64_t from, int64_t to);
  // One entry per accounting day (hourly, daily) or month (monthly) of
  // [from, to], in order.
  static std::vector<DayCoverage> Days(const StoredArchive& a, int64_t from, int64_t to);

  // "05.03.2026 10" for hourly marks, "05.03.2026" for daily, "03.2026" for
  // monthly ones.
  static std::string SlotText(ArchivePeriod kind, int64_t slot, int contractHour);
};

}  // namespace vorn
