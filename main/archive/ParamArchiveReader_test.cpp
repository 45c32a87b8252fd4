/*
 * Drives ParamArchiveReader against a simulated sector 5 that starts erased (all 0xFF) and logs
 * every flash request. The tests check the pattern of 224-byte requests, which stops at the first
 * erased record or at the end of the sector. They also check that the table is replaced only after
 * a complete read. The fixture creates a fresh table with three placeholder rows in a unique
 * temporary directory, so a count of three afterwards proves the old rows were kept.
 */
#include "main/archive/ParamArchiveReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "common/Bytes.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Sector 5 of a device, with a log of the requests.
class Sector5 : public DeviceService {
 public:
  // Erased flash reads as 0xFF, so every record slot that Records does not fill acts as an end
  // marker.
  std::vector<uint8_t> flash = std::vector<uint8_t>(0x10000, 0xFF);
  std::vector<std::pair<int, int>> requests;  // address, count
  int failAt = -1;                            // request index that fails
  Host* host = nullptr;

  bool OpenLink() override { return true; }
  void CloseLink() override {}
  ServiceEntry EnterServiceMode(uint8_t) override { return ServiceEntry::Entered; }
  bool ReadRTC(uint8_t*, int, int) override { return false; }
  bool ReadFLASH(uint8_t* dest, int sector, int address, int count) override {
    EXPECT_EQ(sector, 5);
    requests.push_back({address, count});
    // Only the request whose zero-based index equals failAt fails; the default -1 never matches.
    if (static_cast<int>(requests.size()) - 1 == failAt) {
      host->AbortCode = AbortCode::Stopped;  // as the link leaves it when the user stops
      return false;
    }
    EXPECT_LE(address + count, 0x10000);
    std::memcpy(dest, flash.data() + address, count);
    return true;
  }
  // Writes n 16-byte records from address 0. Each has type bytes 'D','T', then BCD minute 05, hour
  // 14, day 1 + i % 28, month 03 and year 09; the slot after the last one stays 0xFF.
  void Records(int n) {
    for (int i = 0; i < n; ++i) {
      uint8_t* r = flash.data() + 16 * i;
      std::memset(r, 0, 16);
      r[0] = 'D';
      r[1] = 'T';
      r[3] = 0x05;
      r[4] = 0x14;
      r[5] = ToBcd(1 + i % 28);
      r[6] = 0x03;
      r[7] = 0x09;
    }
  }
};

struct ParamFixture : ::testing::Test {
  // The random suffix keeps separate runs from sharing a directory.
  fs::path dir =
      fs::temp_directory_path() / ("vorn_param_" + std::to_string(std::random_device{}()));
  fs::path table = dir / "V12340A.dbf";
  FakeClock clock;
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{clock, pump, dialogs, view};
  Sector5 device;
  LinkFields fields;
  std::vector<uint8_t> image = std::vector<uint8_t>(4096, 0xFF);

  // Also called again from the loop of ReadsToTheEndMarker after the table was removed, so it must
  // work when the directory already exists.
  void SetUp() override {
    fs::create_directories(dir);
    device.host = &host;
    ASSERT_TRUE(DbfTable::Create(table.string(), ParamTableSchema()).ok());
    DbfTable t;
    ASSERT_TRUE(t.Open(table.string()).ok());
    for (int i = 0; i < 3; ++i) {
      DbfRecord r = t.NewRecord();
      ASSERT_TRUE(r.SetText("F_1BAIT", "H").ok());
      ASSERT_TRUE(t.Append(r).ok());
    }
  }
  void TearDown() override { fs::remove_all(dir); }
  // Counts rows through a read-only open, as a later reader would see the table.
  size_t Rows() {
    DbfTable t;
    EXPECT_TRUE(t.Open(table.string(), DbfOpenMode::ReadOnly).ok());
    size_t n = 0;
    t.Count(DbfQuery(), n);
    return n;
  }
};

TEST_F(ParamFixture, ReadsToTheEndMarker) {
  // Each request covers 224 bytes, which is 14 records. With 13 records the end marker sits at
  // byte 208 of the first chunk, so one request is enough. With 14 the first chunk is full and the
  // marker is found only in the second. 28 records end exactly at byte 448, so a third request is
  // needed to see the marker.
  struct Case {
    int records;
    size_t requests;
  } cases[] = {{0, 1}, {13, 1}, {14, 2}, {20, 2}, {28, 3}};
  for (auto c : cases) {
    fs::remove(table);
    SetUp();
    device.flash.assign(0x10000, 0xFF);
    device.requests.clear();
    device.Records(c.records);
    std::vector<ParamRow> rows;
    ParamArchiveReader reader(host, device, fields);
    ASSERT_TRUE(reader.Read(table, image, rows)) << c.records;
    EXPECT_EQ(device.requests.size(), c.requests) << c.records;
    for (size_t i = 0; i < device.requests.size(); ++i) {
      EXPECT_EQ(device.requests[i], std::make_pair(static_cast<int>(224 * i), 224));
    }
    EXPECT_EQ(rows.size(), static_cast<size_t>(c.records));
    EXPECT_EQ(Rows(), static_cast<size_t>(c.records));  // the three old rows are gone
  }
}

TEST_F(ParamFixture, FullSectorWithoutEndMarkerStopsAtItsEnd) {
  // 0x10000 / 16 = 4096 records fill the sector. 292 full requests cover 65408 bytes, leaving 128
  // bytes for a 293rd request at 292 * 224, and no end marker is ever seen.
  device.Records(0x10000 / 16);
  std::vector<ParamRow> rows;
  ParamArchiveReader reader(host, device, fields);
  ASSERT_TRUE(reader.Read(table, image, rows));
  ASSERT_EQ(device.requests.size(), 293u);
  EXPECT_EQ(device.requests.back(), std::make_pair(292 * 224, 128));
  EXPECT_EQ(rows.size(), 4096u);
  EXPECT_EQ(Rows(), 4096u);
}

TEST_F(ParamFixture, InterruptedReadKeepsTheStoredRows) {
  device.Records(40);
  // The second request fails after the first one returned 14 records, so the read stops part way
  // through.
  device.failAt = 1;
  std::vector<ParamRow> rows;
  ParamArchiveReader reader(host, device, fields);
  EXPECT_FALSE(reader.Read(table, image, rows));
  EXPECT_EQ(Rows(), 3u);
  EXPECT_FALSE(dialogs.Saw("Ошибка15"));  // the stop was the user's, already reported
}

TEST_F(ParamFixture, TableIsReplacedWithDecodedRows) {
  device.Records(2);
  std::vector<ParamRow> rows;
  ParamArchiveReader reader(host, device, fields);
  ASSERT_TRUE(reader.Read(table, image, rows));
  DbfTable t;
  ASSERT_TRUE(t.Open(table.string(), DbfOpenMode::ReadOnly).ok());
  std::vector<DbfRecord> stored;
  ASSERT_TRUE(t.Select(DbfQuery(), stored).ok());
  ASSERT_EQ(stored.size(), 2u);
  // The second record has i = 1, so its day is 02; the BCD minute 05 is shown as "5" without a
  // leading zero.
  EXPECT_EQ(stored[1].GetText("F_1BAIT"), "D");
  EXPECT_EQ(stored[1].GetText("F_2BAIT"), "T");
  EXPECT_EQ(stored[1].GetText("F_4"), "02.03.2009 14:5");
  // The temporary file used for the replacement must not be left behind after the rename.
  EXPECT_FALSE(fs::exists(dir / "V12340A.dbf.new"));
}

}  // namespace
}  // namespace vorn
