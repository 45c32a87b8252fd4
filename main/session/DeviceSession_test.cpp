// The workflows against a simulated device on an in-process line: the whole
// download, connecting, the clock write, choosing and deleting a device,
// and the settings record's port and download options.
#include "main/session/DeviceSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"
#include "main/session/ProgramStart.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/SessionWorld.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

sim::Scenario Gas() { return SessionGas(); }
using World = SessionWorld;

TEST(DeviceSession, PortSettingsFollowTheRecordUnlessOverridden) {
  struct Case {
    uint8_t linkType;
    int com;
    int timeout;
    const char* port;  // override; "" none
    std::optional<int> ticks;
    LinkKind wantType;
    int wantCom, wantTimeout;
  } cases[] = {
      {1, 5, 50, "", {}, LinkKind::RS232, 5, 50},
      {2, 3, 1000, "", {}, LinkKind::RS232M, 3, 1000},
      {3, 1, 1, "", {}, LinkKind::RS485, 1, 1},
      // Values the record can hold but the link cannot use.
      {0, 0, 0, "", {}, LinkKind::RS232, 1, 20},
      {7, -4, 1001, "", {}, LinkKind::RS232, 1, 20},
      // A command line's port and timeout win.
      {1, 5, 50, "/dev/ttyUSB0", 300, LinkKind::RS232, 5, 300},
  };
  for (const Case& c : cases) {
    World w;
    w.ini.SetLinkType(c.linkType);
    w.ini.SetComPortNo(c.com);
    w.ini.SetResponseTimeout(c.timeout);
    w.session.SetPortOverride(c.port, c.ticks);
    const DirectPortSettings s = w.session.PortSettings();
    EXPECT_EQ(s.Type, c.wantType) << int(c.linkType);
    EXPECT_EQ(s.ComPortNo, c.wantCom) << c.com;
    EXPECT_EQ(s.ResponseTimeout, c.wantTimeout) << c.timeout;
    EXPECT_EQ(s.PortName, c.port);
    EXPECT_EQ(s.ProgramDir, w.home.string());
    // The transport the caller installed survives.
    EXPECT_TRUE(s.OpenTransport);
  }
}

TEST(DeviceSession, DownloadOptionsFollowTheRecord) {
  World w;
  for (auto [days, want] : {std::pair{0, 59}, {1, 1}, {60, 60}, {61, 59}, {-5, 59}}) {
    w.ini.SetDownloadDays(days);
    EXPECT_EQ(w.session.OptionsFromSettings().depth, want) << days;
  }
  w.ini.SetDownloadKindChecked(2, DownloadKind::Hourly, true);
  w.ini.SetDownloadKindChecked(3, DownloadKind::Monthly, false);
  w.ini.SetLinkType(TIniRecord::kLinkModem);
  w.ini.SetReadParamArchive(true);
  const DownloadOptions o = w.session.OptionsFromSettings();
  EXPECT_TRUE(o.Hourly(2));
  EXPECT_FALSE(o.Monthly(3));
  EXPECT_TRUE(o.Daily(3));
  EXPECT_TRUE(o.modem);
  EXPECT_TRUE(o.readParamArchive);
  EXPECT_EQ(o.dataDir, fs::path(w.ini.DataDir()));
  // Records read again replace the stored ones whatever the record says.
  w.ini.SetUpdateExisting(false);
  EXPECT_TRUE(w.session.OptionsFromSettings().updateExisting);
}

TEST(DeviceSession, DownloadStoresTheArchivesAndRegistersTheDevice) {
  World w;
  ASSERT_TRUE(w.start.ok());
  int opened = 0, read = 0;
  DownloadSteps steps;
  steps.linkOpened = [&](bool ok) {
    EXPECT_TRUE(ok);
    ++opened;
    return true;
  };
  steps.archivesRead = [&] {
    // Registration comes after this step.
    EXPECT_TRUE(w.Rows().empty());
    ++read;
  };
  const DownloadOutcome out = w.session.Download(w.Options(), w.request, steps);
  EXPECT_EQ(out.abort, AbortCode::None);
  EXPECT_TRUE(out.linkOpened);
  EXPECT_TRUE(out.started);
  EXPECT_EQ(out.serial, "12345");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(read, 1);
  EXPECT_FALSE(w.session.Acquisition().RowsWritten().empty());
  for (const auto& [table, rows] : w.session.Acquisition().RowsWritten()) {
    EXPECT_TRUE(fs::exists(w.Tables() / table)) << table;
    EXPECT_GT(rows, 0) << table;
  }
  const auto rows = w.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].serial, "12345");
  EXPECT_TRUE(w.current.selected);
  EXPECT_EQ(w.current.serial, "12345");
  EXPECT_EQ(w.ini.LastSerial(), "12345");
  // The device's start of operation bounds the dates the windows offer.
  const sim::SimDate start = Gas().Start();
  EXPECT_EQ(w.current.EarliestDate, EncodeDate(start.year, start.month, start.day));
  EXPECT_TRUE(fs::exists(UsdPath(w.ini.DevDir(), "12345")));
}

// A registry that cannot be read does not make the download look whole.
TEST(DeviceSession, ADownloadTellsWhenItCouldNotRegisterTheDevice) {
  for (const uintmax_t size : {uintmax_t{0}, uintmax_t{10}}) {
    World w;
    fs::resize_file(fs::path(w.ini.DevDir()) / "Vorn2dev.dbf", size);
    const DownloadOutcome out = w.session.Download(w.Options(1), w.request);
    EXPECT_EQ(out.serial, "12345") << size;
    EXPECT_EQ(out.abort, AbortCode::None) << size;
    EXPECT_NE(out.registration, RegistryStatus::Ok) << size;
    EXPECT_TRUE(fs::exists(w.Tables())) << "the archives are stored all the same";
  }
  World fine;
  EXPECT_EQ(fine.session.Download(fine.Options(1), fine.request).registration, RegistryStatus::Ok);
}

// A table damaged outside the program is set aside, and the next download
// fills a new one with the same rows.
TEST(DeviceSession, ADownloadRefillsATableDamagedOutsideTheProgram) {
  World w;
  ASSERT_EQ(w.session.Download(w.Options(2), w.request).serial, "12345");
  const fs::path table = w.Tables() / ArchiveTableName("12345", 1, ArchivePeriod::Daily);
  auto rows = [&] {
    DbfTable t;
    std::vector<DbfRecord> out;
    EXPECT_TRUE(t.Open(table.string(), DbfOpenMode::ReadOnly).ok());
    EXPECT_TRUE(t.Select(DbfQuery(), out).ok());
    std::vector<std::string> texts;
    for (const DbfRecord& r : out) texts.push_back(r.Raw());
    return texts;
  };
  const auto before = rows();
  ASSERT_FALSE(before.empty());
  fs::resize_file(table, 0);
  w.dialogs.Clear();
  const DownloadOutcome out = w.session.Download(w.Options(2), w.request);
  EXPECT_EQ(out.abort, AbortCode::None);
  EXPECT_TRUE(w.dialogs.Saw("повреждена и сохранена как"));
  EXPECT_EQ(rows(), before);
  int aside = 0;
  for (const auto& e : fs::directory_iterator(w.Tables())) {
    aside += e.path().filename().string().find(".damaged-") != std::string::npos;
  }
  EXPECT_EQ(aside, 1);
}

TEST(DeviceSession, ADownloadThatReadsNothingRegistersNothing) {
  struct Case {
    const char* what;
    bool unplugged;
    bool goOn;  // the caller's answer once the link is open
  } cases[] = {{"the caller stops", false, false}, {"the device is silent", true, true}};
  for (const Case& c : cases) {
    World w;
    w.line.Unplugged = c.unplugged;
    w.dialogs.defaultAnswer = 2;  // "Нет" to every retry question
    DownloadSteps steps;
    steps.linkOpened = [&](bool) { return c.goOn; };
    const DownloadOutcome out = w.session.Download(w.Options(), w.request, steps);
    EXPECT_EQ(out.started, c.goOn) << c.what;
    EXPECT_TRUE(out.serial.empty()) << c.what;
    EXPECT_TRUE(w.Rows().empty()) << c.what;
    EXPECT_FALSE(fs::exists(w.Tables())) << c.what;
    EXPECT_TRUE(w.ini.LastSerial().empty()) << c.what;
    if (c.unplugged) {
      EXPECT_NE(out.abort, AbortCode::None);
    }
  }
}

// A line lost while the parameter changes are read leaves the row of the
// previous whole download as it was: the start of operation is not blanked.
TEST(DeviceSession, ALineLostInTheParameterArchiveKeepsTheRegisteredStart) {
  World w;
  DownloadOptions o = w.Options(2);
  o.readParamArchive = true;
  ASSERT_EQ(w.session.Download(o, w.request).abort, AbortCode::None);
  ASSERT_EQ(w.Rows().size(), 1u);
  const RegistryRow before = w.Rows()[0];
  ASSERT_FALSE(before.start.empty());

  // The next run of the program (nothing of the first one in memory) loses
  // the line when the parameter changes are read.
  LinkFields fields;
  CurrentDevice current;
  DeviceSession again(w.host, w.ini, fields, current, w.home.string());
  DirectPortSettings port;
  port.OpenTransport = [&w](std::string*) { return w.line.Open(); };
  again.Link().SetPortSettings(port);
  w.dialogs.defaultAnswer = 2;  // "Нет" to every retry question
  w.view.onText = [&](TransferLabel, const std::string& text) {
    if (text == "Считывание архива параметров") w.line.Unplugged = true;
  };
  const DownloadOutcome out = again.Download(o, w.request);
  ASSERT_TRUE(w.line.Unplugged) << "the parameter archive was not reached";
  EXPECT_NE(out.abort, AbortCode::None);
  const auto rows = w.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].start, before.start);
  EXPECT_EQ(rows[0].us, before.us);
  EXPECT_EQ(rows[0].po, before.po);
}

TEST(DeviceSession, ConnectReadsTheSettingsAndRegistersWithoutArchives) {
  World w;
  EXPECT_TRUE(w.session.Connect(w.request));
  EXPECT_EQ(w.session.Snapshot().Serial, "12345");
  EXPECT_EQ(w.Rows().size(), 1u);
  EXPECT_TRUE(w.current.selected);
  EXPECT_TRUE(w.session.Acquisition().RowsWritten().empty());
  // The settings read prepares the tables; no row goes in.
  DbfTable daily;
  ASSERT_TRUE(
      daily.Open((w.Tables() / ArchiveTableName("12345", 1, ArchivePeriod::Daily)).string()).ok());
  EXPECT_EQ(daily.RecordCount(), 0u);
}

TEST(DeviceSession, ClockWriteSetsTheDeviceToTheComputersTime) {
  World w;
  EXPECT_TRUE(w.session.WriteClock());
  const sim::SimDateTime now = w.line.Device().Now(w.clock.MonotonicMs());
  int y, m, d;
  DecodeDate(w.clock.Now(), y, m, d);
  EXPECT_EQ(now.date.year, y);
  EXPECT_EQ(now.date.month, m);
  EXPECT_EQ(now.date.day, d);
  EXPECT_TRUE(w.dialogs.Saw("Процедура записи даты в прибор завершена"));

  World silent;
  silent.line.Unplugged = true;
  silent.dialogs.defaultAnswer = 2;
  EXPECT_FALSE(silent.session.WriteClock());
  EXPECT_TRUE(silent.dialogs.Saw("Ошибка записи времени в прибор"));
}

// The windows are told before the first byte and after the last; while a
// workflow runs, every other one returns at once without touching the line.
TEST(DeviceSession, OneWorkflowOnTheLineAtATime) {
  struct Case {
    const char* name;
    std::function<bool(World&)> run;  // true when it did its work
  };
  const Case cases[] = {
      {"download", [](World& w) { return !w.session.Download(w.Options(1), w.request).refused; }},
      {"connect", [](World& w) { return w.session.Connect(w.request); }},
      {"clock", [](World& w) { return w.session.WriteClock(); }},
      {"open", [](World& w) { return w.session.OpenLink(); }},
  };
  for (const Case& outer : cases) {
    SCOPED_TRACE(outer.name);
    World w;
    std::vector<std::string> seen;
    w.session.SetWorkflowView([&](bool running) {
      seen.push_back(std::string(running ? "up " : "down ") +
                     std::to_string(w.line.HostBytes().size()));
      if (!running) return;
      EXPECT_TRUE(w.session.Busy());
      for (const Case& inner : cases) {
        EXPECT_FALSE(inner.run(w)) << inner.name << " inside " << outer.name;
      }
      w.session.LinkTest1();
      w.session.HangUp();
      EXPECT_EQ(w.session.ProgramModem(1), false);
      EXPECT_TRUE(w.line.HostBytes().empty()) << "a refused workflow wrote to the line";
    });
    EXPECT_TRUE(outer.run(w));
    EXPECT_FALSE(w.session.Busy());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "up 0");
    // Free again: the next workflow runs.
    w.session.SetWorkflowView(nullptr);
    EXPECT_TRUE(w.session.WriteClock());
  }
}

TEST(DeviceSession, ChoosingARegisteredDeviceLoadsItsSavedSettings) {
  World w;
  ASSERT_EQ(w.session.Download(w.Options(1), w.request).serial, "12345");
  // Another run of the program, no device connected.
  TIniRecord ini = w.ini;
  ini.SetLastSerial("");
  LinkFields fields;
  CurrentDevice current;
  DeviceSession later(w.host, ini, fields, current, w.home.string());
  const auto rows = w.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(later.SelectDevice(rows[0]), DeviceChoice::Loaded);
  EXPECT_TRUE(current.selected);
  EXPECT_EQ(current.serial, "12345");
  EXPECT_EQ(ini.LastSerial(), "12345");
  EXPECT_EQ(CanonicalSerial(later.Snapshot().Settings().SerialNumber()), "12345");
}

TEST(DeviceSession, DeletingArchivesAsksFirstAndRemovesTheDevicesFiles) {
  World w;
  ASSERT_EQ(w.session.Download(w.Options(1), w.request).serial, "12345");
  ASSERT_TRUE(fs::exists(w.Tables()));

  w.dialogs.Script({2});
  EXPECT_EQ(w.session.DeleteArchives(), ArchiveDeletion::Declined);
  EXPECT_TRUE(fs::exists(w.Tables()));

  // A file that is not a table keeps the directory.
  std::ofstream(w.Tables() / "notes.txt") << "kept";
  w.dialogs.Script({1});
  EXPECT_EQ(w.session.DeleteArchives(), ArchiveDeletion::Deleted);
  EXPECT_TRUE(w.dialogs.Saw("Данные успешно удалены"));
  EXPECT_TRUE(fs::exists(w.Tables() / "notes.txt"));
  for (const auto& e : fs::directory_iterator(w.Tables())) {
    EXPECT_NE(e.path().extension(), ".dbf") << e.path();
  }
  EXPECT_FALSE(fs::exists(UsdPath(w.ini.DevDir(), "12345")));
  EXPECT_FALSE(fs::exists(VcPath(w.ini.DevDir(), "12345")));
  // The registry row stays: only the archives go.
  EXPECT_EQ(w.Rows().size(), 1u);

  // A remembered serial that cannot name a directory deletes nothing.
  w.ini.SetLastSerial("../x");
  w.dialogs.Script({1});
  EXPECT_EQ(w.session.DeleteArchives(), ArchiveDeletion::Failed);
  EXPECT_TRUE(w.dialogs.Saw("Данные не удалось удалить"));
}

}  // namespace
}  // namespace vorn
