/*
 * Tests the record layout, the missing-file status, cutting a torn tail before an append,
 * streaming against whole reads, whole replacement, and appending into a missing folder.
 */
#include "common/StampedRecordFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/TempDir.h"

namespace vorn {
namespace {

// Record[0] is fixed while the other 47 bytes take `fill`, so the checks can tell the first and
// last record bytes apart.
StampedRecord Make(TDateTime t, uint8_t address, uint8_t fill) {
  StampedRecord r;
  r.Stamp = t;
  r.Address = address;
  r.Record.fill(fill);
  r.Record[0] = 0xC9;
  return r;
}

void AppendRaw(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(StampedRecordFile, LayoutIsStampAddressRecord) {
  uint8_t bytes[StampedRecord::kSize];
  // Stamp bytes come first, address at offset 8, record at 9..56; byte 56 is the last record byte,
  // which holds the fill.
  Make(40000.5, 17, 0xAB).Encode(bytes);
  EXPECT_EQ(bytes[7], 0x40);  // high byte of the double 40000.5
  EXPECT_EQ(bytes[8], 17);
  EXPECT_EQ(bytes[9], 0xC9);
  EXPECT_EQ(bytes[56], 0xAB);
  auto back = StampedRecord::Decode(bytes);
  EXPECT_EQ(back.Stamp, 40000.5);
  EXPECT_EQ(back.Address, 17);
  EXPECT_EQ(back.Record, Make(0, 0, 0xAB).Record);
}

TEST(StampedRecordFile, MissingFileIsToldApart) {
  TempDir dir;
  auto r = ReadStampedRecords(dir.File("none.list"));
  EXPECT_EQ(r.Status, StampedFileStatus::Missing);
  EXPECT_TRUE(r.Records.empty());
}

TEST(StampedRecordFile, TornTailIsIgnoredThenCutBeforeAppend) {
  TempDir dir;
  auto path = dir.File("3.trn");
  ASSERT_EQ(AppendStampedRecords(path, {Make(1, 0, 1), Make(2, 0, 2)}), StampedFileStatus::Ok);
  // 20 bytes is less than one 57-byte record.
  AppendRaw(path, std::string(20, '\x7f'));  // a write cut by a crash

  auto torn = ReadStampedRecords(path);
  ASSERT_EQ(torn.Status, StampedFileStatus::Ok);
  EXPECT_EQ(torn.Records.size(), 2u);
  EXPECT_EQ(torn.TornBytes, 20);

  // The append must first cut the 20 bytes.
  ASSERT_EQ(AppendStampedRecords(path, {Make(3, 0, 3)}), StampedFileStatus::Ok);
  // 3 × 57 = 171 bytes: the torn bytes are gone.
  EXPECT_EQ(std::filesystem::file_size(path), 3u * StampedRecord::kSize);
  auto after = ReadStampedRecords(path);
  ASSERT_EQ(after.Records.size(), 3u);
  EXPECT_EQ(after.Records[2].Stamp, 3);  // not shifted by the torn bytes
  EXPECT_EQ(after.Records[2].Record[1], 3);
}

TEST(StampedRecordFile, StreamedRecordsAcrossReadChunksMatchTheWholeRead) {
  // More records than one read takes, so records straddle the chunks, and a
  // torn tail that neither read hands out.
  TempDir dir;
  const std::string path = (dir.path / "big.list").string();
  std::vector<StampedRecord> written;
  // 2500 records are 142500 bytes, more than one 58368-byte read. Addresses cycle through 1..247,
  // and the fill wraps at 256.
  for (int i = 0; i < 2500; ++i) {
    written.push_back(Make(40000 + i, static_cast<uint8_t>(i % 247 + 1), static_cast<uint8_t>(i)));
  }
  ASSERT_EQ(AppendStampedRecords(path, written), StampedFileStatus::Ok);
  AppendRaw(path, std::string(20, 'x'));
  std::vector<StampedRecord> streamed;
  EXPECT_EQ(ForEachStampedRecord(path, [&](const StampedRecord& r) { streamed.push_back(r); }),
            StampedFileStatus::Ok);
  ASSERT_EQ(streamed.size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(streamed[i].Stamp, written[i].Stamp) << i;
    EXPECT_EQ(streamed[i].Address, written[i].Address) << i;
    EXPECT_EQ(streamed[i].Record, written[i].Record) << i;
  }
  int err = 0;
  EXPECT_EQ(ForEachStampedRecord((dir.path / "none").string(), [](const StampedRecord&) {}, &err),
            StampedFileStatus::Missing);
  // The open's errno comes back through `err`.
  EXPECT_EQ(err, ENOENT);
}

TEST(StampedRecordFile, ReplaceWritesExactlyTheCycle) {
  TempDir dir;
  auto path = dir.File("TavloData.list");
  ASSERT_EQ(ReplaceStampedRecords(path, {Make(5, 1, 1), Make(5, 2, 2), Make(5, 3, 3)}),
            StampedFileStatus::Ok);
  // A second replacement must drop all three earlier records, not merge with them.
  ASSERT_EQ(ReplaceStampedRecords(path, {Make(6, 2, 9)}), StampedFileStatus::Ok);
  auto r = ReadStampedRecords(path);
  ASSERT_EQ(r.Records.size(), 1u);
  EXPECT_EQ(r.Records[0].Address, 2);
  // An empty list leaves a zero-byte file.
  ASSERT_EQ(ReplaceStampedRecords(path, {}), StampedFileStatus::Ok);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(StampedRecordFile, AppendIntoMissingFolderFails) {
  TempDir dir;
  int err = 0;
  EXPECT_EQ(AppendStampedRecords(dir.File("no/such/1.trn"), {Make(1, 0, 1)}, &err),
            StampedFileStatus::WriteFailed);
  // open with O_CREAT fails with ENOENT when a folder in the path is missing.
  EXPECT_EQ(err, ENOENT);
}

}  // namespace
}  // namespace vorn
