// The simulator lays its flash out by its own arithmetic; these cases check
// it against the host's address rules and record decoding, so a download
// finds every record where the simulator put it and reads the values back.
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "main/archive/ArchiveAddress.h"
#include "main/archive/ArchiveDecoder.h"
#include "sim/ArchiveLayout.h"

namespace vorn::sim {
namespace {

// One fixed clock feeds both the scenario and every generated hour, so results never depend on the
// wall clock that Make would otherwise use.
const SimDateTime kNow{{2026, 3, 15}, 12, 20, 0};

TEST(HostAgreement, EveryArchiveSlotIsWhereTheHostLooks) {
  for (int ch = 1; ch <= 4; ++ch) {
    for (int d : {0, 7, 10, 23}) {
      // The months and days sample both ends of the year and the ends of the month; every day
      // value is paired with every month.
      for (int month : {1, 2, 11, 12}) {
        for (int day : {1, 15, 28, 31}) {
          for (int hour = 0; hour < 24; ++hour) {
            const FlashSpot mine = ArchiveLayout::Hourly(ch, {2025, month, day}, hour, d);
            const auto host = HourlyLocation(ch, month, day, hour, d);
            // The host lookup returns something that may be empty, and the following lines
            // dereference it, so an empty result must end the test here.
            ASSERT_TRUE(host);
            // The streamed channel, month, day and hour name the first slot on which the two sides
            // disagree.
            ASSERT_EQ(mine.sector, host->sector) << ch << " " << month << " " << day << " " << hour;
            ASSERT_EQ(mine.address, host->address)
                << ch << " " << month << " " << day << " " << hour;
          }
          // The daily spot takes no d, so this identical check repeats once for each d value.
          const FlashSpot mine = ArchiveLayout::Daily(ch, {2025, month, day});
          const auto host = DailyLocation(ch, month, day);
          ASSERT_TRUE(host);
          EXPECT_EQ(mine.sector, host->sector);
          EXPECT_EQ(mine.address, host->address);
        }
      }
    }
    // Months counted from a start of operation in November, 30 months on.
    const SimDate start{2024, 11, 20};
    // AddMonths always lands on day 1, so m steps through month starts: counter 1 is November
    // 2024, counter 3 is January 2025, and counter 30 is April 2027.
    SimDate m{2024, 11, 1};
    for (int counter = 1; counter <= 30; ++counter, m = AddMonths(m, 1)) {
      const FlashSpot mine = ArchiveLayout::Monthly(ch, start, m.year, m.month);
      // The host gets only the start month and the month counter, while the layout gets the full
      // start date and the calendar year and month; both must name the same spot.
      const auto host = MonthlyLocation(ch, start.month, counter);
      ASSERT_TRUE(host);
      EXPECT_EQ(mine.sector, host->sector);
      EXPECT_EQ(mine.address, host->address) << ch << " " << counter;
    }
  }
}

// Generated records decode to the generator's values with the host's
// scaling; glitched slots are recognised as erased or as all zero.
TEST(HostAgreement, GeneratedRecordsDecodeToTheirValues) {
  // Each case pairs a channel with the record family the host decodes it with, and these agree
  // with Scenario::Family: gas channels 1 to 4 hold media V, A, S and L, heat channel 1 is Heat,
  // and propane channel 2 is P.
  struct Case {
    const char* scenario;
    int channel;
    TableFamily family;
  };
  const Case cases[] = {
      {"gas", 1, TableFamily::GVRas}, {"gas", 2, TableFamily::GVSU},
      {"gas", 3, TableFamily::Par},   {"gas", 4, TableFamily::Fluid},
      {"heat", 1, TableFamily::Heat}, {"propane", 2, TableFamily::C3H8},
  };
  // Pressure factor that every family except heat must show between generated and decoded values.
  constexpr double kP = 0.0980665;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " " + std::to_string(c.channel));
    ScenarioConfig cfg;
    cfg.name = c.scenario;
    cfg.clock = kNow;
    // Every scenario name listed above is a preset, so Make does not fail here.
    const Scenario s = *Scenario::Make(cfg);
    const ArchiveGenerator gen(s);
    int normal = 0, erased = 0, zero = 0;
    // February 1 to March 14 inclusive is 42 days, or 1008 hours, so the threshold below allows at
    // most 107 glitched or erased hours per case.
    for (SimDate day{2026, 2, 1}; day < SimDate{2026, 3, 15}; day = AddDays(day, 1)) {
      for (int hour = 0; hour < 24; ++hour) {
        const GeneratedRecord g = gen.Hourly(c.channel, day, hour, kNow);
        RawArchiveRecord raw;
        std::copy(g.bytes.begin(), g.bytes.end(), raw.begin());
        const DecodedRecord d = DecodeArchiveRecord(raw, ArchivePeriod::Hourly, c.family, false,
                                                    EncodeDate(day.year, day.month, day.day));
        // An erased slot must still report NPIT as 10.
        if (g.state == SlotState::Erased) {
          ++erased;
          EXPECT_EQ(d.state, RecordState::Erased);
          EXPECT_EQ(d.record.NPIT, 10);
          continue;
        }
        // An all-zero slot must decode as Skip, not as Erased.
        if (g.state == SlotState::Zero) {
          ++zero;
          EXPECT_EQ(d.state, RecordState::Skip);
          continue;
        }
        ++normal;
        ASSERT_EQ(d.state, RecordState::Normal);
        const ArchiveValues& v = g.values;
        const ArchiveRecord& r = d.record;
        // Volume fields come back at a thousandth of the generated value, except that propane's VP
        // and VC come back unscaled.
        switch (c.family) {
          case TableFamily::GVRas:
            EXPECT_DOUBLE_EQ(r.VP, v.VP * 0.001);
            EXPECT_DOUBLE_EQ(r.VC, v.VC * 0.001);
            break;
          case TableFamily::C3H8:
            EXPECT_DOUBLE_EQ(r.VP, v.VP);
            EXPECT_DOUBLE_EQ(r.VC, v.VC);
            break;
          case TableFamily::GVSU:
            EXPECT_DOUBLE_EQ(r.VC, v.VC * 0.001);
            break;
          case TableFamily::Par:
            EXPECT_DOUBLE_EQ(r.M, v.M);
            EXPECT_DOUBLE_EQ(r.VK, v.VK * 0.001);
            EXPECT_EQ(r.TX, v.TX);
            EXPECT_DOUBLE_EQ(r.Q, v.Q);
            break;
          case TableFamily::Fluid:
            EXPECT_DOUBLE_EQ(r.V, v.V * 0.001);
            break;
          case TableFamily::Heat:
            EXPECT_EQ(r.P1, v.P1);
            EXPECT_EQ(r.T1, v.T1);
            EXPECT_DOUBLE_EQ(r.M1, v.M1);
            EXPECT_EQ(r.P2, v.P2);
            EXPECT_EQ(r.T2, v.T2);
            EXPECT_DOUBLE_EQ(r.M2, v.M2);
            EXPECT_DOUBLE_EQ(r.Q, v.Q);
            break;
        }
        // Heat records are checked through their own supply and return fields above, so only the
        // other families compare P and T.
        if (c.family != TableFamily::Heat) {
          EXPECT_DOUBLE_EQ(r.P, v.P * kP);
          EXPECT_EQ(r.T, v.T);
        }
        EXPECT_EQ(r.NPIT, v.NPIT);
        EXPECT_EQ(r.NDAT, v.NDAT);
        EXPECT_EQ(r.VIZD, v.VIZD);
      }
    }
    // Each case must have produced all three slot states, so none of the three branches above goes
    // untested.
    EXPECT_GT(normal, 900);
    EXPECT_GT(erased, 0);
    EXPECT_GT(zero, 0);
  }
}

}  // namespace
}  // namespace vorn::sim
