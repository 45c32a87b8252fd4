/*
 * Runs StoreRegistryTelefon against a registry built from the templates in a fresh temporary
 * directory, with two rows, "0012345" and "777", both holding "old". The cases run in order and
 * every check reads both rows, so each case's expected values carry over the writes made by the
 * cases before it.
 */
#include "main/archive/RegistryTelefon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct TelefonFixture : ::testing::Test {
  FakeClock clock;
  NullEventPump pump;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  Host host{clock, pump, dialogs, view};
  fs::path home =
      fs::temp_directory_path() / ("vorn_telefon_" + std::to_string(std::random_device{}()));
  fs::path dev = home / "Data" / "Dev";
  DeviceRegistry registry{host, dev};

  void SetUp() override {
    fs::create_directories(dev);
    ASSERT_TRUE(EnsureTemplates(home, dev).ok());
    for (const char* s : {"0012345", "777"}) {
      DbfTable t;
      ASSERT_TRUE(t.Open(registry.Path().string()).ok());
      DbfRecord r = t.NewRecord();
      ASSERT_TRUE(r.SetText("SERIAL", s).ok());
      ASSERT_TRUE(r.SetText("TELEFON", "old").ok());
      ASSERT_TRUE(t.Append(r).ok());
    }
  }
  void TearDown() override { fs::remove_all(home); }
};

TEST_F(TelefonFixture, StoresIntoTheRowOfTheSerial) {
  struct Case {
    std::string serial, value;
    RegistryStatus status;
    std::string stored12345, stored777;
  };
  // The column width is read from the table, so the long value is five characters over it and is
  // expected back cut to exactly the width.
  const int width = [&] {
    DbfTable t;
    t.Open(registry.Path().string(), DbfOpenMode::ReadOnly);
    return t.Fields()[static_cast<size_t>(t.FieldIndex("TELEFON"))].width;
  }();
  const std::string longValue(static_cast<size_t>(width) + 5, '9');
  // "12345" finds "0012345" because serials are compared by number, "12a" matches no row, and a
  // double quote is stored as a space.
  const Case cases[] = {
      {"12345", "8-800-555", RegistryStatus::Ok, "8-800-555", "old"},  // compared by number
      {"777", "12", RegistryStatus::Ok, "8-800-555", "12"},
      {"777", "a\"b", RegistryStatus::Ok, "8-800-555", "a b"},
      {"777", longValue, RegistryStatus::Ok, "8-800-555", longValue.substr(0, width)},
      {"999", "1", RegistryStatus::NotRegistered, "8-800-555", longValue.substr(0, width)},
      {"12a", "1", RegistryStatus::NotRegistered, "8-800-555", longValue.substr(0, width)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoreRegistryTelefon(registry, c.serial, c.value), c.status) << c.serial;
    EXPECT_EQ(registry.FindBySerial("12345")->telefon, c.stored12345) << c.serial;
    EXPECT_EQ(registry.FindBySerial("777")->telefon, c.stored777) << c.serial;
  }
  // Writing never appends rows, so the two rows from SetUp are still the only ones.
  EXPECT_EQ(registry.List().size(), 2u);
}

TEST_F(TelefonFixture, NoRegistry) {
  DeviceRegistry none{host, home / "elsewhere"};
  EXPECT_EQ(StoreRegistryTelefon(none, "777", "1"), RegistryStatus::NoRegistry);
}

}  // namespace
}  // namespace vorn
