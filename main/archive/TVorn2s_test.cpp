#include "main/archive/TVorn2s.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "common/Bytes.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "testing/FakeClock.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A device as flash sectors and clock registers behind the service calls.
class FakeDevice : public DeviceService {
 public:
  explicit FakeDevice(FakeClock& clock) : clock_(clock) {}
  std::map<int, std::vector<uint8_t>> sectors;
  uint8_t rtc[240] = {};
  int flashRequests = 0;
  int64_t msPerRequest = 0;
  // Return true to fail that request (the callee sets AbortCode as a link would).
  std::function<bool(int sector, int address)> fail;

  std::vector<uint8_t>& Sector(int s) {
    auto& v = sectors[s];
    if (v.empty()) v.assign(0x10000, 0xFF);
    return v;
  }
  void SetClock(int y, int mo, int d, int h, int mi) {
    rtc[0] = 0;
    rtc[2] = ToBcd(mi);
    rtc[4] = ToBcd(h);
    rtc[7] = ToBcd(d);
    rtc[8] = ToBcd(mo);
    rtc[9] = ToBcd(y - 2000);
  }
  void SetImage(const DevImage::Image& img) {
    std::memcpy(Sector(0).data() + 0xF000, img.data(), img.size());
  }

  bool OpenLink() override { return true; }
  void CloseLink() override {}
  ServiceEntry EnterServiceMode(uint8_t) override { return ServiceEntry::Entered; }
  bool ReadRTC(uint8_t* dest, int address, int count) override {
    std::memcpy(dest, rtc + address, count);
    return true;
  }
  bool ReadFLASH(uint8_t* dest, int sector, int address, int count) override {
    ++flashRequests;
    clock_.Advance(msPerRequest);
    if (fail && fail(sector, address)) return false;
    auto& s = Sector(sector);
    std::memcpy(dest, s.data() + address, count);
    return true;
  }

 private:
  FakeClock& clock_;
};

struct AcqFixture : ::testing::Test {
  fs::path home =
      fs::temp_directory_path() / ("vorn_acq_" + std::to_string(std::random_device{}()));
  FakeClock clock{EncodeDate(2025, 3, 15) + 0.5};
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{clock, pump, dialogs, view};
  FakeDevice device{clock};
  LinkFields fields;
  CurrentDevice current;
  DeviceSnapshot snapshot;
  TVorn2s acq{host, device, fields, current, snapshot};
  DownloadOptions options;

  void SetUp() override {
    fs::create_directories(home / "Data" / "Dev");
    ASSERT_TRUE(EnsureTemplates(home, home / "Data" / "Dev").ok());
    options.dataDir = home / "Data";
    options.devDir = home / "Data" / "Dev";
    options.progDir = home;
    options.kinds.fill(false);
    acq.SetOptions(options);
    fields.Connected = true;
    device.SetClock(2025, 3, 15, 14, 20);
    ImageBuilder b = ImageBuilder::GasFlowmeter("0012345");
    b.ContractHour(10).StartOfOperation(0, 1, 1, 2024);
    device.SetImage(b.Build());
    // Archive sectors full of plausible records.
    for (int s = 1; s <= 7; ++s) {
      auto& v = device.Sector(s);
      for (size_t a = 0; a + 26 <= v.size(); a += 26) {
        PutF32(v.data() + a, 5.0f);
        PutU16(v.data() + a + 4, 2900);
        PutF32(v.data() + a + 6, 1000.f);
        PutF32(v.data() + a + 10, 2000.f);
        std::memset(v.data() + a + 14, 1, 6);
        PutU16(v.data() + a + 20, 0);
        PutU16(v.data() + a + 22, 0);
        PutU16(v.data() + a + 24, 0);
      }
    }
  }
  void TearDown() override { fs::remove_all(home); }
  void Kinds(std::initializer_list<int> boxes) {
    options.kinds.fill(false);
    for (int b : boxes) options.kinds[b] = true;
    acq.SetOptions(options);
  }
  size_t Rows(const std::string& table) {
    DbfTable t;
    if (!t.Open((home / "Data" / "V2_12345" / table).string(), DbfOpenMode::ReadOnly).ok())
      return 0;
    size_t n = 0;
    t.Count(DbfQuery(), n);
    return n;
  }
};

TEST_F(AcqFixture, SettingsNameEverythingByTheCanonicalSerial) {
  for (const LinkKind link : {LinkKind::RS232, LinkKind::RS485}) {
    fields.LinkKind = link;
    current.serial = "999";  // a previously selected device
    ASSERT_TRUE(acq.Settings()) << link;
    EXPECT_EQ(snapshot.Serial, "12345");
    EXPECT_EQ(current.serial, "12345");
    EXPECT_EQ(snapshot.Kind(), DeviceKind::Gas);
    EXPECT_TRUE(fs::is_directory(home / "Data" / "V2_12345"));
    EXPECT_TRUE(fs::exists(home / "Data" / "Dev" / "V2_12345.usd"));
    EXPECT_FALSE(fs::exists(home / "Data" / "V2_0012345"));
    EXPECT_EQ(snapshot.StartText, "10:00  01-01-2024");
    EXPECT_EQ(current.LatestDate, EncodeDate(2025, 3, 15));
    EXPECT_EQ(snapshot.ClockHour, 14);
    EXPECT_EQ(device.flashRequests, 16);
    device.flashRequests = 0;
  }
}

TEST_F(AcqFixture, HeatDeviceOverMonitorGetsItsOwnSerial) {
  fields.LinkKind = LinkKind::RS485;
  fields.Connected = false;
  current.serial = "999";
  device.SetImage(ImageBuilder::Heat("0023456").Build());
  ASSERT_TRUE(acq.Settings());
  EXPECT_EQ(snapshot.Kind(), DeviceKind::Heat);
  EXPECT_EQ(current.serial, "23456");
  EXPECT_TRUE(fs::exists(home / "Data" / "V2_23456" / "V234561h.dbf"));
}

TEST_F(AcqFixture, NothingIsCreatedWithoutACompleteSettingsRead) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"read stopped",
       [&] {
         device.fail = [&](int sector, int address) {
           if (sector == 0 && address == 0xF000 + 5 * 256) host.AbortCode = AbortCode::Stopped;
           return sector == 0 && address == 0xF000 + 5 * 256;
         };
       }},
      {"erased serial",
       [&] { device.SetImage(ImageBuilder('-', ImageBuilder::Start::Erased).Build()); }},
      {"bad clock", [&] { device.rtc[8] = 0x13; }},
  };
  for (auto& c : cases) {
    SetUp();
    host.AbortCode = AbortCode::None;
    c.arrange();
    EXPECT_FALSE(acq.Settings()) << c.what;
    EXPECT_TRUE(snapshot.Serial.empty()) << c.what;
    for (auto& e : fs::directory_iterator(home / "Data")) {
      EXPECT_EQ(e.path().filename(), "Dev") << c.what;
    }
    EXPECT_FALSE(fs::exists(home / "Data" / "Dev" / "V2_12345.usd")) << c.what;
    device.fail = nullptr;
  }
  EXPECT_TRUE(dialogs.Saw("Ошибка в дате прибора"));
  EXPECT_EQ(host.AbortCode, AbortCode(6));
}

TEST_F(AcqFixture, EightRecordsPerBlockRequest) {
  Kinds({2});  // hourly, channel 1
  options.depth = 3;
  acq.SetOptions(options);
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(host.AbortCode, AbortCode(0)) << (dialogs.calls.empty() ? "" : dialogs.Last().text);
  // 12..14 March from 10 h and 10..13 h of the 15th: 76 records in 10 blocks.
  EXPECT_EQ(Rows("V123451h.dbf"), 76u);
  EXPECT_EQ(device.flashRequests, 16 + 10);
}

// A repeat with missing-only reads the hole left in the table with one
// short request and the last stored accounting day (the 15th) again.
TEST_F(AcqFixture, MissingOnlyReadsTheHoleAndTheLastStoredDay) {
  Kinds({2});  // hourly, channel 1
  options.depth = 3;
  acq.SetOptions(options);
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(Rows("V123451h.dbf"), 76u);
  {
    DbfTable t;
    ASSERT_TRUE(t.Open((home / "Data" / "V2_12345" / "V123451h.dbf").string()).ok());
    size_t gone = 0;
    ASSERT_TRUE(t.DeleteWhere(DbfQuery()
                                  .WhereEq("DT", DbfValue::DateOf(EncodeDate(2025, 3, 13)))
                                  .WhereEq("H", DbfValue::Number(15)),
                              &gone)
                    .ok());
    ASSERT_EQ(gone, 1u);
  }
  ASSERT_EQ(Rows("V123451h.dbf"), 75u);

  options.missingOnly = true;
  acq.SetOptions(options);
  device.flashRequests = 0;
  fields.Connected = true;
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(host.AbortCode, AbortCode(0)) << (dialogs.calls.empty() ? "" : dialogs.Last().text);
  EXPECT_EQ(Rows("V123451h.dbf"), 76u);
  // Settings, the hole, one block from 10 h of the 15th.
  EXPECT_EQ(device.flashRequests, 16 + 1 + 1);
  EXPECT_EQ(acq.RowsWritten().at("V123451h.dbf"), 1 + 4);
}

TEST_F(AcqFixture, ZeroBlocksAreReadAgainTwice) {
  Kinds({1});  // daily, channel 1: the current month's loop starts at 1 March
  options.depth = 10;
  acq.SetOptions(options);
  // The loop starts at S = 5 March; slot 8 of that first block looks empty.
  auto& s3 = device.Sector(3);
  std::memset(s3.data() + 20480 + (4 + 8) * 26 + 1, 0, 8);
  std::memset(s3.data() + 20480 + 6 * 26, 0, 26);  // 7 March: an all-zero record
  acq.StartPoll();
  acq.DowArch();
  auto texts = view.TextsOf(TransferLabel::ModemResponse);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "1-й. Прочитались нулевые значения. Читаю повторно");
  EXPECT_EQ(texts[1], "2-й. Прочитались нулевые значения. Читаю повторно");
  // 5..14 March: the all-zero record of the 7th is not stored.
  EXPECT_EQ(Rows("V123451d.dbf"), 9u);
}

TEST_F(AcqFixture, ReceiveErrorStopsTheRun) {
  Kinds({2, 5});
  options.depth = 3;
  acq.SetOptions(options);
  device.fail = [](int sector, int address) { return sector == 3 && address == 12 * 624 + 8 * 26; };
  acq.StartPoll();
  acq.DowArch();
  EXPECT_EQ(host.AbortCode, AbortCode(6));
  ASSERT_GE(dialogs.calls.size(), 2u);
  EXPECT_EQ(dialogs.calls[0].text,
            "Ошибка14: Ошибка приема данных. Сектор:3 Адрес:7696. Часовой архив. Дата13.03.2025 "
            "Час:18");
  EXPECT_EQ(dialogs.calls[0].countdown, 10);
  EXPECT_EQ(dialogs.calls[1].text,
            "Опрос прибора прерван. Попробуйте уменьшить глубину скачивания архивов");
  EXPECT_EQ(Rows("V123451h.dbf"), 32u);  // 12th whole and 10..17 h of the 13th
  EXPECT_EQ(Rows("V123452h.dbf"), 0u);
  EXPECT_FALSE(fs::exists(home / "Data" / "Dev" / "V2_12345.vc"));
}

TEST_F(AcqFixture, FiveMinuteQuestion) {
  Kinds({2});
  options.depth = 10;
  acq.SetOptions(options);
  device.msPerRequest = 20000;  // every flash request takes 20 s
  dialogs.Script({1, 2});       // go on once, then stop
  acq.StartPoll();
  acq.DowArch();
  EXPECT_EQ(host.AbortCode, AbortCode(2));
  ASSERT_EQ(dialogs.Count(DialogCall::Kind::Question), 2u);
  const DialogCall& q = dialogs.calls[0];
  EXPECT_EQ(q.caption, "Ошибка");
  EXPECT_EQ(q.countdown, 20);
  EXPECT_EQ(q.text.rfind("Ошибка 23:Превышено время опроса прибора 5 минуты.", 0), 0u);
  // Asked after the 16 settings reads (320 s) and again 16 requests later.
  EXPECT_EQ(device.flashRequests, 32);
}

TEST_F(AcqFixture, TotalVolumeOfTheChannelAndTheVcFile) {
  Kinds({});
  struct Case {
    std::vector<int> answers;  // channel index of each answer, -1 = no answer
    bool written;
    float total;
  } cases[] = {
      {{1, 2, 0}, true, 77.5f},     // third answer is channel 1
      {{1, 2, 3, 1}, true, 12.0f},  // four answers for others: stored total kept
      {{-1}, false, 12.0f},         // no answer: no ".vc"
  };
  for (const auto& c : cases) {
    SetUp();
    host.AbortCode = AbortCode::None;
    VolumeRecord stored;
    stored.VcTotal = {12.0f, 3.0f, 0, 0};
    ASSERT_TRUE(WriteVc(home / "Data" / "Dev" / "V2_12345.vc", stored).ok());
    size_t next = 0;
    int requests = 0;
    acq.RequestCurrentValues = [&](int limit, CurrentValuesRecord& rec, const CurrentValuesWait&) {
      EXPECT_EQ(limit, 60000);
      ++requests;
      int ch = next < c.answers.size() ? c.answers[next++] : 1;
      if (ch < 0) return false;
      rec.Bytes[0] = 0xC9;
      rec.Bytes[4] = static_cast<uint8_t>(ch << 4);
      PutF32(rec.Bytes.data() + 31, 77.5f);
      return true;
    };
    // Channel 1 only ('V').
    fields.LinkKind = LinkKind::RS232;
    ASSERT_TRUE(acq.Settings());
    fs::remove(home / "Data" / "Dev" / "V2_12345.vc");
    if (!c.written) WriteVc(home / "Data" / "Dev" / "V2_12345.vc", stored);
    acq.ReadAllData(TableFamily::GVRas, 1);
    EXPECT_EQ(requests, static_cast<int>(std::min<size_t>(c.answers.size(), 4)));
    VolumeRecord vc;
    ASSERT_TRUE(ReadVc(home / "Data" / "Dev" / "V2_12345.vc", vc).ok());
    EXPECT_FLOAT_EQ(vc.VcTotal[0], c.total);
    EXPECT_FLOAT_EQ(vc.VcTotal[1], 3.0f);  // not read in this run: kept
    if (c.written)
      EXPECT_EQ(vc.LatestDate, EncodeDate(2025, 3, 15));
    else
      EXPECT_EQ(vc.LatestDate, 0);
  }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A read through the RS-232 monitor that gives up (the monitor leaves
// AbortCode alone) stops the whole transfer.
TEST_F(AcqFixture, FailedMonitorReadStopsTheTransfer) {
  struct Case {
    LinkKind link;
    int abortCode;
  } cases[] = {{LinkKind::RS232L, 1}, {LinkKind::RS232, 6}};
  for (auto c : cases) {
    SetUp();
    host.AbortCode = AbortCode::None;
    dialogs.Clear();
    fields.LinkKind = c.link;
    Kinds({2, 5});
    options.depth = 3;
    acq.SetOptions(options);
    device.flashRequests = 0;
    device.fail = [](int sector, int) { return sector == 3; };
    acq.StartPoll();
    acq.DowArch();
    EXPECT_EQ(host.AbortCode, AbortCode(c.abortCode)) << c.link;
    EXPECT_EQ(device.flashRequests, 16 + 1) << c.link;  // nothing after the failed block
    EXPECT_EQ(dialogs.Saw("Ошибка14"), c.abortCode == 6) << c.link;
    device.fail = nullptr;
  }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST_F(AcqFixture, PercentageByCheckedBoxes) {
  Kinds({1, 2, 5});  // С1, Ч1, Ч2: 5 + 60 + 60 + 8 = 133
  options.depth = 2;
  acq.SetOptions(options);
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(host.AbortCode, AbortCode(0));
  EXPECT_EQ(view.progressHistory, (std::vector<int>{4, 49, 55, 100}));
}

TEST_F(AcqFixture, PercentageReachesTheEndWithTheMonthlyArchive) {
  Kinds({0, 1});  // М1, С1: 5 + 8 + 2 = 15
  options.depth = 2;
  acq.SetOptions(options);
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(host.AbortCode, AbortCode(0));
  EXPECT_EQ(view.progressHistory, (std::vector<int>{33, 87, 100}));
}

// A device without stored totals gets its first ".vc" only once every
// channel read has had its total: a run cut short after channel 1 must not
// leave channels 2 and 3 at a total of 0 the device never said.
TEST_F(AcqFixture, AFirstTotalsFileWaitsForEveryChannel) {
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut);
    SetUp();
    host.AbortCode = AbortCode::None;
    fields.LinkKind = LinkKind::RS232;
    const fs::path vcPath = home / "Data" / "Dev" / "V2_12345.vc";
    fs::remove(vcPath);
    int calls = 0;
    acq.RequestCurrentValues = [&](int, CurrentValuesRecord& rec, const CurrentValuesWait&) {
      ++calls;
      if (cut && calls == 2) {
        host.AbortCode = AbortCode::Stopped;  // the line goes while channel 2's total is asked
        return false;
      }
      rec.Bytes[0] = 0xC9;
      rec.Bytes[4] = static_cast<uint8_t>((calls - 1) << 4);  // channel 1, 2, 3 in turn
      PutF32(rec.Bytes.data() + 31, 10.0f * calls);
      return true;
    };
    Kinds({});
    options.depth = 1;
    acq.SetOptions(options);
    acq.StartPoll();
    acq.DowArch();
    if (cut) {
      EXPECT_FALSE(fs::exists(vcPath));
      continue;
    }
    VolumeRecord vc;
    ASSERT_TRUE(ReadVc(vcPath, vc).ok());
    EXPECT_FLOAT_EQ(vc.VcTotal[0], 10.0f);
    EXPECT_FLOAT_EQ(vc.VcTotal[1], 20.0f);
    EXPECT_FLOAT_EQ(vc.VcTotal[2], 30.0f);
  }
}

// The bar follows the work done, not the boxes ticked: it reaches 100 % with
// the last step of the last channel read, never before it.
TEST_F(AcqFixture, PercentageEndsWithTheLastStepRead) {
  const struct {
    const char* what;
    std::initializer_list<int> boxes;
    bool totalVolume;  // RS-232 with current values: channel 1's total is asked for
    std::vector<int> progress;
  } cases[] = {
      // М1 and the totals of the gas channels 1-3 (V, V, B): 5 + 2 + 3 * 2 = 13.
      {"the totals after the month table", {0}, true, {38, 54, 69, 85, 100}},
      // С1, С4: channel 4 keeps no archive and is not read: 5 + 8 = 13.
      {"a ticked channel without archives", {1, 10}, false, {38, 100}},
  };
  for (const auto& c : cases) {
    SetUp();
    host.AbortCode = AbortCode::None;
    view.progressHistory.clear();
    acq.RequestCurrentValues = nullptr;
    if (c.totalVolume) {
      fields.LinkKind = LinkKind::RS232;
      acq.RequestCurrentValues = [](int, CurrentValuesRecord& rec, const CurrentValuesWait&) {
        rec.Bytes[0] = 0xC9;
        rec.Bytes[4] = 0;  // channel 1
        PutF32(rec.Bytes.data() + 31, 77.5f);
        return true;
      };
    }
    Kinds(c.boxes);
    options.depth = 2;
    acq.SetOptions(options);
    acq.StartPoll();
    acq.DowArch();
    ASSERT_EQ(host.AbortCode, AbortCode(0)) << c.what;
    EXPECT_EQ(view.progressHistory, c.progress) << c.what;
  }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// No start of operation in the image: the hourly archive starts at
// T - depth at the contract hour, the monthly one is skipped.
TEST_F(AcqFixture, DeviceWithoutStartOfOperation) {
  ImageBuilder b = ImageBuilder::GasFlowmeter("0012345");
  b.ContractHour(10).Byte(1257, 0xFF);
  device.SetImage(b.Build());
  Kinds({0, 2});
  options.depth = 2;
  acq.SetOptions(options);
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(host.AbortCode, AbortCode(0));
  EXPECT_EQ(snapshot.StartText, "Нет");
  EXPECT_TRUE(view.HasLine(TransferList::EventLog, "Ошибка в дате прибора"));
  EXPECT_EQ(Rows("V123451m.dbf"), 0u);
  EXPECT_EQ(Rows("V123451h.dbf"), 2u * 24 + 4);  // 13 March 10 h up to 13 h of the 15th
}

// Stored data that disagree with the device stop the run with "Ошибка 18".
TEST_F(AcqFixture, DisagreeingStoredDataStopTheRun) {
  Kinds({2, 5});
  options.depth = 1;
  acq.SetOptions(options);
  acq.StartPoll();
  acq.DowArch();
  ASSERT_EQ(host.AbortCode, AbortCode(0));
  const size_t stored = Rows("V123451h.dbf");
  ASSERT_GT(stored, 0u);
  auto& s3 = device.Sector(3);
  for (size_t a = 0; a + 26 <= 0x8000; a += 26) PutF32(s3.data() + a, 50.0f);  // P much higher
  device.flashRequests = 0;
  fields.Connected = true;  // the download command opens the link again
  acq.StartPoll();
  acq.DowArch();
  EXPECT_EQ(host.AbortCode, AbortCode(6));
  EXPECT_TRUE(dialogs.Saw("Ошибка 18: Полученные данные из прибора не совпадают"));
  EXPECT_EQ(device.flashRequests, 16 + 1);  // channel 2 is not read any more
  EXPECT_EQ(Rows("V123451h.dbf"), stored);
}

}  // namespace
}  // namespace vorn
