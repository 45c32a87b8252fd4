// Trend files: writing, the month walk of a range, the bounds and a torn tail.
#include "main/monitor/TrendFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/Bytes.h"
#include "main/monitor/TrendView.h"
#include "testing/RecordingDialogs.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

// Builds a record for `channel`: the zero-based channel goes into the upper four bits of byte 4.
// The float at byte 11 is the value the table shows under T, 293.15 showing as 20.00 below.
CurrentValuesRecord Rec(int channel, float t) {
  CurrentValuesRecord r;
  r.Bytes[0] = 0xC9;
  r.Bytes[4] = static_cast<uint8_t>((channel - 1) << 4);
  PutF32(&r.Bytes[7], 1.0f);
  PutF32(&r.Bytes[11], t);
  return r;
}

// Stamps default to noon, so a bound at midnight (h = 0) falls between same-day records, and a
// bound at noon equals them exactly.
TDateTime At(int y, int m, int d, int h = 12) { return EncodeDate(y, m, d) + EncodeTime(h, 0, 0); }

TEST(TrendFiles, MonthsOfARange) {
  // Nov 2025 to Feb 2026 crosses the year: the walk goes 11, 12, then wraps to 1, 2.
  EXPECT_EQ(TrendMonths(At(2025, 11, 20), At(2026, 2, 10)), (std::vector<int>{11, 12, 1, 2}));
  EXPECT_EQ(TrendMonths(At(2026, 3, 1), At(2026, 3, 30)), (std::vector<int>{3}));
  // A `from` after `to` gives no months.
  EXPECT_EQ(TrendMonths(At(2026, 4, 2), At(2026, 3, 1)), (std::vector<int>{}));
  // Thirteen months apart: every file once, none twice.
  const std::vector<int> all = TrendMonths(At(2025, 3, 1), At(2026, 3, 30));
  // March 2025 to March 2026 is 13 months counting both ends. It is capped to 12, starting at
  // March and ending at February.
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all.front(), 3);
  EXPECT_EQ(all.back(), 2);
}

TEST(TrendFiles, WrittenRecordsAreReadBackInsideTheRangeOnly) {
  TempDir dir;
  RecordingDialogs dialogs;
  const auto data = dir.path / "Data";
  // 20 November to 10 February: files 11, 12, 1, 2; the same months of a
  // year earlier lie in the same files.
  const TDateTime stamps[] = {At(2024, 11, 25), At(2025, 11, 19), At(2025, 11, 21),
                              At(2025, 12, 31), At(2026, 1, 15),  At(2026, 2, 9),
                              At(2026, 2, 11),  At(2025, 2, 5),   At(2026, 3, 1)};
  // Stamps outside the range are written too, so that reading is shown to filter both by year and
  // by exact time.
  for (TDateTime t : stamps) {
    ASSERT_EQ(AppendTrendRecord(data, "1234", t, Rec(1, 300), &dialogs), TrendFileError::Ok);
  }
  // Files are named by the month number alone.
  EXPECT_TRUE(std::filesystem::exists(data / "Trends" / "V2_1234" / "11.trn"));
  EXPECT_TRUE(std::filesystem::exists(data / "Trends" / "V2_1234" / "3.trn"));
  std::vector<TDateTime> seen;
  // The range runs from midnight of 20 Nov to midnight of 10 Feb, so 19 Nov and 11 Feb lie
  // outside. 25 Nov 2024 and 5 Feb 2025 lie in files that are read, but in earlier years.
  ASSERT_EQ(ReadTrendRange(data, "1234", At(2025, 11, 20, 0), At(2026, 2, 10, 0),
                           [&](const StampedRecord& r) { seen.push_back(r.Stamp); }),
            TrendFileError::Ok);
  // Records arrive month file by month file, in the walk's order 11, 12, 1, 2.
  EXPECT_EQ(seen, (std::vector<TDateTime>{At(2025, 11, 21), At(2025, 12, 31), At(2026, 1, 15),
                                          At(2026, 2, 9)}));
  // Both bounds are exclusive.
  seen.clear();
  // Both bounds equal the noon stamps of 21 Nov and 15 Jan, so only 31 Dec is left.
  ReadTrendRange(data, "1234", At(2025, 11, 21), At(2026, 1, 15),
                 [&](const StampedRecord& r) { seen.push_back(r.Stamp); });
  EXPECT_EQ(seen, (std::vector<TDateTime>{At(2025, 12, 31)}));
  // No write failed, so no error window was shown.
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST(TrendFiles, TornTailIsIgnoredThenCutBeforeTheNextRecord) {
  TempDir dir;
  const auto data = dir.path / "Data";
  ASSERT_EQ(AppendTrendRecord(data, "77", At(2026, 4, 1), Rec(2, 300), nullptr),
            TrendFileError::Ok);
  const auto file = TrendFilePath(data, "77", 4);
  // Twenty bytes, fewer than one record, stand for a write cut short.
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(20, '\x55');
  int count = 0;
  ReadTrendRange(data, "77", At(2026, 3, 31), At(2026, 4, 30),
                 [&](const StampedRecord&) { ++count; });
  // The partial record is not delivered.
  EXPECT_EQ(count, 1);
  ASSERT_EQ(AppendTrendRecord(data, "77", At(2026, 4, 2), Rec(2, 301), nullptr),
            TrendFileError::Ok);
  // The file holds exactly two whole records, so the torn bytes were removed before the new record
  // was appended.
  EXPECT_EQ(std::filesystem::file_size(file), 2u * StampedRecord::kSize);
  std::vector<TDateTime> seen;
  ReadTrendRange(data, "77", At(2026, 3, 31), At(2026, 4, 30),
                 [&](const StampedRecord& r) { seen.push_back(r.Stamp); });
  EXPECT_EQ(seen, (std::vector<TDateTime>{At(2026, 4, 1), At(2026, 4, 2)}));
}

TEST(TrendFiles, AFailedWriteIsReportedAndABadSerialRefused) {
  TempDir dir;
  RecordingDialogs dialogs;
  // A file where the Trends folder should be.
  std::ofstream(dir.path / "Trends") << "x";
  // The regular file named Trends stops create_directories, which gives WriteFailed.
  EXPECT_EQ(AppendTrendRecord(dir.path, "5", At(2026, 1, 1), Rec(1, 300), &dialogs),
            TrendFileError::WriteFailed);
  // A serial with a path part is refused before any path is built, yet still shows the write
  // error.
  EXPECT_EQ(AppendTrendRecord(dir.path, "../5", At(2026, 1, 1), Rec(1, 300), &dialogs),
            TrendFileError::BadSerial);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{kTrendWriteError, kTrendWriteError}));
}

TEST(TrendView, RangeRulesOfThePickers) {
  // Now is 15 June 2026, 14:00, so the initial range runs from midnight of 14 June up to now.
  const TDateTime now = At(2026, 6, 15, 14);
  TrendRange r = InitialTrendRange(now);
  EXPECT_EQ(r.From(), EncodeDate(2026, 6, 14));
  EXPECT_EQ(r.To(), now);
  // "ОТ" after "ДО": one hour before "ДО".
  r.FromDate = EncodeDate(2026, 6, 10);
  r.FromTime = EncodeTime(9, 0, 0);
  r.ToDate = EncodeDate(2026, 6, 10);
  r.ToTime = EncodeTime(8, 0, 0);
  // 9:00 after 8:00 on the same day gives From = 8:00 - 1 h = 7:00; EXPECT_NEAR allows for the
  // floating subtraction.
  TrendRange n = NormalizeTrendRange(r, now);
  EXPECT_NEAR(n.From(), EncodeDate(2026, 6, 10) + EncodeTime(7, 0, 0), 1e-9);
  EXPECT_NEAR(n.To(), r.To(), 1e-9);
  // Shortly after midnight the hour before lies on the previous day.
  r.ToTime = EncodeTime(0, 30, 0);
  // 0:30 - 1 h is negative, so From moves to 23:30 of 9 June.
  n = NormalizeTrendRange(r, now);
  EXPECT_NEAR(n.From(), EncodeDate(2026, 6, 9) + EncodeTime(23, 30, 0), 1e-9);
  // An "ОТ" two years back resets to the last day.
  r.FromDate = EncodeDate(2024, 6, 1);
  // 2024 is before last year, so both dates reset and both times become 00:00: To is midnight of
  // 15 June, not now.
  n = NormalizeTrendRange(r, now);
  EXPECT_EQ(n.From(), EncodeDate(2026, 6, 14));
  EXPECT_EQ(n.To(), EncodeDate(2026, 6, 15));
  // So does a "ДО" in another year.
  r = InitialTrendRange(now);
  // ToDate must lie in now's year.
  r.ToDate = EncodeDate(2027, 1, 1);
  EXPECT_EQ(NormalizeTrendRange(r, now).To(), EncodeDate(2026, 6, 15));
}

TEST(TrendView, RecordsFillTableAndChartOfTheirChannel) {
  TempDir dir;
  CurrentValuesRecord a = Rec(2, 293.15f);
  a.Bytes[5] = 'D';
  a.Bytes[6] = 0x40;
  AppendTrendRecord(dir.path, "9", At(2026, 5, 1, 10), a, nullptr);
  AppendTrendRecord(dir.path, "9", At(2026, 5, 1, 11), Rec(2, 303.15f), nullptr);
  // MediumOf gives 'X' for channel 3; the checks below show that such a record adds no row and no
  // chart point.
  AppendTrendRecord(dir.path, "9", At(2026, 5, 1, 12), Rec(3, 303.15f), nullptr);  // no medium
  TrendView view;
  TrendSource src;
  src.MediumOf = [](int ch) { return ch == 2 ? 'V' : 'X'; };
  src.FlowUnit = "м3";
  src.StdFlowUnit = "м3";
  // Noon of 30 April to noon of 2 May holds all three records.
  ASSERT_EQ(view.Load(dir.path.string(), "9", At(2026, 4, 30), At(2026, 5, 2), src),
            TrendFileError::Ok);
  const TrendView::Table& t = view.TableOf(2);
  // Seven columns: Дата, one per parameter of the channel, and НС.
  EXPECT_EQ(t.Header, (std::vector<std::string>{"Дата", "T(град.C)", "P(МПа)", "Qp(м3/час)",
                                                "Qc(м3/час)", "Vc(м3)", "НС"}));
  ASSERT_EQ(t.Rows.size(), 2u);
  EXPECT_EQ(t.Rows[0][0], "01.05.2026 10:00:00");
  EXPECT_EQ(t.Rows[0][1], "20.00");
  EXPECT_EQ(t.Rows[0][5], "");
  EXPECT_EQ(t.Rows[0][6], "НК");
  EXPECT_EQ(t.Rows[1][1], "30.00");
  EXPECT_TRUE(view.TableOf(3).Rows.empty());
  EXPECT_TRUE(view.Chart(3).Empty());
  const ChartModel& c = view.Chart(2);
  ASSERT_EQ(c.Series.size(), 5u);
  // The last chart point is the 11:00 record, the later of channel 2's two records.
  EXPECT_EQ(c.Series[0].Points.back().X, At(2026, 5, 1, 11));
  EXPECT_EQ(c.Title, "Канал №2 (ГАЗ (С РАСХОДОМЕРОМ))");
}

}  // namespace
}  // namespace vorn
