/*
 * Checks the archive schedule against a recording fake. Each read callback snapshots the cursor's
 * kind, part, sector, address, K and H, advances the cursor as the real reader must, and can raise
 * the abort code after a set count. The tests cover start-text parsing, the contract-hour and
 * depth clamps and how FirstUsableDate picks S. For the hourly, daily and monthly loops they check
 * record counts, first and last dates and hours, sectors, base addresses and start offsets, and
 * how abort and the per-part stop flag end the loops. Addresses assume 26-byte records and
 * 624-byte hourly days (24 × 26).
 */
#include "main/archive/ArchiveSchedule.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "main/archive/ArchiveAddress.h"
#include "main/archive/StartText.h"
#include "testing/FakeClock.h"

namespace vorn {
namespace {

// Keeps every message-box and yes/no text so tests can count warnings; questions are always
// answered No.
class NoteDialogs : public UserDialogs {
 public:
  void ShowMessageBox(const std::string& text, int) override { messages.push_back(text); }
  void ShowInfoBox(const std::vector<std::string>&, const std::string&) override {}
  Answer AskYesNo(const std::string& text, const std::string&, int) override {
    messages.push_back(text);
    return Answer::No;
  }
  std::vector<std::string> messages;
};

// Stores the last text per label and every line per list, so tests can read the step text and the
// event log.
class NoteView : public TransferView {
 public:
  void SetText(TransferLabel l, const std::string& t) override { texts[l] = t; }
  std::string Text(TransferLabel l) const override {
    auto it = texts.find(l);
    return it == texts.end() ? "" : it->second;
  }
  void SetErrorLabelVisible(bool) override {}
  void AddLine(TransferList l, const std::string& line) override { lines[l].push_back(line); }
  void ClearList(TransferList l) override { lines[l].clear(); }
  void SetProgress(int) override {}
  std::map<TransferLabel, std::string> texts;
  std::map<TransferList, std::vector<std::string>> lines;
};

// Cursor fields as they were when the callback ran, before AdvanceAfterRecord moved the address
// on.
struct Read {
  ArchivePeriod kind;
  std::optional<MonthPart> part;
  int sector;
  uint32_t address;
  TDateTime K;
  int H;
};

struct Fixture {
  FakeClock clock;
  NullEventPump pump;
  NoteDialogs dialogs;
  NoteView view;
  Host host{clock, pump, dialogs, view};
  std::vector<Read> reads;
  int abortAfter = -1;  // set AbortCode after this many reads

  ArchiveSchedule Schedule() {
    // The callback advances the cursor as ArchiveSchedule's reader is required to, so consecutive
    // reads land on consecutive addresses.
    return ArchiveSchedule(host, [this](ArchiveCursor& c) {
      reads.push_back({c.kind, c.part, c.sector, c.address, c.K, c.H});
      c.AdvanceAfterRecord();
      // The abort is raised after the read that reaches abortAfter, so that read is still
      // recorded; -1 never aborts.
      if (abortAfter >= 0 && static_cast<int>(reads.size()) >= abortAfter)
        host.AbortCode = AbortCode::Stopped;
    });
  }
  ArchiveDates Dates(const std::string& start, TDateTime T, int hour, int D, int depth) {
    return ArchiveSchedule::FirstUsableDate(start, T, hour, D, depth, dialogs);
  }
  // Filters reads of one period and month part; monthly reads carry std::nullopt as their part.
  std::vector<Read> Part(ArchivePeriod kind, std::optional<MonthPart> part) const {
    std::vector<Read> out;
    for (const auto& r : reads)
      if (r.kind == kind && r.part == part) out.push_back(r);
    return out;
  }
};

// Consecutive records of one part lie next to each other in flash.
void ExpectContiguous(const std::vector<Read>& rs) {
  for (size_t i = 1; i < rs.size(); ++i) {
    // 26 is the record step these tests assume, and a part must never change sector midway.
    ASSERT_EQ(rs[i].address, rs[i - 1].address + 26) << "record " << i;
    ASSERT_EQ(rs[i].sector, rs[0].sector);
  }
}

TEST(StartText, ParsesPrintedStartOfOperation) {
  struct Case {
    const char* text;
    bool ok;
    int y = 0, m = 0, d = 0, h = 0;
  } cases[] = {
      {"10:00  05-03-2008", true, 2008, 3, 5, 10},
      {"00:00  31-12-2019", true, 2019, 12, 31, 0},
      {"Нет", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {"24:00  05-03-2008", false, 0, 0, 0, 0},  // no such hour
      {"10:00  31-02-2008", false, 0, 0, 0, 0},  // no such day
      {"1a:00  05-03-2008", false, 0, 0, 0, 0},
      {"10:00  05-03-20", false, 0, 0, 0, 0},  // truncated
  };
  // Bad hour, bad day, a non-digit and a truncated year must each give no value rather than a
  // partial date.
  for (const auto& c : cases) {
    auto s = ParseStartText(c.text);
    ASSERT_EQ(s.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s->date, EncodeDate(c.y, c.m, c.d)) << c.text;
      EXPECT_EQ(s->hour, c.h) << c.text;
    }
  }
}

// The download, the coverage strip and the options share these two rules.
TEST(ArchiveScheduleRules, ContractHourAndDepthOutOfRange) {
  // Hours above 23 fall back to 0 and depths outside 1..60 fall back to 59; 23, 1 and 60
  // themselves are kept.
  const std::pair<int, int> hours[] = {{0, 0}, {10, 10}, {23, 23}, {24, 0}, {255, 0}};
  for (const auto& [image, used] : hours) {
    EXPECT_EQ(ArchiveSchedule::UsableContractHour(image), used) << image;
  }
  const std::pair<int, int> days[] = {{-1, 59}, {0, 59}, {1, 1}, {10, 10}, {60, 60}, {61, 59}};
  for (const auto& [record, depth] : days) {
    EXPECT_EQ(ArchiveSchedule::DownloadDepth(record), depth) << record;
  }
}

TEST(FirstUsableDate, DepthStartLaterAndUnparsedStart) {
  const TDateTime T = EncodeDate(2025, 3, 15);
  // With T = 15.03.2025 and contract hour 7: a start before the window is cut to T - 59; a start
  // inside it is kept with its own hour; a start after T warns once and gives T - 25, or T - 10
  // when depth 10 is tighter; "Нет" gives T - depth at hour 7 with no startDate.
  struct Case {
    const char* start;
    int depth;
    TDateTime S;
    int startHour;
    bool warned;
    bool hasStart;
  } cases[] = {
      {"10:00  01-01-2023", 59, T - 59, 10, false, true},                   // depth limits
      {"13:00  10-03-2025", 59, EncodeDate(2025, 3, 10), 13, false, true},  // inside depth
      {"10:00  01-04-2025", 59, T - 25, 10, true, true},                    // later than clock
      {"10:00  01-04-2025", 10, T - 10, 10, true, true},                    // then depth again
      {"Нет", 30, T - 30, 7, false, false},                                 // contract hour 7
  };
  for (const auto& c : cases) {
    Fixture f;
    ArchiveDates d = f.Dates(c.start, T, 14, 7, c.depth);
    EXPECT_EQ(d.S, c.S) << c.start;
    EXPECT_EQ(d.startHour, c.startHour) << c.start;
    EXPECT_EQ(d.startDate.has_value(), c.hasStart) << c.start;
    // Only a start later than the device date produces a message, and its text shows both dates as
    // dd.mm.yyyy.
    ASSERT_EQ(f.dialogs.messages.size(), c.warned ? 1u : 0u) << c.start;
    if (c.warned) {
      EXPECT_EQ(
          f.dialogs.messages[0],
          "Ошибка в дате. Время начала работы:01.04.2025, а текущее время прибора:15.03.2025. "
          "Архив будет скачан за последний месяц.");
    }
  }
}

TEST(HourlySchedule, DepthFiftyNineMidMarchContractHourTen) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 3, 15);
  // Depth 59 from 15 March puts S on 15 January, before February, so the previous part reads all
  // of February from its base.
  ArchiveDates d = f.Dates("10:00  15-03-2023", T, 14, 10, 59);
  f.Schedule().Hourly(1, TableFamily::GVRas, d);

  auto pred = f.Part(ArchivePeriod::Hourly, MonthPart::Previous);
  ASSERT_EQ(pred.size(), 28u * 24);   // all of February
  EXPECT_EQ(pred.front().sector, 1);  // March is odd
  EXPECT_EQ(pred.front().address, 0u);
  EXPECT_EQ(pred.front().K, EncodeDate(2025, 2, 1));
  EXPECT_EQ(pred.front().H, 10);
  // The accounting day of 28 February ends at 9 h on 1 March, so its last hour is 9.
  EXPECT_EQ(pred.back().K, EncodeDate(2025, 2, 28));
  EXPECT_EQ(pred.back().H, 9);
  ExpectContiguous(pred);

  auto cur = f.Part(ArchivePeriod::Hourly, MonthPart::Current);
  ASSERT_EQ(cur.size(), 14u * 24 + 4);  // 1..14 March and 10..13 h of the 15th
  EXPECT_EQ(cur.front().sector, 3);
  EXPECT_EQ(cur.front().address, 0u);
  EXPECT_EQ(cur.front().K, EncodeDate(2025, 3, 1));
  EXPECT_EQ(cur.front().H, 10);
  EXPECT_EQ(cur.back().K, EncodeDate(2025, 3, 15));
  EXPECT_EQ(cur.back().H, 13);  // 14 h is still running
  ExpectContiguous(cur);
}

TEST(HourlySchedule, SectorsAndBasesByChannelAndParity) {
  // From these cases, channels 1 and 2 use sectors 1 and 3 and channels 3 and 4 use 2 and 4,
  // swapping with month parity. Channels 2 and 4 start at 0x8000, channels 1 and 3 at 0.
  struct Case {
    int month, channel;
    int predSector, curSector;
    uint32_t base;
  } cases[] = {
      {3, 1, 1, 3, 0}, {4, 1, 3, 1, 0}, {3, 2, 1, 3, 0x8000}, {4, 2, 3, 1, 0x8000},
      {3, 3, 2, 4, 0}, {4, 3, 4, 2, 0}, {3, 4, 2, 4, 0x8000}, {4, 4, 4, 2, 0x8000},
  };
  for (const auto& c : cases) {
    Fixture f;
    // A start five years back with depth 59 leaves S two months before T, so both parts are read
    // from their bases.
    ArchiveDates d = f.Dates("10:00  15-03-2020", EncodeDate(2025, c.month, 15), 14, 10, 59);
    f.Schedule().Hourly(c.channel, TableFamily::GVRas, d);
    auto pred = f.Part(ArchivePeriod::Hourly, MonthPart::Previous);
    auto cur = f.Part(ArchivePeriod::Hourly, MonthPart::Current);
    ASSERT_FALSE(pred.empty());
    ASSERT_FALSE(cur.empty());
    EXPECT_EQ(pred[0].sector, c.predSector) << c.month << "/" << c.channel;
    EXPECT_EQ(cur[0].sector, c.curSector) << c.month << "/" << c.channel;
    EXPECT_EQ(pred[0].address, c.base);
    EXPECT_EQ(cur[0].address, c.base);
  }
}

TEST(HourlySchedule, FirstOfMonthBeforeContractHour) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 4, 1);
  ArchiveDates d = f.Dates("10:00  01-01-2020", T, 8, 10, 59);
  f.Schedule().Hourly(1, TableFamily::GVRas, d);
  // The current part is skipped because April's first accounting day starts only at 10 h.
  EXPECT_TRUE(f.Part(ArchivePeriod::Hourly, MonthPart::Current).empty());
  // The accounting day of 31 March is still running: it ends before 8 h.
  auto pred = f.Part(ArchivePeriod::Hourly, MonthPart::Previous);
  ASSERT_FALSE(pred.empty());
  EXPECT_EQ(pred.back().K, EncodeDate(2025, 3, 31));
  EXPECT_EQ(pred.back().H, 7);
  // The previous part runs on into 1 April: 30 full March days, hours 10..23 of the 31st and 0..7
  // of the 1st, stopping at the running hour 8.
  EXPECT_EQ(pred.size(), 30u * 24 + 14 + 8);
}

TEST(HourlySchedule, StartOfOperationInCurrentMonth) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 3, 15);
  ArchiveDates d = f.Dates("12:00  05-03-2025", T, 14, 10, 59);
  f.Schedule().Hourly(2, TableFamily::GVRas, d);
  // S lies in the current month, so no previous part is read.
  EXPECT_TRUE(f.Part(ArchivePeriod::Hourly, MonthPart::Previous).empty());
  auto cur = f.Part(ArchivePeriod::Hourly, MonthPart::Current);
  ASSERT_FALSE(cur.empty());
  EXPECT_EQ(cur[0].K, EncodeDate(2025, 3, 5));
  EXPECT_EQ(cur[0].H, 12);
  // Channel 2's base 0x8000, plus four whole days of 624 for the 1st..4th and two records for
  // hours 10 and 11 of the 5th.
  EXPECT_EQ(cur[0].address, 0x8000u + 4 * 624 + 2 * 26);
  // 12..9 of the 5th (22 records), 6th..14th, then 10..13 of the 15th
  EXPECT_EQ(cur.size(), 22u + 9 * 24 + 4);
  EXPECT_EQ(cur[22].K, EncodeDate(2025, 3, 6));
  EXPECT_EQ(cur[22].H, 10);
}

TEST(HourlySchedule, StartHourBeforeContractHourBelongsToPreviousAccountingDay) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 3, 15);
  ArchiveDates d = f.Dates("03:00  10-03-2025", T, 14, 10, 59);
  f.Schedule().Hourly(1, TableFamily::GVRas, d);
  auto cur = f.Part(ArchivePeriod::Hourly, MonthPart::Current);
  ASSERT_GE(cur.size(), 8u);
  // 3 h on the 10th is hour 17 of the accounting day begun on the 9th.
  EXPECT_EQ(cur[0].K, EncodeDate(2025, 3, 9));
  EXPECT_EQ(cur[0].H, 3);
  // Days 1..8 whole, then 17 records for hours 10..23 and 0..2 of the accounting day begun on the
  // 9th.
  EXPECT_EQ(cur[0].address, 8u * 624 + 17 * 26);
  EXPECT_EQ(cur[7].K, EncodeDate(2025, 3, 10));
  EXPECT_EQ(cur[7].H, 10);
  // The 10th's accounting day starts at 9 × 624, right after the seven hours 3..9.
  EXPECT_EQ(cur[7].address, 9u * 624);
  ExpectContiguous(cur);
}

TEST(HourlySchedule, StartHourBeforeContractHourOnFirstIsClampedToBase) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 3, 15);
  ArchiveDates d = f.Dates("03:00  01-03-2025", T, 14, 10, 59);
  f.Schedule().Hourly(3, TableFamily::GVRas, d);
  auto cur = f.Part(ArchivePeriod::Hourly, MonthPart::Current);
  ASSERT_FALSE(cur.empty());
  // 03:00 on the 1st belongs to February's last accounting day, in the other sector, so reading
  // starts at the base at hour 10 of the 1st.
  EXPECT_EQ(cur[0].address, 0u);
  EXPECT_EQ(cur[0].K, EncodeDate(2025, 3, 1));
  EXPECT_EQ(cur[0].H, 10);
}

TEST(DailySchedule, FinishedAccountingDaysOnly) {
  struct Case {
    int deviceHour;
    TDateTime lastK;
  } cases[] = {
      {14, EncodeDate(2025, 3, 14)},  // the 14th ended at 10 h today
      {8, EncodeDate(2025, 3, 13)},   // the 14th runs until 10 h
  };
  for (const auto& c : cases) {
    Fixture f;
    const TDateTime T = EncodeDate(2025, 3, 15);
    ArchiveDates d = f.Dates("10:00  01-01-2020", T, c.deviceHour, 10, 59);
    // Channel 4 with the GVSU family: daily base 0x8000 + 20480, sector 2 for February and 4 for
    // March.
    f.Schedule().Daily(4, TableFamily::GVSU, d);
    auto pred = f.Part(ArchivePeriod::Daily, MonthPart::Previous);
    ASSERT_EQ(pred.size(), 28u);
    EXPECT_EQ(pred[0].sector, 2);
    EXPECT_EQ(pred[0].address, 0x8000u + 20480);
    ExpectContiguous(pred);
    auto cur = f.Part(ArchivePeriod::Daily, MonthPart::Current);
    ASSERT_FALSE(cur.empty());
    EXPECT_EQ(cur[0].sector, 4);
    EXPECT_EQ(cur[0].K, EncodeDate(2025, 3, 1));
    EXPECT_EQ(cur.back().K, c.lastK) << c.deviceHour;
    ExpectContiguous(cur);
  }
}

TEST(DailySchedule, StartInsidePreviousMonthSkipsItsEarlierDays) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 3, 15);
  ArchiveDates d = f.Dates("10:00  20-02-2025", T, 14, 10, 59);
  f.Schedule().Daily(1, TableFamily::GVRas, d);
  auto pred = f.Part(ArchivePeriod::Daily, MonthPart::Previous);
  ASSERT_EQ(pred.size(), 9u);  // 20..28 February
  EXPECT_EQ(pred[0].K, EncodeDate(2025, 2, 20));
  // Channel 1's daily base 20480 plus 19 records for 1..19 February.
  EXPECT_EQ(pred[0].address, 20480u + 19 * 26);
}

TEST(DailySchedule, FirstOfMonthBeforeContractHourLeavesRunningDay) {
  Fixture f;
  ArchiveDates d = f.Dates("10:00  01-01-2020", EncodeDate(2025, 4, 1), 8, 10, 59);
  f.Schedule().Daily(1, TableFamily::GVRas, d);
  EXPECT_TRUE(f.Part(ArchivePeriod::Daily, MonthPart::Current).empty());
  auto pred = f.Part(ArchivePeriod::Daily, MonthPart::Previous);
  ASSERT_FALSE(pred.empty());
  // The accounting day of 31 March runs until 10 h on 1 April, so it is not read and the current
  // part stays empty.
  EXPECT_EQ(pred.back().K, EncodeDate(2025, 3, 30));
}

TEST(MonthlySchedule, FromStartOfOperationWithoutDepth) {
  Fixture f;
  // Depth 5 would cut S to 10 February; the monthly loop ignores it and starts at the printed
  // November start.
  ArchiveDates d = f.Dates("10:00  10-11-2024", EncodeDate(2025, 2, 15), 14, 10, 5);
  f.Schedule().Monthly(2, TableFamily::GVRas, d);
  auto m = f.Part(ArchivePeriod::Monthly, std::nullopt);
  ASSERT_EQ(m.size(), 3u);  // November, December, January
  // Consecutive months lie 104 apart in sector 7 for channel 2.
  const uint32_t addresses[] = {1066, 1170, 1274};
  const TDateTime ks[] = {EncodeDate(2024, 11, 30), EncodeDate(2024, 12, 31),
                          EncodeDate(2025, 1, 31)};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i].sector, 7);
    EXPECT_EQ(m[i].address, addresses[i]);
    EXPECT_EQ(m[i].K, ks[i]);
  }
}

// A month's record is written at the contract hour of the 1st of the next
// month; before that hour the month is still running and is not read.
TEST(MonthlySchedule, FinishedAccountingMonthsOnly) {
  struct Case {
    TDateTime T;
    int hour, D;
    TDateTime lastK;  // last month read
    size_t months;    // counted from January 2023
  } cases[] = {
      {EncodeDate(2025, 3, 1), 9, 10, EncodeDate(2025, 1, 31), 25},  // February, 28 days
      {EncodeDate(2025, 3, 1), 10, 10, EncodeDate(2025, 2, 28), 26},
      {EncodeDate(2024, 3, 1), 9, 10, EncodeDate(2024, 1, 31), 13},  // February, 29 days
      {EncodeDate(2024, 3, 1), 10, 10, EncodeDate(2024, 2, 29), 14},
      {EncodeDate(2026, 12, 1), 5, 10, EncodeDate(2026, 10, 31), 46},  // November, 30 days
      {EncodeDate(2026, 12, 1), 10, 10, EncodeDate(2026, 11, 30), 47},
      {EncodeDate(2025, 8, 1), 9, 10, EncodeDate(2025, 6, 30), 30},  // July, 31 days
      {EncodeDate(2025, 8, 1), 11, 10, EncodeDate(2025, 7, 31), 31},
      {EncodeDate(2026, 1, 1), 9, 10, EncodeDate(2025, 11, 30), 35},  // year change
      {EncodeDate(2026, 1, 1), 10, 10, EncodeDate(2025, 12, 31), 36},
      {EncodeDate(2026, 1, 1), 22, 23, EncodeDate(2025, 11, 30), 35},  // late contract hour
      {EncodeDate(2026, 1, 1), 0, 0, EncodeDate(2025, 12, 31), 36},    // contract hour 0
      {EncodeDate(2026, 12, 2), 5, 10, EncodeDate(2026, 11, 30), 47},  // the 2nd: ended yesterday
  };
  // Start 10.01.2023 makes January 2023 the first record; months is the inclusive count up to
  // lastK, e.g. January 2023..January 2025 is 25.
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.T) + " " + std::to_string(c.hour) + " h, D " + std::to_string(c.D));
    Fixture f;
    ArchiveDates d = f.Dates("10:00  10-01-2023", c.T, c.hour, c.D, 59);
    f.Schedule().Monthly(1, TableFamily::GVRas, d);
    auto m = f.Part(ArchivePeriod::Monthly, std::nullopt);
    ASSERT_EQ(m.size(), c.months);
    EXPECT_EQ(m.front().K, EncodeDate(2023, 1, 31));
    EXPECT_EQ(m.back().K, c.lastK);
    // The last address must match the location of the final counter value in the start month's
    // sequence.
    EXPECT_EQ(m.back().address, MonthlyLocation(1, 1, static_cast<int>(c.months))->address);
  }
}

TEST(MonthlySchedule, NothingBeforeTheFirstMonthEnds) {
  // One start in T's own month and one after T (S is replaced, but startDate keeps May): neither
  // has a finished month to read.
  for (const char* start : {"10:00  10-02-2025", "10:00  10-05-2025"}) {
    Fixture f;
    ArchiveDates d = f.Dates(start, EncodeDate(2025, 2, 15), 14, 10, 59);
    f.Schedule().Monthly(1, TableFamily::GVRas, d);
    EXPECT_TRUE(f.reads.empty()) << start;
  }
}

TEST(Schedule, UnparsedStartUsesDepthAndSkipsMonthly) {
  Fixture f;
  const TDateTime T = EncodeDate(2025, 3, 15);
  // Depth 20 from 15 March gives S = 23 February at contract hour 10.
  ArchiveDates d = f.Dates("Нет", T, 14, 10, 20);
  auto s = f.Schedule();
  s.Monthly(1, TableFamily::GVRas, d);
  EXPECT_TRUE(f.reads.empty());
  ASSERT_EQ(f.view.lines[TransferList::EventLog].size(), 1u);
  // Monthly logs the date error once and reads nothing.
  EXPECT_EQ(f.view.lines[TransferList::EventLog][0], "Ошибка в дате прибора");
  s.Hourly(1, TableFamily::GVRas, d);
  auto pred = f.Part(ArchivePeriod::Hourly, MonthPart::Previous);
  ASSERT_FALSE(pred.empty());
  EXPECT_EQ(pred[0].K, T - 20);  // 23 February
  EXPECT_EQ(pred[0].H, 10);
  // 22 whole days of February, 1..22, come before the 23rd at 624 each.
  EXPECT_EQ(pred[0].address, 22u * 624);
}

TEST(Schedule, AbortStopsEveryLoop) {
  Fixture f;
  f.abortAfter = 30;
  ArchiveDates d = f.Dates("10:00  01-01-2020", EncodeDate(2025, 3, 15), 14, 10, 59);
  auto s = f.Schedule();
  s.Hourly(1, TableFamily::GVRas, d);
  s.Daily(1, TableFamily::GVRas, d);
  s.Monthly(1, TableFamily::GVRas, d);
  // The abort after 30 reads ends the hourly previous part; Daily and Monthly return at once, so
  // the total stays 30.
  EXPECT_EQ(f.reads.size(), 30u);
}

TEST(Schedule, StopFlagEndsOnlyItsPart) {
  Fixture f;
  ArchiveDates d = f.Dates("10:00  01-01-2020", EncodeDate(2025, 3, 15), 14, 10, 59);
  int n = 0;
  ArchiveSchedule s(f.host, [&](ArchiveCursor& c) {
    f.reads.push_back({c.kind, c.part, c.sector, c.address, c.K, c.H});
    c.AdvanceAfterRecord();
    if (++n == 5) c.stop = true;  // e.g. stored data disagree
  });
  s.Hourly(1, TableFamily::GVRas, d);
  EXPECT_EQ(f.Part(ArchivePeriod::Hourly, MonthPart::Previous).size(), 5u);
  // The stop set on the fifth read ends only the previous part; the current part's fresh cursor
  // reads all of 1..14 March and 10..13 of the 15th.
  EXPECT_EQ(f.Part(ArchivePeriod::Hourly, MonthPart::Current).size(), 14u * 24 + 4);
}

}  // namespace
}  // namespace vorn
