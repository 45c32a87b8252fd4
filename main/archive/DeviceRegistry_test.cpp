/*
 * Tests DeviceRegistry against a fresh temporary home whose templates are laid down in SetUp. Each
 * test builds a snapshot the way a completed settings read leaves it, registers it, and checks the
 * stored rows, the confirmation dialogs and the current device. Dialog answers are scripted in
 * advance, and the recorded calls are inspected afterwards.
 */
#include "main/archive/DeviceRegistry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/device/DeviceIdentity.h"
#include "testing/FakeClock.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct RegistryFixture : ::testing::Test {
  fs::path home;
  FakeClock clock{EncodeDate(2025, 3, 15) + 0.5};
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  CurrentDevice current;
  DeviceSnapshot snapshot;
  // The random suffix gives each fixture its own folder. It is declared before `registry`, so it
  // is initialized first; members initialize in declaration order, and `registry` takes its path
  // from it.
  fs::path home0 =
      fs::temp_directory_path() / ("vorn_registry_" + std::to_string(std::random_device{}()));
  DeviceRegistry registry{host, home0 / "Data" / "Dev"};

  void SetUp() override {
    home = home0;
    fs::create_directories(home / "Data" / "Dev");
    // Makes the registry file that the tests expect to exist. NothingWithoutRegistryOrSerial
    // deletes it to reach NoRegistry.
    ASSERT_TRUE(EnsureTemplates(home, home / "Data" / "Dev").ok());
  }
  void TearDown() override { fs::remove_all(home); }

  // The snapshot as a completed settings read leaves it.
  void Read(const std::string& serial, const std::string& name = "Ворн-2",
            const std::string& object = "Котельная 1") {
    // FromImage sets nothing the device reports about itself, so the serial, identity texts and
    // start text are filled in by hand below.
    ImageBuilder b = ImageBuilder::GasOrifice(serial);
    b.DeviceName(name).Object(object).Owner("Горгаз").ProgramVersion("MPrgV5.1");
    b.ProgrammedAt(13, 5, 3, 2008).StartOfOperation(0, 1, 2, 2020).ContractHour(10);
    auto img = b.Build();
    snapshot = DeviceSnapshot::FromImage(img);
    snapshot.Serial = serial;
    snapshot.Identity.name = name;
    snapshot.Identity.object = object;
    snapshot.Identity.owner = "Горгаз";
    snapshot.StartText = "10:00  01-02-2020";
  }
  // Both added rows carry ID 99, yet the first test's device gets ID "3". The new ID is therefore
  // not derived from the largest stored ID.
  void AddRow(const std::string& serial) {
    DbfTable t;
    ASSERT_TRUE(t.Open(registry.Path().string()).ok());
    DbfRecord r = t.NewRecord();
    ASSERT_TRUE(r.SetNumber("ID", 99).ok());
    ASSERT_TRUE(r.SetText("SERIAL", serial).ok());
    ASSERT_TRUE(r.SetText("IDENT", "старый").ok());
    ASSERT_TRUE(r.SetText("OWNER", "прежний").ok());
    ASSERT_TRUE(t.Append(r).ok());
  }
};

// A double quote in the name is stored as a blank. Answering the one confirmation with 1 accepts
// it, which stores the telephone and unchecks `usePhone`. The question counts down from 10.
TEST_F(RegistryFixture, FirstConnectionInsertsAndRemembersPhone) {
  AddRow("777");
  AddRow("888");
  Read("1234", "Ворн\"2");
  RegisterRequest req{true, false, "8-495-1234567", ""};
  dialogs.Script({1});
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::Ok);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "Запомнить телефонный номер 8-495-1234567 за прибором 1234?");
  EXPECT_EQ(dialogs.calls[0].caption, "Подтверждение");
  EXPECT_EQ(dialogs.calls[0].countdown, 10);
  EXPECT_FALSE(req.usePhone);

  auto row = registry.FindBySerial("1234");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->id, "3");
  EXPECT_EQ(row->ident, "Ворн 2");  // double quote stored as a space
  EXPECT_EQ(row->us, "Котельная 1");
  EXPECT_EQ(row->owner, "Горгаз");
  EXPECT_EQ(row->start, "10:00  01-02-2020");
  EXPECT_EQ(row->po, "MPrgV5.1");
  EXPECT_EQ(row->data, " 05-03-2008");
  EXPECT_EQ(row->telefon, "8-495-1234567");
  EXPECT_TRUE(current.selected);
  EXPECT_EQ(current.serial, "1234");
  EXPECT_EQ(current.phoneOrAddress, "8-495-1234567");
}

// A default request asks nothing, so the first registration leaves no dialog. The second
// registration over RS-485 refreshes the object, the start and the remembered address, but not the
// device name.
TEST_F(RegistryFixture, SecondConnectionOverRs485UpdatesAndRemembersAddress) {
  Read("1234");
  RegisterRequest first;
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, first, current), RegistryStatus::Ok);
  EXPECT_TRUE(dialogs.calls.empty());

  Read("1234", "Другое", "Цех 5");
  snapshot.StartText = "11:00  02-02-2020";
  fields.LinkKind = LinkKind::RS485;
  RegisterRequest req{false, true, "", "17"};
  dialogs.Script({1});
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::Ok);
  EXPECT_EQ(dialogs.Last().text, "Запомнить адрес 17 за прибором 1234?");
  EXPECT_FALSE(req.useAddress);
  auto rows = registry.List();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].us, "Цех 5");
  EXPECT_EQ(rows[0].start, "11:00  02-02-2020");
  EXPECT_EQ(rows[0].telefon, "17");
  EXPECT_EQ(rows[0].ident, "Ворн-2");  // the name is not refreshed
}

// Answer 2 declines: the box stays checked and the telephone is left empty. In a polling run an
// existing row takes the number without a question.
TEST_F(RegistryFixture, DeclinedOrBatchRemembering) {
  Read("555");
  RegisterRequest no{true, false, "123", ""};
  dialogs.Script({2});
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, no, current), RegistryStatus::Ok);
  EXPECT_TRUE(no.usePhone);
  EXPECT_EQ(registry.FindBySerial("555")->telefon, "");

  fields.BatchPolling = true;  // an existing row during a polling run: no question
  dialogs.Clear();
  RegisterRequest batch{true, false, "456", ""};
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, batch, current), RegistryStatus::Ok);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(registry.FindBySerial("555")->telefon, "456");
}

// "0012345" and "12345" are one device, so registering refreshes the padded row instead of adding
// one. "123450" is a different number, and non-digit or empty queries find nothing.
TEST_F(RegistryFixture, SerialsCompareAsNumbers) {
  AddRow("0012345");
  Read("12345");
  RegisterRequest req;
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::Ok);
  EXPECT_EQ(registry.List().size(), 1u);  // the padded row was refreshed
  struct Case {
    const char* query;
    bool found;
  } cases[] = {
      {"12345", true}, {"0012345", true}, {"123450", false}, {"12a45", false}, {"", false}};
  for (auto c : cases) EXPECT_EQ(registry.FindBySerial(c.query).has_value(), c.found) << c.query;
}

// An empty serial registers nothing. A missing registry file gives NoRegistry and leaves no device
// selected.
TEST_F(RegistryFixture, NothingWithoutRegistryOrSerial) {
  RegisterRequest req;
  snapshot.Serial.clear();
  EXPECT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::NotRegistered);
  EXPECT_TRUE(registry.List().empty());
  fs::remove(registry.Path());
  Read("1234");
  EXPECT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::NoRegistry);
  EXPECT_FALSE(current.selected);
}

TEST_F(RegistryFixture, ProgrammingStampText) {
  struct Case {
    const char* stamp;
    const char* data;
  } cases[] = {{"13:00  05-03-2008", " 05-03-2008"}, {"Нет", ""}, {"", ""}};
  for (auto c : cases) EXPECT_EQ(DeviceRegistry::ProgrammedAtText(c.stamp), c.data);
}

// Without "V2_4321.usd" the choice is NoSettings and the user is told. Once the image and the
// ".vc" file are written, the kind comes from the image and LatestDate from the ".vc" file.
// EarliestDate is the start of operation: 9 Jan 2021 plus 7/24 day for 07:00.
TEST_F(RegistryFixture, SelectLoadsSavedImageAndTotals) {
  Read("4321");
  RegisterRequest req;
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::Ok);
  auto row = *registry.FindBySerial("4321");

  // Without the saved image the device cannot be viewed offline.
  EXPECT_EQ(registry.SelectDevice(row, snapshot, current), DeviceChoice::NoSettings);
  EXPECT_TRUE(dialogs.Saw("Информация о настройке прибора з/н 4321 отсутствует"));

  ImageBuilder b = ImageBuilder::Heat("4321");
  b.StartOfOperation(7, 9, 1, 2021);
  auto img = b.Build();
  SettingsImage usd;
  std::copy(img.begin(), img.end(), usd.begin());
  fs::path dev = home / "Data" / "Dev";
  ASSERT_TRUE(WriteUsd(dev / "V2_4321.usd", usd).ok());
  VolumeRecord vc;
  vc.VcTotal = {1.5f, 2.5f, 0, 0};
  vc.LatestDate = EncodeDate(2025, 2, 10);
  ASSERT_TRUE(WriteVc(dev / "V2_4321.vc", vc).ok());
  dialogs.Clear();
  EXPECT_EQ(registry.SelectDevice(row, snapshot, current), DeviceChoice::Loaded);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(snapshot.Kind(), DeviceKind::Heat);
  EXPECT_EQ(current.LatestDate, EncodeDate(2025, 2, 10));
  EXPECT_DOUBLE_EQ(current.EarliestDate, EncodeDate(2021, 1, 9) + 7.0 / 24);
  EXPECT_FLOAT_EQ(snapshot.VcTotalValue(2), 2.5f);
}

// A chosen device keeps what a read of it said (clock, start); a device
// other than the one read starts with nothing the other device said.
TEST_F(RegistryFixture, SelectKeepsTheReadOnlyForTheDeviceRead) {
  const struct {
    const char* chosen;
    TDateTime clock;
    const char* serial;
    const char* start;
  } cases[] = {
      {"1", EncodeDate(2025, 3, 14), "1", "10:00  01-02-2020"},
      {"2", 0, "", ""},
  };
  // Each case registers "2" and then "1", so "1" is the device read last. On the second pass
  // RegisterDevice refreshes the rows that already exist.
  for (const auto& c : cases) {
    for (const char* serial : {"2", "1"}) {
      Read(serial);
      RegisterRequest req;
      ASSERT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::Ok);
      ASSERT_TRUE(WriteUsd(UsdPath(home / "Data" / "Dev", serial), snapshot.Image()).ok());
    }
    snapshot.ClockDate = EncodeDate(2025, 3, 14);  // device "1" was read last
    ASSERT_EQ(registry.SelectDevice(*registry.FindBySerial(c.chosen), snapshot, current),
              DeviceChoice::Loaded);
    EXPECT_EQ(snapshot.ClockDate, c.clock) << c.chosen;
    EXPECT_EQ(snapshot.Serial, c.serial) << c.chosen;
    EXPECT_EQ(snapshot.StartText, c.start) << c.chosen;
    // Whichever device is chosen, the settings object comes from that device's own ".usd" file.
    EXPECT_EQ(DeviceIdentity::CanonicalSerial(snapshot.Settings().SerialNumber()), c.chosen);
  }
}

// With no snapshot the system time shows as "------". With one, it shows the snapshot's clock date
// as dd.mm.yyyy.
TEST_F(RegistryFixture, DeleteAndStatusText) {
  Read("1");
  RegisterRequest req;
  ASSERT_EQ(registry.RegisterDevice(snapshot, fields, req, current), RegistryStatus::Ok);
  EXPECT_EQ(DeviceRegistry::StatusText(current, nullptr),
            "Ворн-2  З/н:1  Владелец:Горгаз  Объект:Котельная 1  Сист.время: ------  Начало "
            "раб.:10:00  01-02-2020");
  snapshot.ClockDate = EncodeDate(2025, 3, 15);
  EXPECT_NE(DeviceRegistry::StatusText(current, &snapshot).find("  Сист.время:15.03.2025  "),
            std::string::npos);
  auto row = registry.FindBySerial("1");
  ASSERT_TRUE(row);
  EXPECT_TRUE(registry.Delete(*row));
  EXPECT_FALSE(registry.FindBySerial("1"));
}

}  // namespace
}  // namespace vorn
