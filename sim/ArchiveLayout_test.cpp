/*
 * Checks where the layout puts each record and what WriteArchives leaves in flash. It covers
 * worked addresses, a byte-for-byte match between flash and generator over both written months,
 * and which periods hold records at a given clock. It also checks that erased and zero slots
 * occur, and the order and end marker of the parameter-change sector.
 */
#include "sim/ArchiveLayout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn::sim {
namespace {

const SimDateTime kNow{{2026, 3, 15}, 12, 20, 0};

// Defaults of contract hour 10 and a start in February 2025 place every month read after the
// start.
Scenario Make(const char* name, int contractHour = 10, SimDate start = {2025, 2, 15}) {
  ScenarioConfig c;
  c.name = name;
  c.clock = kNow;
  c.start = start;
  c.contractHour = contractHour;
  return *Scenario::Make(c);
}

std::array<uint8_t, 26> At(const FlashMemory& flash, const FlashSpot& spot) {
  std::array<uint8_t, 26> r{};
  flash.Read(spot.sector, spot.address, 26, r.data());
  return r;
}

// An erased slot reads back as 26 bytes of 0xFF.
bool AllFF(const std::array<uint8_t, 26>& r) {
  for (uint8_t b : r) {
    if (b != 0xFF) return false;
  }
  return true;
}

TEST(ArchiveLayout, AddressesFollowChannelMonthParityDayAndHour) {
  struct Case {
    FlashSpot got, expected;
  };
  // Channel 4 on 31 January with contract hour 0 lands in sector 4 (odd month, channels 3–4) at
  // 0x8000 + 30 × 624 + 23 × 26. Channel 1 in January of its start year gets month index 0, at
  // address 0.
  const Case cases[] = {
      // accounting day from the 5th of an odd month, contract hour 10, its last hour 9
      {ArchiveLayout::Hourly(2, {2026, 3, 5}, 9, 10), {3, 0x8000 + 4 * 624 + 23 * 26}},
      {ArchiveLayout::Hourly(3, {2026, 4, 1}, 0, 0), {2, 0}},
      {ArchiveLayout::Hourly(1, {2026, 2, 1}, 10, 10), {1, 0}},
      {ArchiveLayout::Hourly(4, {2026, 1, 31}, 23, 0), {4, 0x8000 + 30 * 624 + 23 * 26}},
      {ArchiveLayout::Daily(4, {2026, 4, 30}), {2, 0x8000 + 20480 + 29 * 26}},
      {ArchiveLayout::Daily(1, {2026, 3, 1}), {3, 20480}},
      // start in November, the third month read (January), channel 2
      {ArchiveLayout::Monthly(2, {2025, 11, 20}, 2026, 1), {7, 1274}},
      {ArchiveLayout::Monthly(1, {2025, 1, 3}, 2025, 1), {7, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.sector, c.expected.sector);
    EXPECT_EQ(c.got.address, c.expected.address);
  }
}

// The flash holds exactly the generator's records, where the host looks.
TEST(ArchiveLayout, FlashHoldsTheGeneratedRecordsOfBothMonths) {
  for (const char* name : {"gas", "heat", "propane"}) {
    SCOPED_TRACE(name);
    const Scenario s = Make(name);
    const ArchiveGenerator gen(s);
    FlashMemory flash;
    ArchiveLayout::WriteArchives(flash, gen, kNow);
    for (int ch = 1; ch <= 4; ++ch) {
      if (s.Family(ch) == RecordFamily::None) continue;
      // The range includes days of March after now, which the generator reports as erased, so this
      // also checks that erased record bytes match unwritten flash.
      for (SimDate day{2026, 2, 1}; day <= SimDate{2026, 3, 31}; day = AddDays(day, 1)) {
        for (int hour = 0; hour < 24; ++hour) {
          const auto rec = gen.Hourly(ch, day, hour, kNow);
          // Contract hour 10 matches the scenario's, so these addresses are the ones WriteArchives
          // used.
          ASSERT_EQ(At(flash, ArchiveLayout::Hourly(ch, day, hour, 10)), rec.bytes)
              << ch << " " << FormatDate(day) << " " << hour;
        }
        ASSERT_EQ(At(flash, ArchiveLayout::Daily(ch, day)), gen.Daily(ch, day, kNow).bytes);
      }
      // February 2025 to February 2026 all ended after the start, so each monthly record must be
      // present.
      for (SimDate m{2025, 2, 1}; m < SimDate{2026, 3, 1}; m = AddMonths(m, 1)) {
        const auto rec = gen.Monthly(ch, m.year, m.month, kNow);
        EXPECT_EQ(rec.state, SlotState::Normal);
        ASSERT_EQ(At(flash, ArchiveLayout::Monthly(ch, s.Start(), m.year, m.month)), rec.bytes);
      }
    }
  }
}

TEST(ArchiveLayout, OnlyFinishedPeriodsSinceTheStartHoldRecords) {
  // A start on 20 February 2026 with contract hour 10 puts the boundaries under test close to the
  // clock.
  const Scenario s = Make("gas", 10, {2026, 2, 20});
  const ArchiveGenerator gen(s);
  struct Case {
    const char* what;
    GeneratedRecord rec;
    bool present;
  };
  // Hour 3 of the day begun on 14 March falls at 03:00 on the 15th and has already passed. Months,
  // like days, end at the contract hour, so February closes at 10:00 on 1 March.
  const Case cases[] = {
      {"hour 11 ended at 12:00", gen.Hourly(1, {2026, 3, 15}, 11, kNow), true},
      {"hour 12 still runs", gen.Hourly(1, {2026, 3, 15}, 12, kNow), false},
      {"night hour of the day begun yesterday", gen.Hourly(1, {2026, 3, 14}, 3, kNow), true},
      {"accounting day before the start", gen.Hourly(1, {2026, 2, 19}, 15, kNow), false},
      {"first hour of the start day", gen.Hourly(1, {2026, 2, 20}, 10, kNow), true},
      {"yesterday's day ended at 10:00 today", gen.Daily(1, {2026, 3, 14}, kNow), true},
      {"today's day runs", gen.Daily(1, {2026, 3, 15}, kNow), false},
      {"February ended", gen.Monthly(1, 2026, 2, kNow), true},
      {"March runs", gen.Monthly(1, 2026, 3, kNow), false},
      {"February runs until 10:00 on 1 March",
       gen.Monthly(1, 2026, 2, SimDateTime{{2026, 3, 1}, 9, 59, 59}), false},
      {"February ended at 10:00 on 1 March",
       gen.Monthly(1, 2026, 2, SimDateTime{{2026, 3, 1}, 10, 0, 0}), true},
      {"January was before the start", gen.Monthly(1, 2026, 1, kNow), false},
  };
  for (const Case& c : cases) {
    // Glitched slots aside, a present record is not erased.
    if (c.rec.state == SlotState::Zero) continue;
    EXPECT_EQ(c.rec.state != SlotState::Erased, c.present) << c.what;
    EXPECT_EQ(!AllFF(c.rec.bytes), c.present) << c.what;
  }
  // The outdoor temperature channel of the heat meter keeps no archive.
  const Scenario heat = Make("heat");
  EXPECT_EQ(ArchiveGenerator(heat).Hourly(2, {2026, 3, 1}, 11, kNow).state, SlotState::Erased);
}

TEST(ArchiveLayout, EveryScenarioHasErasedAndZeroSlotsInTheMonthsRead) {
  for (const char* name : {"gas", "heat", "propane"}) {
    const Scenario s = Make(name);
    const ArchiveGenerator gen(s);
    int erased = 0, zero = 0;
    // Accounting days from 1 February to 14 March have all ended by 12:20 on 15 March and follow
    // the start, so no slot counted here is erased because of the clock.
    for (SimDate day{2026, 2, 1}; day < SimDate{2026, 3, 15}; day = AddDays(day, 1)) {
      for (int hour = 0; hour < 24; ++hour) {
        const auto st = gen.Hourly(1, day, hour, kNow).state;
        erased += st == SlotState::Erased;
        zero += st == SlotState::Zero;
      }
    }
    EXPECT_GT(erased, 0) << name;
    EXPECT_GT(zero, 0) << name;
  }
}

TEST(ArchiveLayout, ParameterChangesEndWithAnErasedRecord) {
  const Scenario s = Make("gas");
  const ArchiveGenerator gen(s);
  FlashMemory flash;
  ArchiveLayout::WriteArchives(flash, gen, kNow);
  const auto records = gen.ParameterChanges(kNow);
  ASSERT_GT(records.size(), 14u) << "two blocks of 14 records are read";
  const uint8_t* sector = flash.SectorData(5);
  int64_t previous = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const uint8_t* r = sector + 16 * i;
    EXPECT_EQ(std::memcmp(r, records[i].data(), 16), 0);
    // The first byte is a record kind, one of the letters P, D, C, H or S.
    EXPECT_NE(std::string("PDCHS").find(static_cast<char>(r[0])), std::string::npos);
    auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 15); };
    // Bytes 3 to 7 hold minute, hour, day, month and year after 2000, in BCD; the records carry no
    // seconds.
    const SimDateTime t{{2000 + bcd(r[7]), bcd(r[6]), bcd(r[5])}, bcd(r[4]), bcd(r[3]), 0};
    ASSERT_TRUE(IsValid(t.date));
    EXPECT_GE(t.hour, 1);
    EXPECT_GE(t.minute, 1);
    EXPECT_GE(ToSeconds(t), previous) << "oldest first";
    EXPECT_LT(ToSeconds(t), ToSeconds(kNow));
    previous = ToSeconds(t);
  }
  // The sector erase leaves 0xFF right after the last record, which ends the list.
  EXPECT_EQ(sector[16 * records.size()], 0xFF);
}

}  // namespace
}  // namespace vorn::sim
