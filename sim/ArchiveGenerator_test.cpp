/*
 * Checks the archive generator against fixed expectations: the byte layout each record family
 * encodes, reproducibility from the seed, value ranges per medium, daily and monthly records as
 * sums of their hours, and the current-values record with its running total. Every scenario shares
 * one device clock and one start of operation. Each expected value therefore comes from the same
 * generator calls that the flash contents are built from.
 */
#include "sim/ArchiveGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vorn::sim {
namespace {

// Device clock shared by every test: 12:20 on 15 March 2026, so hour 11 of that day has ended and
// hour 12 is still running.
const SimDateTime kNow{{2026, 3, 15}, 12, 20, 0};

// Only the name, seed, clock and start are set; the rest of the configuration keeps its defaults.
Scenario Make(const char* name, uint32_t seed = 1) {
  ScenarioConfig c;
  c.name = name;
  c.seed = seed;
  c.clock = kNow;
  c.start = SimDate{2025, 2, 15};
  return *Scenario::Make(c);
}

// Reads a float in host byte order, while U16 assembles its value from the low byte first.
float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

TEST(ArchiveGenerator, RecordLayoutsPerFamily) {
  ArchiveValues v;
  v.P = 5.25f;
  v.T = 2931;
  v.VP = 150.5f;
  v.VC = 170.25f;
  v.M = 2.5f;
  v.VK = 2.75f;
  v.TX = 2851;
  v.Q = 1.125f;
  v.P1 = 612;
  v.T1 = 3561;
  v.M1 = 24.5f;
  v.P2 = 391;
  v.T2 = 3251;
  v.M2 = 23.75f;
  v.V = 31.5f;
  v.NPIT = 3;
  v.NDAT = 4;
  v.VIZD = 5;
  struct Field {
    int offset;
    bool isFloat;
    double value;
  };
  struct Case {
    RecordFamily family;
    bool v6;
    std::vector<Field> fields;
  };
  // Each case lists one family's fields at their byte offsets. The values are exactly
  // representable in binary (5.25, 150.5, 170.25), so exact equality between the decoded float and
  // the double holds. GVSU stores VC at both 6 and 10, and Par with steamV6 puts Q as a float at
  // 14 where the plain layout has the 16-bit TX.
  const Case cases[] = {
      {RecordFamily::GVRas,
       false,
       {{0, true, 5.25}, {4, false, 2931}, {6, true, 150.5}, {10, true, 170.25}}},
      {RecordFamily::C3H8,
       false,
       {{0, true, 5.25}, {4, false, 2931}, {6, true, 150.5}, {10, true, 170.25}}},
      {RecordFamily::GVSU,
       false,
       {{0, true, 5.25}, {4, false, 2931}, {6, true, 170.25}, {10, true, 170.25}}},
      {RecordFamily::Par,
       false,
       {{0, true, 5.25},
        {4, false, 2931},
        {6, true, 2.5},
        {10, true, 2.75},
        {14, false, 2851},
        {16, true, 1.125}}},
      {RecordFamily::Par, true, {{6, true, 2.5}, {10, true, 2.75}, {14, true, 1.125}}},
      {RecordFamily::Heat,
       false,
       {{0, false, 612},
        {2, false, 3561},
        {4, true, 24.5},
        {8, false, 391},
        {10, false, 3251},
        {12, true, 23.75},
        {16, true, 1.125}}},
      {RecordFamily::Fluid, false, {{0, true, 31.5}, {4, true, 5.25}, {8, false, 2931}}},
  };
  for (const Case& c : cases) {
    const auto r = ArchiveGenerator::Encode(c.family, v, c.v6);
    for (const Field& f : c.fields) {
      const double got = f.isFloat ? F32(&r[f.offset]) : U16(&r[f.offset]);
      EXPECT_EQ(got, f.value) << static_cast<int>(c.family) << " @" << f.offset;
    }
    // Whatever the family, bytes 20, 22 and 24 carry NPIT, NDAT and VIZD as 16-bit words.
    EXPECT_EQ(U16(&r[20]), 3);
    EXPECT_EQ(U16(&r[22]), 4);
    EXPECT_EQ(U16(&r[24]), 5);
  }
}

TEST(ArchiveGenerator, SameSeedSameValuesOtherSeedOtherValues) {
  const ArchiveGenerator a(Make("gas", 1)), b(Make("gas", 1)), c(Make("gas", 2));
  int differ = 0;
  for (int hour = 0; hour < 24; ++hour) {
    const auto ra = a.Hourly(1, {2026, 3, 2}, hour, kNow);
    EXPECT_EQ(ra.bytes, b.Hourly(1, {2026, 3, 2}, hour, kNow).bytes);
    differ += ra.bytes != c.Hourly(1, {2026, 3, 2}, hour, kNow).bytes;
  }
  // Another seed must change more than 20 of the 24 hours, leaving room for a few hours whose
  // bytes match under both seeds.
  EXPECT_GT(differ, 20);
}

TEST(ArchiveGenerator, ValuesArePlausibleForTheirMedium) {
  struct Case {
    const char* scenario;
    int channel;
    double pLow, pHigh, tLow, tHigh;  // kgf/cm² (heat: kPa), tenths of a kelvin
  };
  const Case cases[] = {
      {"gas", 1, 4.5, 6.5, 2700, 2900},  {"gas", 2, 5.5, 7.5, 2800, 3000},
      {"gas", 3, 8, 11, 4400, 4700},     {"gas", 4, 3, 4.5, 2800, 2900},
      {"heat", 1, 550, 700, 3400, 3700}, {"propane", 2, 10, 13, 2700, 2900},
  };
  for (const Case& c : cases) {
    const ArchiveGenerator gen(Make(c.scenario));
    for (int hour = 0; hour < 24; ++hour) {
      const ArchiveValues v = gen.HourValues(c.channel, {2026, 3, 3}, hour);
      // Heat records carry pressure and temperature in P1 and T1, every other family in P and T.
      const double p = gen.GetScenario().Family(c.channel) == RecordFamily::Heat ? v.P1 : v.P;
      const double t = gen.GetScenario().Family(c.channel) == RecordFamily::Heat ? v.T1 : v.T;
      EXPECT_GE(p, c.pLow) << c.scenario << c.channel;
      EXPECT_LE(p, c.pHigh) << c.scenario << c.channel;
      EXPECT_GE(t, c.tLow) << c.scenario << c.channel;
      EXPECT_LE(t, c.tHigh) << c.scenario << c.channel;
      // Summing the flow fields of all families lets one check serve every medium.
      const double flow = v.VC + v.M + v.V + v.M1;
      EXPECT_GT(flow, 0) << c.scenario << c.channel;
    }
  }
}

// Daily records add up the hours of their accounting day, monthly ones the
// days of their month; hours without power count in NPIT.
TEST(ArchiveGenerator, DaysAndMonthsAddUpTheirHours) {
  const ArchiveGenerator gen(Make("gas"));
  const int d = gen.GetScenario().ContractHour();
  for (int ch : {1, 3}) {
    double monthSum = 0;
    for (SimDate day{2026, 2, 1}; day < SimDate{2026, 3, 1}; day = AddDays(day, 1)) {
      double sum = 0;
      int npit = 0;
      for (int i = 0; i < 24; ++i) {
        // Hours run from the contract hour through midnight in accounting-day order: with d = 10,
        // i = 14 gives hour 0 of the next calendar day.
        const int hour = (d + i) % 24;
        if (gen.HourWithoutPower(ch, day, hour)) {
          // An unpowered hour has no values to add, but it counts 10 in the expected NPIT.
          npit += 10;
          continue;
        }
        const ArchiveValues h = gen.HourValues(ch, day, hour);
        sum += ch == 1 ? h.VC : h.M;
        npit += h.NPIT;
      }
      const auto daily = gen.Daily(ch, day, kNow);
      // An erased daily slot has no values to compare; a zero one keeps them.
      if (daily.state == SlotState::Erased) continue;
      const ArchiveValues& v = daily.values;
      EXPECT_NEAR(ch == 1 ? v.VC : v.M, sum, 1e-3) << FormatDate(day);
      EXPECT_EQ(v.NPIT, npit) << FormatDate(day);
      monthSum += sum;
    }
    const auto month = gen.Monthly(ch, 2026, 2, kNow);
    ASSERT_EQ(month.state, SlotState::Normal);
    // The month uses a relative tolerance, because a float sum of 28 daily totals carries rounding
    // that a fixed absolute bound would not cover.
    EXPECT_NEAR(ch == 1 ? month.values.VC : month.values.M, monthSum, monthSum * 1e-6);
  }
}

TEST(ArchiveGenerator, CurrentValuesCarryTheChannelAndItsTotal) {
  const ArchiveGenerator gen(Make("gas"));
  struct Case {
    int channel;
    std::vector<int> totalAt;
  };
  // The orifice channel's total is read from 27 by both readers.
  const Case cases[] = {{1, {31}}, {2, {27, 31}}, {3, {31}}, {4, {31}}};
  for (const Case& c : cases) {
    const auto r = gen.CurrentValues(c.channel, kNow);
    EXPECT_EQ(r[0], 0xC9);
    // Bits 4 and 5 of byte 4 hold the channel counted from zero.
    EXPECT_EQ(((r[4] >> 4) & 3) + 1, c.channel);
    const float total = gen.TotalVolume(c.channel, kNow);
    EXPECT_GT(total, 10000.0f);
    for (int at : c.totalAt) EXPECT_EQ(F32(&r[at]), total) << c.channel;
    const float kelvin = F32(&r[11]);
    EXPECT_GT(kelvin, 100.0f);
    EXPECT_LT(kelvin, 1300.0f);
  }
  // Each finished hour adds its quantity to the total (a float of about 1e5).
  const SimDateTime later{{2026, 3, 15}, 13, 0, 30};
  const ArchiveValues hour12 = gen.HourValues(1, {2026, 3, 15}, 12);
  const float expected = gen.HourWithoutPower(1, {2026, 3, 15}, 12) ? 0.0f : hour12.VC;
  // At 13:00:30 hour 12 (12:00 to 13:00) has just finished, so the total grows by exactly that
  // hour's quantity. The 0.05 tolerance covers float spacing near 1e5, which is about 0.008.
  EXPECT_NEAR(gen.TotalVolume(1, later) - gen.TotalVolume(1, kNow), expected, 0.05);
}

}  // namespace
}  // namespace vorn::sim
