/*
 * Tests the clock log round trip in a temporary directory. A read before any append gives no rows,
 * two appends under different spellings of one serial land in one table, and an invalid serial
 * writes nothing.
 */
#include "main/evidence/ClockLog.h"

#include <gtest/gtest.h>

#include "testing/TempDir.h"

namespace vorn {
namespace {

TEST(ClockLog, RowsComeBackInOrderWithTheirVerdict) {
  TempDir dir{"vorn_clocklog_"};
  // The directory does not exist yet; the read must still succeed, and the first append creates
  // it.
  const auto tables = dir.path / "V2_12345";  // created by the first append
  std::vector<ClockLogRow> rows;
  ASSERT_TRUE(ReadClockLog(tables, "12345", rows).ok);
  EXPECT_TRUE(rows.empty());

  const TDateTime pc = EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 7);
  const ClockReading behind{pc, EncodeDate(2026, 3, 15) + EncodeTime(12, 20, 0)};
  const ClockReading close{pc + EncodeTime(0, 1, 0), pc + EncodeTime(0, 1, 30)};
  ASSERT_TRUE(AppendClockLog(tables, "12345", behind, 120).ok);
  ASSERT_TRUE(AppendClockLog(tables, "0012345", close, 120).ok);  // same device
  ASSERT_TRUE(ReadClockLog(tables, "12345", rows).ok);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(FormatDateTime(rows[0].reading.pc), "15.03.2026 12:25:07");
  EXPECT_EQ(FormatDateTime(rows[0].reading.device), "15.03.2026 12:20:00");
  // 12:20:00 minus 12:25:07 is -307 s, beyond the 120 s threshold.
  EXPECT_EQ(rows[0].differenceSeconds, -307);
  EXPECT_TRUE(rows[0].exceeded);
  // The device is 30 s ahead, which is within the threshold.
  EXPECT_EQ(rows[1].differenceSeconds, 30);
  EXPECT_FALSE(rows[1].exceeded);
  EXPECT_EQ(rows[1].thresholdSeconds, 120);

  EXPECT_FALSE(AppendClockLog(tables, "12a45", behind, 120).ok);
  EXPECT_FALSE(std::filesystem::exists(tables / "V12a450C.dbf"));
}

}  // namespace
}  // namespace vorn
