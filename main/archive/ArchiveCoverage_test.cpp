/*
 * Exercises ArchiveCoverage against real DBF tables written through ArchiveTableWriter into a
 * temporary device directory. Each record is built to load as Stored, Erased or Zero. The fixture
 * prepares templates and device tables for each test, Put writes one record, and Load reads a
 * table back with contract hour 10. The tests trace hourly holes across the accounting-day
 * boundary, the power-off rules for daily and monthly rows, the recent-days window against a full
 * read, and empty, missing and unreadable tables.
 */
#include "main/archive/ArchiveCoverage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "main/archive/ArchiveTableWriter.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Nonzero VP and VC make the measured columns nonzero, so the row loads as Stored; vc only varies
// the values.
ArchiveRecord Measured(double vc) {
  ArchiveRecord r;
  r.family = TableFamily::GVRas;
  r.P = 0.5;
  r.T = 2932;
  r.VP = vc * 2;
  r.VC = vc;
  return r;
}
// As the decoder stores an erased slot: zeros and the whole period without power.
ArchiveRecord Erased(int npit) {
  ArchiveRecord r;
  r.family = TableFamily::GVRas;
  // Everything but NPIT stays at its default. NPIT 10 matches an hour without power and 240 a day,
  // as WholePeriodOff expects.
  r.NPIT = npit;
  return r;
}
// A record the device wrote with nothing measured (NDAT set, no power-off).
ArchiveRecord Zero() {
  ArchiveRecord r;
  r.family = TableFamily::GVRas;
  // A nonzero NDAT counter keeps an all-zero row from being Erased, so it loads as Zero.
  r.NDAT = 3;
  return r;
}

// A device "1234" with a gas channel 1, contract hour 10.
class ArchiveCoverageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path / "Data";
    // Templates must exist before the device tables are prepared from them.
    ASSERT_TRUE(EnsureTemplates(dir_.path, data_ / "Dev").ok());
    ASSERT_TRUE(
        PrepareDeviceTables(data_, dir_.path, "1234", DeviceKind::Gas, {'V', 0, 0, 0}).ok());
  }
  void Put(ArchivePeriod kind, TDateTime day, int hour, const ArchiveRecord& r) {
    // A fresh writer for each record keeps each Put independent of the earlier ones.
    ArchiveTableWriter w(host_, data_, "1234", true);
    ASSERT_TRUE(w.Write({1, kind, day, hour}, r).ok());
  }
  StoredArchive Load(ArchivePeriod kind) {
    StoredArchive a;
    // Every kind is loaded with kD, although only hourly slots use it.
    CoverageStatus st = ArchiveCoverage::Load(Table(kind), kind, kD, a);
    EXPECT_TRUE(st.ok()) << st.text;
    return a;
  }
  fs::path Table(ArchivePeriod kind) const {
    return data_ / "V2_1234" / ArchiveTableName("1234", 1, kind);
  }

  static constexpr int kD = 10;
  const TDateTime day_ = EncodeDate(2026, 3, 5);
  TempDir dir_;
  fs::path data_;
  FakeClock clock_;
  NullEventPump pump_;
  RecordingDialogs dialogs_;
  RecordingTransferView view_;
  // Members are initialised in declaration order, so host_ is declared after the clock, pump,
  // dialogs and view it refers to.
  Host host_{clock_, pump_, dialogs_, view_};
};

TEST_F(ArchiveCoverageTest, HourlyHolesAcrossTheAccountingDayAndMarks) {
  // 5 March from 10:00: hours 10..15 stored except 12, an erased 14 and a
  // zero 15; the day's last hour 09 (on the 6th) and the first hour of the
  // 6th's accounting day.
  for (int h : {10, 11, 13}) Put(ArchivePeriod::Hourly, day_, h, Measured(h));
  // Erased(10) covers a whole hour without power, so this slot loads as Erased.
  Put(ArchivePeriod::Hourly, day_, 14, Erased(10));
  Put(ArchivePeriod::Hourly, day_, 15, Zero());
  // Hour 9 dated the 5th is position 23 of the 5th's accounting day.
  Put(ArchivePeriod::Hourly, day_, 9, Measured(1));
  // This row opens the 6th's accounting day, which makes day_ + 1 the lastDay.
  Put(ArchivePeriod::Hourly, day_ + 1, 10, Measured(1));

  StoredArchive a = Load(ArchivePeriod::Hourly);
  // Seven marks: hours 10, 11, 13, 14, 15 and 9 of the 5th, plus 10 of the 6th.
  ASSERT_EQ(a.marks.size(), 7u);
  ASSERT_TRUE(a.lastDay);
  EXPECT_EQ(*a.lastDay, day_ + 1);
  EXPECT_EQ(a.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Hourly, day_, 14, kD)), SlotMark::Erased);
  EXPECT_EQ(a.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Hourly, day_, 15, kD)), SlotMark::Zero);
  EXPECT_EQ(a.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Hourly, day_, 13, kD)), SlotMark::Stored);
  EXPECT_EQ(a.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Hourly, day_, 12, kD)),
            SlotMark::Missing);
  // Hour 9 is the last of the accounting day, right before the next day's 10.
  EXPECT_EQ(ArchiveCoverage::SlotOf(ArchivePeriod::Hourly, day_, 9, kD) + 1,
            ArchiveCoverage::SlotOf(ArchivePeriod::Hourly, day_ + 1, 10, kD));

  // Between the 5th at 10:00 and the 6th at 10:00, only hour 12 and positions 6..22 have no row.
  std::vector<CoverageGap> gaps = ArchiveCoverage::Gaps(a, *a.FirstSlot(), *a.LastSlot());
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(ArchiveCoverage::SlotText(ArchivePeriod::Hourly, gaps[0].from, kD), "05.03.2026 12");
  EXPECT_EQ(gaps[0].Count(), 1);
  EXPECT_EQ(ArchiveCoverage::SlotText(ArchivePeriod::Hourly, gaps[1].from, kD), "05.03.2026 16");
  // The gap ends at hour 08, shown under the accounting day of the 5th, because SlotText takes its
  // date from DayOfSlot.
  EXPECT_EQ(ArchiveCoverage::SlotText(ArchivePeriod::Hourly, gaps[1].to, kD), "05.03.2026 08");
  // 17 slots are positions 6 through 22, the hours 16 to 08.
  EXPECT_EQ(gaps[1].Count(), 17);

  // Whole days asked for: the 4th is missing entirely, the 6th all but one.
  const int64_t from = ArchiveCoverage::FirstSlotOfDay(ArchivePeriod::Hourly, day_ - 1);
  // From the first slot of the 4th to the last of the 6th makes 72 slots over three accounting
  // days.
  const int64_t to = ArchiveCoverage::LastSlotOfDay(ArchivePeriod::Hourly, day_ + 1, kD);
  std::vector<DayCoverage> days = ArchiveCoverage::Days(a, from, to);
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].missing, 24);
  EXPECT_EQ(days[1].day, day_);
  EXPECT_EQ(days[1].stored, 4);
  EXPECT_EQ(days[1].erased, 1);
  EXPECT_EQ(days[1].zero, 1);
  // 24 slots less 4 stored, 1 erased and 1 zero leave 18 missing.
  EXPECT_EQ(days[1].missing, 18);
  EXPECT_EQ(days[2].stored, 1);
  EXPECT_EQ(days[2].missing, 23);
  gaps = ArchiveCoverage::Gaps(a, from, to);
  // Four gaps: the whole 4th, hour 12, hours 16..08, and the 6th after 10:00.
  ASSERT_EQ(gaps.size(), 4u);
  EXPECT_EQ(gaps.front().Count(), 24);
  // The last slot of the 6th's accounting day is hour 09, which falls on the 7th by the clock.
  EXPECT_EQ(ArchiveCoverage::SlotText(ArchivePeriod::Hourly, gaps.back().to, kD), "06.03.2026 09");
}

TEST_F(ArchiveCoverageTest, DailyAndMonthlyMarksFollowTheirPowerOffTimes) {
  // Hour 0 is passed but daily slots ignore it.
  Put(ArchivePeriod::Daily, day_, 0, Measured(5));
  // 240 is a whole day without power, so this row loads as Erased.
  Put(ArchivePeriod::Daily, day_ + 1, 0, Erased(240));
  Put(ArchivePeriod::Daily, day_ + 2, 0, Erased(10));  // an hour's worth is not a whole day off
  Put(ArchivePeriod::Daily, day_ + 4, 0, Zero());
  StoredArchive d = Load(ArchivePeriod::Daily);
  EXPECT_EQ(d.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Daily, day_ + 1, 0, kD)),
            SlotMark::Erased);
  EXPECT_EQ(d.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Daily, day_ + 2, 0, kD)), SlotMark::Zero);
  EXPECT_EQ(d.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Daily, day_ + 4, 0, kD)), SlotMark::Zero);
  // Erased and Zero rows count as present, so between the 5th and the 9th only the 8th is missing.
  std::vector<CoverageGap> gaps = ArchiveCoverage::Gaps(d, *d.FirstSlot(), *d.LastSlot());
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(ArchiveCoverage::SlotText(ArchivePeriod::Daily, gaps[0].from, kD), "08.03.2026");

  // February 2024 (leap year) erased: 29 * 240; January with 31 days is
  // Zero when it carries February's count.
  Put(ArchivePeriod::Monthly, EncodeDate(2024, 2, 29), 0, Erased(29 * 240));
  // January has 31 days, so 29 * 240 is not a whole month off and the row loads as Zero.
  Put(ArchivePeriod::Monthly, EncodeDate(2024, 1, 31), 0, Erased(29 * 240));
  Put(ArchivePeriod::Monthly, EncodeDate(2024, 4, 30), 0, Measured(100));
  StoredArchive m = Load(ArchivePeriod::Monthly);
  EXPECT_EQ(m.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Monthly, EncodeDate(2024, 2, 29), 0, kD)),
            SlotMark::Erased);
  EXPECT_EQ(m.Mark(ArchiveCoverage::SlotOf(ArchivePeriod::Monthly, EncodeDate(2024, 1, 31), 0, kD)),
            SlotMark::Zero);
  // Of January to April, only March has no row.
  gaps = ArchiveCoverage::Gaps(m, *m.FirstSlot(), *m.LastSlot());
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(ArchiveCoverage::SlotText(ArchivePeriod::Monthly, gaps[0].from, kD), "03.2024");
  EXPECT_EQ(gaps[0].Count(), 1);
  // A monthly slot maps back to the last day of its month.
  EXPECT_EQ(ArchiveCoverage::DayOfSlot(ArchivePeriod::Monthly, gaps[0].from),
            EncodeDate(2024, 3, 31));
}

// Only the last days of a long table kept: the same marks in that window as
// a full read, none before it, whatever the order of the rows in the file.
TEST_F(ArchiveCoverageTest, RecentWindowKeepsTheSameMarksAndNothingOlder) {
  // Newest day first, then ten older days, then one more in between.
  Put(ArchivePeriod::Hourly, day_ + 10, 11, Measured(1));
  // The newest rows come first, so the window is fixed by the first row and the older rows that
  // follow are skipped rather than erased.
  Put(ArchivePeriod::Daily, day_ + 10, 0, Measured(1));
  for (int d = 0; d < 10; ++d) {
    for (int h : {9, 10, 14})
      Put(ArchivePeriod::Hourly, day_ + d, h, d == 8 ? Erased(10) : Measured(h));
    Put(ArchivePeriod::Daily, day_ + d, 0, d == 8 ? Erased(240) : Measured(d));
  }
  // A row written after the older days but inside the window must still be kept.
  Put(ArchivePeriod::Hourly, day_ + 9, 12, Zero());
  // Two monthly rows, in March and in April, check that the monthly table is not windowed.
  Put(ArchivePeriod::Monthly, day_, 0, Measured(1));
  Put(ArchivePeriod::Monthly, day_ + 40, 0, Measured(1));
  for (ArchivePeriod kind : {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
    SCOPED_TRACE(PeriodLetter(kind));
    const StoredArchive full = Load(kind);
    StoredArchive recent;
    // recentDays 3 keeps slots from the first slot of lastDay - 3 on.
    ASSERT_TRUE(ArchiveCoverage::Load(Table(kind), kind, kD, recent, 3).ok());
    EXPECT_EQ(recent.lastDay, full.lastDay);
    // A monthly read ignores the window, so it is compared from the first slot of the whole table.
    const int64_t from = kind == ArchivePeriod::Monthly
                             ? *full.FirstSlot()
                             : ArchiveCoverage::FirstSlotOfDay(kind, *full.lastDay - 3);
    std::map<int64_t, SlotMark> window(full.marks.lower_bound(from), full.marks.end());
    EXPECT_EQ(recent.marks, window);
    if (kind == ArchivePeriod::Monthly) {
      EXPECT_EQ(recent.marks.size(), full.marks.size());
    } else {
      // Hourly and daily reads drop the older days, so they hold fewer marks than a full read.
      EXPECT_LT(recent.marks.size(), full.marks.size());
    }
    // Per-day counts over the window match the full read, so the window loses nothing inside its
    // range.
    const auto days = ArchiveCoverage::Days(recent, from, *full.LastSlot());
    const auto fullDays = ArchiveCoverage::Days(full, from, *full.LastSlot());
    ASSERT_EQ(days.size(), fullDays.size());
    for (size_t i = 0; i < days.size(); ++i) {
      EXPECT_EQ(days[i].day, fullDays[i].day);
      EXPECT_EQ(days[i].stored, fullDays[i].stored);
      EXPECT_EQ(days[i].erased, fullDays[i].erased);
      EXPECT_EQ(days[i].zero, fullDays[i].zero);
      EXPECT_EQ(days[i].missing, fullDays[i].missing);
    }
  }
}

TEST_F(ArchiveCoverageTest, EmptyMissingAndForeignTables) {
  // The device tables exist but hold no rows, so the map is empty and there is no lastDay.
  StoredArchive a = Load(ArchivePeriod::Hourly);
  EXPECT_TRUE(a.marks.empty());
  EXPECT_FALSE(a.lastDay);
  // Nothing stored: the whole range is one gap.
  const int64_t from = ArchiveCoverage::FirstSlotOfDay(ArchivePeriod::Daily, day_);
  // With no marks, the whole range of ten slots is one gap whatever kind the bounds came from.
  std::vector<CoverageGap> gaps = ArchiveCoverage::Gaps(a, from, from + 9);
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].Count(), 10);

  StoredArchive none;
  // A file that does not exist gives NoTable.
  EXPECT_EQ(ArchiveCoverage::Load(dir_.path / "nothing.dbf", ArchivePeriod::Hourly, kD, none).code,
            CoverageError::NoTable);
  const fs::path junk = dir_.path / "junk.dbf";
  // A text file that is not a DBF fails to open and gives BadTable.
  std::ofstream(junk) << "not a table";
  EXPECT_EQ(ArchiveCoverage::Load(junk, ArchivePeriod::Hourly, kD, none).code,
            CoverageError::BadTable);
  // A failed Load leaves the output without marks.
  EXPECT_TRUE(none.marks.empty());
}

}  // namespace
}  // namespace vorn
