/*
 * Tests that a copy is kept only on change, that copies are never replaced and are named after the
 * read time, and that a ".usd" stored before the first copy survives.
 */
#include "main/evidence/SettingsSnapshots.h"

#include <gtest/gtest.h>

#include "testing/TempDir.h"

namespace vorn {
namespace {

// Every byte holds the fill value, so images with different fills differ throughout.
SettingsImage Image(uint8_t fill) {
  SettingsImage i{};
  i.fill(fill);
  return i;
}

TEST(SettingsSnapshots, OnlyAChangedImageIsKeptAndCopiesAreNeverReplaced) {
  TempDir dir{"vorn_snap_"};
  const TDateTime t0 = EncodeDate(2026, 3, 15) + EncodeTime(12, 0, 0);
  struct Step {
    uint8_t fill;
    int64_t afterMs;
    bool wantKept;
    size_t wantCopies;
  } steps[] = {
      {1, 0, true, 1},
      {1, 60'000, false, 1},  // same image
      {2, 120'000, true, 2},
      {1, 120'500, true, 3},  // back to the first image: a change too; same second
      {1, 500'000, false, 3},
  };
  // Trace: +0 s fill 1 kept; +60 s same, skipped; +120 s fill 2 kept; +120.5 s fill 1 differs from
  // the newest (2), kept in the same second; +500 s equals the newest, skipped.
  for (const Step& s : steps) {
    const SnapshotStatus st =
        KeepSnapshotIfChanged(dir.path, "12345", Image(s.fill), IncMilliseconds(t0, s.afterMs));
    ASSERT_TRUE(st.ok) << st.text;
    EXPECT_EQ(st.kept, s.wantKept) << s.afterMs;
    EXPECT_EQ(ListSnapshots(dir.path, "12345").size(), s.wantCopies) << s.afterMs;
  }
  // "0012345" lists the same copies as "12345" since both canonicalise alike.
  const auto copies = ListSnapshots(dir.path, "0012345");
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].path.filename(), "V2_12345_20260315-120000.usd");
  EXPECT_EQ(copies[1].path.filename(), "V2_12345_20260315-120200.usd");
  // Two reads in one second: the later copy moves a second on.
  EXPECT_EQ(copies[2].path.filename(), "V2_12345_20260315-120201.usd");
  const uint8_t want[] = {1, 2, 1};
  for (size_t i = 0; i < copies.size(); ++i) {
    SettingsImage img{};
    ASSERT_TRUE(ReadUsd(copies[i].path, img).ok());
    EXPECT_EQ(img, Image(want[i])) << i;
  }
  // Another serial's prefix matches none of these files.
  EXPECT_TRUE(ListSnapshots(dir.path, "54321").empty());
}

TEST(SettingsSnapshots, AnImageStoredBeforeTheFirstCopyIsNotLost) {
  TempDir dir{"vorn_snap_"};
  // Writes only the device's ".usd", so no copy exists yet.
  ASSERT_TRUE(SaveDeviceUsd(dir.path, "12345", Image(7)).ok());
  const TDateTime now = EncodeDate(2030, 1, 1) + EncodeTime(8, 0, 0);
  ASSERT_TRUE(KeepSnapshotIfChanged(dir.path, "12345", Image(8), now).kept);
  const auto copies = ListSnapshots(dir.path, "12345");
  ASSERT_EQ(copies.size(), 2u);
  SettingsImage first{};
  ASSERT_TRUE(ReadUsd(copies[0].path, first).ok());
  EXPECT_EQ(first, Image(7));
  // The file's modification time is earlier than the 2030 read, so the older copy is dated by it
  // and sorts first.
  EXPECT_LT(copies[0].taken, now);

  // The same image as the stored one keeps a single copy.
  TempDir same{"vorn_snap_"};
  ASSERT_TRUE(SaveDeviceUsd(same.path, "12345", Image(7)).ok());
  // kept is true for the new image's copy; the equal ".usd" adds no second one.
  ASSERT_TRUE(KeepSnapshotIfChanged(same.path, "12345", Image(7), now).kept);
  EXPECT_EQ(ListSnapshots(same.path, "12345").size(), 1u);
}

}  // namespace
}  // namespace vorn
