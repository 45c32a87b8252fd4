/*
 * Tests period selection and text output of a settings history. It uses three copies on 1, 10 and
 * 20 March. a and b differ in contract hour, and c differs from b only in byte 4095, which the
 * description does not show.
 */
#include "main/evidence/SettingsHistoryDiff.h"

#include <gtest/gtest.h>

#include "testing/ImageBuilder.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

// Copies are at 09:00, so a period ending on a date still includes that day's copy, because the
// end is the next midnight.
TDateTime Day(int d) { return EncodeDate(2026, 3, d) + EncodeTime(9, 0, 0); }

struct HistoryFixture : ::testing::Test {
  void SetUp() override {
    a = ImageBuilder::AirOrifice("0004242").ContractHour(10).Build();
    b = ImageBuilder::AirOrifice("0004242").ContractHour(7).Build();
    c = b;
    // Flips a single byte of b; the next line checks the descriptions stay equal.
    c[4095] ^= 0x5A;
    ASSERT_EQ(DescribeSettingsImage(b), DescribeSettingsImage(c)) << "byte 4095 is described";
    for (auto [image, day] : {std::pair{&a, 1}, {&b, 10}, {&c, 20}}) {
      // Copies are kept under "4242" but read back under "04242", so both forms must map to the
      // same file names.
      ASSERT_TRUE(KeepSnapshotIfChanged(dir.path, "4242", *image, Day(day)).kept);
    }
  }
  SettingsHistory Of(TDateTime from, TDateTime to) {
    return BuildSettingsHistory({dir.path, dir.path / "Data", "04242", from, to});
  }
  TempDir dir{"vorn_history_"};
  SettingsImage a{}, b{}, c{};
};

TEST_F(HistoryFixture, APeriodStartsFromTheCopyInForce) {
  struct Case {
    int from, to;  // days of March; 0 open
    std::vector<int> wantCopies;
  } cases[] = {
      {0, 0, {1, 10, 20}}, {5, 15, {1, 10}},  // the copy of the 1st was in force on the 5th
      {10, 10, {1, 10}},                      // a date counts whole
      {21, 31, {20}},      {0, 9, {1}},
  };
  // A zero day leaves that end of the period open.
  for (const Case& k : cases) {
    const SettingsHistory h =
        Of(k.from ? EncodeDate(2026, 3, k.from) : 0, k.to ? EncodeDate(2026, 3, k.to) : 0);
    ASSERT_EQ(h.code, SettingsHistoryError::None) << h.text;
    std::vector<int> days;
    for (const SettingsSnapshot& s : h.copies) {
      int y, m, d;
      DecodeDate(s.taken, y, m, d);
      days.push_back(d);
    }
    EXPECT_EQ(days, k.wantCopies) << k.from << ".." << k.to;
    // Every consecutive pair of copies yields one step.
    EXPECT_EQ(h.steps.size(), days.size() - 1);
  }
  // February has no copy before or inside it, so there is nothing in force.
  const SettingsHistory none = Of(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28));
  EXPECT_EQ(none.code, SettingsHistoryError::NoCopies);
  EXPECT_EQ(Of(0, 0).steps.size(), 2u);
  // "12x" fails serial validation before any file is looked at.
  EXPECT_EQ(BuildSettingsHistory({dir.path, dir.path, "12x", 0, 0}).code,
            SettingsHistoryError::BadSerial);
}

TEST_F(HistoryFixture, LinesNameTheChangesAndChangesTheDescriptionDoesNotShow) {
  std::string text;
  for (const std::string& l : SettingsHistoryLines(Of(0, 0))) text += l + "\n";
  EXPECT_NE(text.find("Изменение настроек между 01.03.2026 09:00:00 и 10.03.2026 09:00:00"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  Контрактный час: 10 → 7\n"), std::string::npos) << text;
  // The 10th→20th step has no described change but one differing byte.
  EXPECT_NE(text.find("отличий в описании настроек нет; образы различаются в 1 байтах"),
            std::string::npos)
      << text;
  // The log heading carries dates only, without times.
  EXPECT_NE(text.find("Журнал вмешательств с 10.03.2026 по 20.03.2026"), std::string::npos) << text;
}

}  // namespace
}  // namespace vorn
