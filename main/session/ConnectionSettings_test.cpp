/*
 * Tests ConnectionSettings against a SessionWorld, which supplies a home directory, recorded
 * dialogs, link fields and a settings record around one session. The tests cover three areas:
 * bindings that are checked and written only when they change, the missing-only box kept in its
 * options file (including a failed write), and a table of address cases. For each address case the
 * table checks the outcome, the link kind, the address, the record, the messages shown, and the
 * calls to the monitor.
 */
#include "main/session/ConnectionSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/serial/PortNames.h"
#include "main/shell/ExtraSettings.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(ConnectionSettingsTest, BindingsAreCheckedAndWrittenOnlyWhenChanged) {
  SessionWorld w;
  // The bindings are written before the object is built, so its constructor's read picks them up.
  ASSERT_TRUE(WritePortBindings(w.home.string(), {{2, "/dev/ttyUSB1"}}));
  ConnectionSettings settings(w.session);
  EXPECT_EQ(settings.StoredBindings(), (std::map<int, std::string>{{2, "/dev/ttyUSB1"}}));

  // A name that cannot be a port: told, and the file keeps its bindings.
  EXPECT_FALSE(settings.StoreBindings({{2, "/dev/ttyUSB1"}, {3, "ttyUSB0"}}));
  EXPECT_TRUE(w.dialogs.Saw("Неверное устройство порта COM3: ttyUSB0"));
  EXPECT_EQ(ReadPortBindings(w.home.string()), (std::map<int, std::string>{{2, "/dev/ttyUSB1"}}));

  // Unchanged bindings leave the file alone (it may be another user's).
  const fs::path file = w.home / "ports.ini";
  // Removing the file shows that nothing was written: if it reappeared, StoreBindings would have
  // written it.
  fs::remove(file);
  EXPECT_TRUE(settings.StoreBindings({{2, "/dev/ttyUSB1"}}));
  EXPECT_FALSE(fs::exists(file));

  // Both a network address and a device path count as valid bindings.
  const std::map<int, std::string> edited{{1, "tcp://127.0.0.1:4001"}, {5, "/dev/ttyACM0"}};
  EXPECT_TRUE(settings.StoreBindings(edited));
  EXPECT_EQ(ReadPortBindings(w.home.string()), edited);
  EXPECT_EQ(settings.StoredBindings(), edited);
}

TEST(ConnectionSettingsTest, MissingOnlyBoxIsStoredBesideTheRecord) {
  SessionWorld w;
  ConnectionSettings settings(w.session);
  EXPECT_FALSE(settings.MissingOnly());
  EXPECT_TRUE(settings.StoreMissingOnly(true));
  EXPECT_TRUE(settings.MissingOnly());
  // The session's download options read the same file, so they see the stored box.
  EXPECT_TRUE(w.session.OptionsFromSettings().missingOnly);
  EXPECT_TRUE(settings.StoreMissingOnly(false));
  // A new object reads the file, which shows the value was saved and not only held in memory.
  EXPECT_FALSE(ConnectionSettings(w.session).MissingOnly());

  // A folder in place of the file: told, and the box reads as stored.
  const std::string path = ExtraSettings::PathIn(w.home.string());
  fs::remove(path);
  // A directory at the file's path makes the save fail.
  fs::create_directory(path);
  EXPECT_FALSE(settings.StoreMissingOnly(true));
  EXPECT_TRUE(w.dialogs.Saw("Ошибка записи файла"));
}

TEST(ConnectionSettingsTest, AddressRule) {
  struct Case {
    LinkKind kind;
    std::string text;
    bool monitorTakes;
    AddressOutcome outcome;
    LinkKind kindAfter;
    int addressAfter;
    std::string told;
  };
  // Each case starts with address 3, so an expected 3 means the address was left alone. The table
  // treats RS485 and RS232L as monitor kinds and RS232 as not one.
  const std::vector<Case> cases = {
      {LinkKind::RS485, "7", true, AddressOutcome::Set, LinkKind::RS485, 7, ""},
      {LinkKind::RS485, " 0 ", true, AddressOutcome::Set, LinkKind::RS232L, 0, ""},
      {LinkKind::RS485, "x7", true, AddressOutcome::NotANumber, LinkKind::RS485, 3,
       "Ошибка24: Неправильный адрес прибора"},
      {LinkKind::RS485, "99999999999", true, AddressOutcome::NotANumber, LinkKind::RS485, 3,
       "Ошибка24: Неправильный адрес прибора"},
      {LinkKind::RS485, "9", false, AddressOutcome::Refused, LinkKind::RS485, 9, "Неверный адрес"},
      // Empty text: the monitor gets the address the link has.
      {LinkKind::RS485, "", true, AddressOutcome::Set, LinkKind::RS485, 3, ""},
      // Off RS-485 the address text does not count; a cable asks no monitor.
      {LinkKind::RS232, "5", false, AddressOutcome::Set, LinkKind::RS232, 3, ""},
      {LinkKind::RS232L, "5", false, AddressOutcome::Refused, LinkKind::RS232L, 3,
       "Неверный адрес"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SessionWorld w;
    w.fields.LinkKind = c.kind;
    w.fields.DeviceAddress = 3;
    std::vector<std::pair<LinkKind, int>> asked;
    ConnectionSettings settings(w.session);
    const AddressOutcome out = settings.SetAddress(c.text, [&](LinkKind k, int a) {
      asked.emplace_back(k, a);
      return c.monitorTakes;
    });
    EXPECT_EQ(out, c.outcome);
    EXPECT_EQ(w.fields.LinkKind, c.kindAfter);
    EXPECT_EQ(w.fields.DeviceAddress, c.addressAfter);
    // The record's address is checked only when a number was actually stored.
    if (c.outcome == AddressOutcome::Set && c.text != "" && c.kind == LinkKind::RS485) {
      EXPECT_EQ(w.ini.RS485Address(), c.addressAfter);
    }
    if (c.told.empty()) {
      EXPECT_TRUE(w.dialogs.calls.empty());
    } else {
      EXPECT_TRUE(w.dialogs.Saw(c.told));
    }
    // Apart from a rejected number, a monitor kind asks the monitor exactly once, with the final
    // kind and address; other kinds never ask it.
    if (IsMonitorKind(c.kindAfter) && c.outcome != AddressOutcome::NotANumber) {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], std::make_pair(c.kindAfter, c.addressAfter));
    } else {
      EXPECT_TRUE(asked.empty());
    }
  }
}

}  // namespace
}  // namespace vorn
