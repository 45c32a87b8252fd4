/*
 * Reads an archive DBF table row by row into a sorted map from slot number to a mark. The mark
 * tells whether the row held values, an erased period or zeros. Missing slots are then reported as
 * runs or as per-day counts. SlotOf turns a date and hour into one integer per kind; DayOfSlot and
 * HourOfSlot invert it, and FirstSlotOfDay and LastSlotOfDay bound a day with it. Load fills a
 * StoredArchive first, and Gaps, Days and SlotText only read it.
 */
#include "main/archive/ArchiveCoverage.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "common/dbf/DbfTable.h"

namespace vorn {

namespace {

// The 1e-9 nudge keeps a date stored just under a whole number from flooring to the previous day;
// the time of day is dropped.
int64_t DayNumber(TDateTime day) { return static_cast<int64_t>(std::floor(day + 1e-9)); }

// Position 0 is the contract hour itself and 23 the hour just before it.
int Position(int hour, int contractHour) { return ((hour - contractHour) % 24 + 24) % 24; }

// NPIT of a whole hour, day or month without power, as an erased record is
// stored (hourly 10, daily 240, monthly days * 240).
bool WholePeriodOff(ArchivePeriod kind, double npit, TDateTime day) {
  // Rounding absorbs float noise in NPIT before the exact comparisons.
  const double n = std::round(npit);
  if (kind == ArchivePeriod::Hourly) return n == 10;
  if (kind == ArchivePeriod::Daily) return n == 240;
  int y, m, d;
  DecodeDate(day, y, m, d);
  // The monthly check uses the length of the record's own month: February 2024 needs 29 * 240 =
  // 6960.
  return n == 240.0 * DaysInMonth(y, m);
}

}  // namespace

SlotMark StoredArchive::Mark(int64_t slot) const {
  auto it = marks.find(slot);
  // An absent slot reads as Missing, so callers need not call Has first.
  return it == marks.end() ? SlotMark::Missing : it->second;
}

std::optional<int64_t> StoredArchive::FirstSlot() const {
  if (marks.empty()) return std::nullopt;
  return marks.begin()->first;
}

std::optional<int64_t> StoredArchive::LastSlot() const {
  if (marks.empty()) return std::nullopt;
  return marks.rbegin()->first;
}

int64_t ArchiveCoverage::SlotOf(ArchivePeriod kind, TDateTime day, int hour, int contractHour) {
  // Example: with contract hour 10, hour 9 is position 23, the day's last slot, and hour 10 of the
  // next day is exactly one slot later.
  if (kind == ArchivePeriod::Hourly) return DayNumber(day) * 24 + Position(hour, contractHour);
  if (kind == ArchivePeriod::Daily) return DayNumber(day);
  int y, m, d;
  DecodeDate(day, y, m, d);
  // Consecutive months differ by one even across a year end: December 2023 and January 2024 are
  // adjacent slots.
  return static_cast<int64_t>(y) * 12 + (m - 1);
}

TDateTime ArchiveCoverage::DayOfSlot(ArchivePeriod kind, int64_t slot) {
  if (kind == ArchivePeriod::Hourly) {
    // Floor division for negative slots sends hours to the day below, matching the floor in
    // DayNumber.
    int64_t day = slot >= 0 ? slot / 24 : (slot - 23) / 24;
    return static_cast<TDateTime>(day);
  }
  if (kind == ArchivePeriod::Daily) return static_cast<TDateTime>(slot);
  const int y = static_cast<int>(slot / 12);
  const int m = static_cast<int>(slot % 12) + 1;
  // A monthly slot maps back to the last day of its month, the same date LastDayOfMonth gives.
  return EncodeDate(y, m, DaysInMonth(y, m));
}

int ArchiveCoverage::HourOfSlot(ArchivePeriod kind, int64_t slot, int contractHour) {
  if (kind != ArchivePeriod::Hourly) return 0;
  // Inverts Position: position 23 under contract hour 10 gives hour 9.
  return static_cast<int>((((slot % 24) + 24) % 24 + contractHour) % 24);
}

int64_t ArchiveCoverage::FirstSlotOfDay(ArchivePeriod kind, TDateTime day) {
  // An hourly day always starts at position 0, so no contract hour is needed here.
  if (kind == ArchivePeriod::Hourly) return DayNumber(day) * 24;
  return SlotOf(kind, day, 0, 0);
}

int64_t ArchiveCoverage::LastSlotOfDay(ArchivePeriod kind, TDateTime day, int contractHour) {
  if (kind == ArchivePeriod::Hourly) return DayNumber(day) * 24 + 23;
  // A daily or monthly day has a single slot, so its first and last slots coincide.
  return SlotOf(kind, day, 0, contractHour);
}

CoverageStatus ArchiveCoverage::Load(const std::filesystem::path& table, ArchivePeriod kind,
                                     int contractHour, StoredArchive& out, int recentDays) {
  // `out` is reset before any check, so each early return leaves it empty apart from kind and
  // contract hour.
  out = StoredArchive{};
  out.kind = kind;
  out.contractHour = contractHour;
  std::error_code ec;
  const std::string path = FindPathNoCase(table.string());
  if (!std::filesystem::exists(path, ec)) {
    return {CoverageError::NoTable, "Нет таблицы архива " + table.filename().string()};
  }
  DbfTable t;
  if (DbfStatus st = t.Open(path, DbfOpenMode::ReadOnly); !st.ok()) {
    return {CoverageError::BadTable, st.text};
  }
  const int dtField = t.FieldIndex("DT");
  const int hField = t.FieldIndex("H");
  const int npitField = t.FieldIndex("NPIT");
  // A table that lacks any of DT, H or NPIT is refused as not an archive table.
  if (dtField < 0 || hField < 0 || npitField < 0) {
    return {CoverageError::BadTable,
            "Ошибка35: Несоотвествующая таблица данных. Попробуйте "
            "удалить архивы прибора"};
  }
  // Measured columns: every number but the key and the three time counters.
  std::vector<int> measured;
  std::vector<int> counters;
  const auto& fields = t.Fields();
  for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
    const DbfField& f = fields[i];
    // Only numeric and float columns are classed, so the DT column and text columns drop out here.
    if (f.type != DbfType::Numeric && f.type != DbfType::Float) continue;
    if (f.name == "H" || f.name == "NPIT") continue;
    // NDAT and VIZD are held apart from the measured columns. A row whose measured values are all
    // zero counts as Erased only when these counters are zero too.
    if (f.name == "NDAT" || f.name == "VIZD") {
      counters.push_back(i);
    } else {
      measured.push_back(i);
    }
  }
  // Monthly tables ignore recentDays and are always read in full.
  const bool recent = recentDays >= 0 && kind != ArchivePeriod::Monthly;
  int64_t keepFrom = 0;
  DbfStatus scan = t.ForEachRow([&](const DbfRecord& r) {
    const std::optional<TDateTime> dt = r.GetDateTime(dtField);
    if (!dt) return true;  // a row without a date holds no key
    // A missing H reads as 0; daily and monthly slots ignore the hour anyway.
    const int hour = static_cast<int>(r.GetNumber(hField).value_or(0));
    auto zero = [&r](const std::vector<int>& cols) {
      for (int c : cols) {
        if (r.GetNumber(c).value_or(0) != 0) return false;
      }
      return true;
    };
    SlotMark mark = SlotMark::Stored;
    // A row counts as Stored if any measured value is nonzero. Otherwise it is Erased when the
    // counters are zero and NPIT covers the whole period, and Zero in every other case.
    if (zero(measured)) {
      const bool erased =
          zero(counters) && WholePeriodOff(kind, r.GetNumber(npitField).value_or(0), *dt);
      mark = erased ? SlotMark::Erased : SlotMark::Zero;
    }
    const int64_t slot = SlotOf(kind, *dt, hour, contractHour);
    const TDateTime day = std::floor(*dt + 1e-9);
    // Rows may come in any order. The window moves only when a later day appears, and it then
    // drops kept slots below its new start. Example: recentDays 3 and a last day of the 15th keep
    // slots from the first slot of the 12th.
    if (!out.lastDay || day > *out.lastDay) {
      out.lastDay = day;
      if (recent) {
        keepFrom = FirstSlotOfDay(kind, day - recentDays);
        out.marks.erase(out.marks.begin(), out.marks.lower_bound(keepFrom));
      }
    }
    // An older row is skipped at once. A later row can only raise keepFrom, so a skipped row would
    // have been erased anyway.
    if (!recent || slot >= keepFrom) out.marks[slot] = mark;
    return true;
  });
  if (!scan.ok()) {
    // A scan that fails partway discards whatever it gathered, so a failed Load leaves no marks
    // and no lastDay.
    out.marks.clear();
    out.lastDay.reset();
    return {CoverageError::BadTable, scan.text};
  }
  return {};
}

std::vector<CoverageGap> ArchiveCoverage::Gaps(const StoredArchive& a, int64_t from, int64_t to) {
  std::vector<CoverageGap> gaps;
  int64_t s = from;
  // Each stored key closes the run of missing slots before it. Example: from 0, to 9, keys {3, 4,
  // 12} give [0, 2], nothing at 4, then [5, 9] as 12 is capped at to + 1.
  for (auto it = a.marks.lower_bound(from); s <= to; ++it) {
    const int64_t next = it == a.marks.end() ? to + 1 : std::min(it->first, to + 1);
    if (next > s) gaps.push_back({s, next - 1});
    s = next + 1;
    // The break comes before ++it, so the end iterator is never incremented.
    if (it == a.marks.end()) break;
  }
  return gaps;
}

std::vector<DayCoverage> ArchiveCoverage::Days(const StoredArchive& a, int64_t from, int64_t to) {
  std::vector<DayCoverage> days;
  for (int64_t s = from; s <= to; ++s) {
    const TDateTime day = DayOfSlot(a.kind, s);
    // Slots are visited in order, so a new entry starts whenever DayOfSlot changes; an hourly
    // entry gathers its 24 positions.
    if (days.empty() || days.back().day != day) days.push_back({day});
    DayCoverage& d = days.back();
    switch (a.Mark(s)) {
      case SlotMark::Missing:
        ++d.missing;
        break;
      case SlotMark::Stored:
        ++d.stored;
        break;
      case SlotMark::Erased:
        ++d.erased;
        break;
      case SlotMark::Zero:
        ++d.zero;
        break;
    }
  }
  return days;
}

std::string ArchiveCoverage::SlotText(ArchivePeriod kind, int64_t slot, int contractHour) {
  const TDateTime day = DayOfSlot(kind, slot);
  // Dropping the first three characters of the formatted date leaves month and year.
  if (kind == ArchivePeriod::Monthly) return FormatDate(day).substr(3);
  if (kind == ArchivePeriod::Daily) return FormatDate(day);
  char hour[8];
  // Eight bytes hold the space, two digits and the terminator.
  std::snprintf(hour, sizeof hour, " %02d", HourOfSlot(kind, slot, contractHour));
  return FormatDate(day) + hour;
}

}  // namespace vorn
