// Start-up of a program directory: first start, and a directory copied from
// another one, whose settings record still names the folder it came from.
#include "main/session/ProgramStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "main/archive/DeviceRegistry.h"
#include "main/session/DeviceSession.h"
#include "main/shell/ProgramDir.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// A start in a missing folder creates a record of exactly `kSize` bytes, the directory defaults
// under that folder, the registry file and the folder layout, and reports no message.
TEST(ProgramStart, FirstStartCreatesTheRecordTemplatesAndRegistry) {
  TempDir tmp;
  const std::string home = (tmp.path / "Vorn2a").string();
  TIniRecord ini;
  const ProgramStart start = StartProgram(home, ini);
  EXPECT_TRUE(start.ok());
  EXPECT_TRUE(start.messages.empty());
  EXPECT_EQ(fs::file_size(ProgramDir::IniPath(home)), TIniRecord::kSize);
  EXPECT_EQ(ini.DataDir(), home + "/Data/");
  EXPECT_EQ(ini.ProgDir(), home + "/");
  EXPECT_TRUE(fs::exists(fs::path(ini.DevDir()) / "Vorn2dev.dbf"));
  EXPECT_TRUE(fs::is_directory(fs::path(home) / "sourse"));
}

// A record saved under /old/prog/ is started in a new folder. Entries under the recorded program
// directory move under the new one, and the others are kept. "/old/program2/" starts with the same
// letters but is not under "/old/prog/", so it stays.
TEST(ProgramStart, ACopiedRecordTakesItsDirectoriesUnderTheDirectoryInUse) {
  struct Case {
    const char* what;
    std::string recordedProg, data, dev, report;
    std::string wantData, wantDev, wantReport;  // "@" stands for the new directory
  } cases[] = {
      {"all under the old one", "/old/prog/", "/old/prog/Data/", "/old/prog/Data/Dev/",
       "/old/prog/Report/", "@/Data/", "@/Data/Dev/", "@/Report/"},
      {"tables on a share", "/old/prog/", "/mnt/share/Data/", "/mnt/share/Data/Dev/",
       "/old/prog/Report/", "/mnt/share/Data/", "/mnt/share/Data/Dev/", "@/Report/"},
      {"a sibling with the same start", "/old/prog/", "/old/program2/Data/", "/old/prog/Data/Dev/",
       "/old/prog/Out/", "/old/program2/Data/", "@/Data/Dev/", "@/Out/"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string home = (tmp.path / "copy").string();
    TIniRecord old;
    old.SetOtherDefaults();
    ASSERT_TRUE(old.SetProgDir(c.recordedProg));
    ASSERT_TRUE(old.SetDataDir(c.data));
    ASSERT_TRUE(old.SetDevDir(c.dev));
    ASSERT_TRUE(old.SetReportDir(c.report));
    fs::create_directories(home);
    ASSERT_TRUE(old.Save(ProgramDir::IniPath(home)).ok());

    // Turns a case's "@" prefix into the new folder, e.g. "@/Data/" becomes home + "/Data/".
    auto at = [&](const std::string& s) { return s[0] == '@' ? home + s.substr(1) : s; };
    TIniRecord ini;
    // Only the directories matter here, so the start's result is not checked.
    StartProgram(home, ini);
    EXPECT_EQ(ini.ProgDir(), home + "/") << c.what;
    EXPECT_EQ(ini.DataDir(), at(c.wantData)) << c.what;
    EXPECT_EQ(ini.DevDir(), at(c.wantDev)) << c.what;
    EXPECT_EQ(ini.ReportDir(), at(c.wantReport)) << c.what;
  }
}

// After a first start has made the directories, files of unfinished writes are planted in the dev
// directory, in a V2_ table directory and beside the record.
TEST(ProgramStart, WhatInterruptedWritesLeftIsRemoved) {
  TempDir tmp;
  const std::string home = (tmp.path / "p").string();
  TIniRecord ini;
  StartProgram(home, ini);
  const fs::path dev = ini.DevDir();
  const fs::path tables = fs::path(ini.DataDir()) / "V2_12345";
  fs::create_directories(tables);
  for (const fs::path& p :
       {dev / "V2_12345.usd.tmp22487", dev / "V2_12345.vc.tmp", tables / "V123450A.dbf.new",
        fs::path(home) / "Vorn2a.ini.q1W2e3", tables / "V123451d.dbf", dev / "V2_12345.usd"}) {
    std::ofstream(p) << "x";
  }
  TIniRecord again;
  StartProgram(home, again);
  // The temporary and ".new" files go, and so does the odd-suffixed copy of the record. The
  // finished table and settings image beside them stay.
  EXPECT_FALSE(fs::exists(dev / "V2_12345.usd.tmp22487"));
  EXPECT_FALSE(fs::exists(dev / "V2_12345.vc.tmp"));
  EXPECT_FALSE(fs::exists(tables / "V123450A.dbf.new"));
  EXPECT_FALSE(fs::exists(fs::path(home) / "Vorn2a.ini.q1W2e3"));
  EXPECT_TRUE(fs::exists(tables / "V123451d.dbf"));
  EXPECT_TRUE(fs::exists(dev / "V2_12345.usd"));
}

// A data directory moved to a share in the folder's own record is not relocated on the next start.
// Only the entries still under the folder follow it.
TEST(ProgramStart, TheRecordOfTheDirectoryInUseStaysAsItIs) {
  TempDir tmp;
  const std::string home = (tmp.path / "p").string();
  TIniRecord first;
  StartProgram(home, first);
  ASSERT_TRUE(first.SetDataDir("/mnt/share/Data/"));
  ASSERT_TRUE(first.Save(ProgramDir::IniPath(home)).ok());
  TIniRecord again;
  StartProgram(home, again);
  EXPECT_EQ(again.DataDir(), "/mnt/share/Data/");
  EXPECT_EQ(again.DevDir(), home + "/Data/Dev/");
}

// Maps each regular file's path relative to `dir` onto its bytes, so two snapshots of a tree
// compare with one equality.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out[fs::relative(e.path(), dir).string()] = s.str();
  }
  return out;
}

// A simulated gas device and a download from it into a program directory.
struct Device {
  // The clock starts five minutes after the simulated device's fixed reading, and the device
  // reports serial 4321.
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
  sim::SimLine line{clock, sim::Scenario::Fixed("gas", "4321", "15.03.2026 12:20:00")};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};

  // Starts the folder, downloads two levels deep from the simulated line and saves the record, as
  // one program session would. Each call uses fresh settings and link fields.
  void DownloadInto(const fs::path& home) {
    TIniRecord ini;
    LinkFields fields;
    CurrentDevice current;
    EXPECT_TRUE(StartProgram(home.string(), ini).ok());
    DeviceSession session(host, ini, fields, current, home.string());
    DirectPortSettings s;
    // The link opens the simulated line in place of a port, and the error-text pointer is ignored.
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    session.Link().SetPortSettings(s);
    DownloadOptions o = session.OptionsFromSettings();
    o.depth = 2;
    RegisterRequest request;
    EXPECT_EQ(session.Download(o, request).serial, "4321");
    EXPECT_TRUE(ini.Save(ProgramDir::IniPath(home.string())).ok());
  }
  // Reads the registry from the folder's default dev directory, the one `DownloadInto` started
  // with.
  std::vector<RegistryRow> Registered(const fs::path& home) {
    return DeviceRegistry(host, home / "Data" / "Dev").List();
  }
};

// A download into a copy of a program directory leaves every file of the
// source as it was.
TEST(ProgramStart, ADownloadIntoACopyLeavesTheSourceUntouched) {
  TempDir tmp;
  const fs::path source = tmp.path / "A";
  const fs::path copy = tmp.path / "B";
  Device device;
  device.DownloadInto(source);
  // The copy's record still names folder A until the copy is started.
  fs::copy(source, copy, fs::copy_options::recursive);
  const auto before = Contents(source);
  device.DownloadInto(copy);
  // Every file of A is byte-for-byte as before, and the copy's saved record now points at the
  // copy's data directory.
  EXPECT_EQ(Contents(source), before);
  TIniRecord saved;
  ASSERT_TRUE(saved.Load(ProgramDir::IniPath(copy.string())).ok());
  EXPECT_EQ(saved.DataDir(), copy.string() + "/Data/");
  EXPECT_TRUE(fs::exists(copy / "Data" / "V2_4321"));
}

// A registry damaged outside the program is rebuilt at start from the
// device directories and their settings images.
TEST(ProgramStart, ADamagedRegistryIsRebuiltFromTheDevicesOnDisk) {
  // The registry is cut to 0, 10 and 100 bytes, each a damage the start has to detect.
  for (const uintmax_t size : {uintmax_t{0}, uintmax_t{10}, uintmax_t{100}}) {
    TempDir tmp;
    const fs::path home = tmp.path / "p";
    Device device;
    device.DownloadInto(home);
    const std::vector<RegistryRow> before = device.Registered(home);
    ASSERT_EQ(before.size(), 1u);
    const fs::path registry = home / "Data" / "Dev" / "Vorn2dev.dbf";
    fs::resize_file(registry, size);
    // An older version's zero-padded directory of the same device.
    fs::create_directories(home / "Data" / "V2_0004321");

    TIniRecord ini;
    const ProgramStart start = StartProgram(home.string(), ini);
    EXPECT_TRUE(start.ok());
    ASSERT_EQ(start.messages.size(), 1u) << size;
    EXPECT_NE(start.messages[0].find("восстановлено приборов: 1"), std::string::npos)
        << start.messages[0];
    const std::vector<RegistryRow> after = device.Registered(home);
    ASSERT_EQ(after.size(), 1u) << size;
    EXPECT_EQ(after[0].serial, before[0].serial);
    EXPECT_EQ(after[0].ident, before[0].ident);
    EXPECT_EQ(after[0].owner, before[0].owner);
    EXPECT_EQ(after[0].us, before[0].us);
    EXPECT_EQ(after[0].start, before[0].start);
    EXPECT_EQ(after[0].po, before[0].po);
    EXPECT_EQ(after[0].data, before[0].data);
    // The damaged registry is kept aside once, under a "Vorn2dev.dbf.damaged-" name.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(registry.parent_path())) {
      aside += e.path().filename().string().rfind("Vorn2dev.dbf.damaged-", 0) == 0;
    }
    EXPECT_EQ(aside, 1) << size;
    // Sound now: the next start leaves it alone.
    TIniRecord again;
    EXPECT_TRUE(StartProgram(home.string(), again).messages.empty());
  }
}

// A full-size record whose directory entries are not what this program
// writes (overwritten by other text, control bytes, a relative path) is set
// aside and the start goes on with the defaults; nothing is written where
// the damaged record points.
TEST(ProgramStart, ADamagedRecordIsSetAsideAndTheDefaultsTaken) {
  // Repeats `s` until the record's size is reached, then trims to exactly `kSize` bytes.
  const auto text = [](std::string s) {
    std::string out;
    while (out.size() < TIniRecord::kSize) out += s;
    out.resize(TIniRecord::kSize);
    return out;
  };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"other text", [&](std::string& b) { b = text("Lorem ipsum dolor sit amet. "); }},
      {"a control byte", [](std::string& b) { b[TIniRecord::kDevDir + 3] = '\n'; }},
      {"a relative path",
       [](std::string& b) {
         // The first byte of a directory field is its length. Five followed by "Data/" makes a
         // well-formed but relative path.
         b[TIniRecord::kDataDir] = 5;
         b.replace(TIniRecord::kDataDir + 1, 5, "Data/");
       }},
      {"a length past the field", [](std::string& b) { b[TIniRecord::kReportDir] = char(251); }},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const std::string home = (tmp.path / "p").string();
    TIniRecord first;
    ASSERT_TRUE(StartProgram(home, first).ok());
    first.SetOtherDefaults();
    // A non-default value is saved so the checks below can tell the defaults were taken and not
    // the damaged record's settings.
    first.SetDownloadDays(7);
    ASSERT_TRUE(first.Save(ProgramDir::IniPath(home)).ok());
    std::string bytes(reinterpret_cast<const char*>(first.Bytes().data()), TIniRecord::kSize);
    c.damage(bytes);
    std::ofstream(ProgramDir::IniPath(home), std::ios::binary) << bytes;

    // A reader takes the defaults and leaves the file where it is.
    TIniRecord read;
    // The reader reports the record unreadable with one message and uses the default directories.
    // It leaves the file in place at full size.
    const ProgramStart r = ReadProgramSettings(home, read);
    EXPECT_TRUE(r.settingsUnreadable) << c.what;
    ASSERT_EQ(r.messages.size(), 1u) << c.what;
    EXPECT_NE(r.messages[0].find("повреждён"), std::string::npos) << r.messages[0];
    EXPECT_EQ(read.DataDir(), home + "/Data/") << c.what;
    EXPECT_EQ(fs::file_size(ProgramDir::IniPath(home)), TIniRecord::kSize) << c.what;

    TIniRecord ini;
    // The writer's start sets the record aside and reports its new name in its only message, then
    // goes on with a fresh default record.
    const ProgramStart start = StartProgram(home, ini);
    EXPECT_TRUE(start.ok()) << c.what;
    ASSERT_EQ(start.messages.size(), 1u) << c.what;
    EXPECT_NE(start.messages[0].find("Vorn2a.ini.damaged-"), std::string::npos)
        << start.messages[0];
    EXPECT_EQ(ini.DataDir(), home + "/Data/") << c.what;
    EXPECT_EQ(ini.DevDir(), home + "/Data/Dev/") << c.what;
    EXPECT_EQ(ini.ReportDir(), home + "/Report/") << c.what;
    // The saved 7 is not kept; the start returns the value a fresh record has.
    EXPECT_EQ(ini.DownloadDays(), 59) << c.what;
    int aside = 0;
    std::string kept;
    for (const auto& e : fs::directory_iterator(home)) {
      if (e.path().filename().string().rfind("Vorn2a.ini.damaged-", 0) != 0) continue;
      ++aside;
      std::ifstream in(e.path(), std::ios::binary);
      kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(aside, 1) << c.what;
    // The set-aside file holds the damaged bytes unchanged.
    EXPECT_EQ(kept, bytes) << c.what;
    TIniRecord again;
    // The fresh record is sound, so the next start has nothing to report.
    EXPECT_TRUE(StartProgram(home, again).messages.empty()) << c.what;
  }
}

// Commands that only read see a copied folder as the writers do: the
// directories under the folder in use, never those the copied settings
// record still names; and they write nothing.
TEST(ProgramStart, AReaderOfACopiedFolderSeesTheCopy) {
  TempDir tmp;
  const fs::path source = tmp.path / "A";
  const fs::path copy = tmp.path / "B";
  TIniRecord first;
  ASSERT_TRUE(StartProgram(source.string(), first).ok());
  first.SetOtherDefaults();
  ASSERT_TRUE(first.Save(ProgramDir::IniPath(source.string())).ok());
  // The record copied into B still names A's directories.
  fs::copy(source, copy, fs::copy_options::recursive);
  const auto before = Contents(copy);

  TIniRecord ini;
  // The reader of B gets B's directories without a message and writes nothing there.
  const ProgramStart r = ReadProgramSettings(copy.string(), ini);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(ini.DataDir(), copy.string() + "/Data/");
  EXPECT_EQ(ini.DevDir(), copy.string() + "/Data/Dev/");
  EXPECT_EQ(ini.ProgDir(), copy.string() + "/");
  EXPECT_EQ(Contents(copy), before);

  // No record at all: the defaults of the folder, still nothing written.
  const fs::path empty = tmp.path / "C";
  fs::create_directories(empty);
  TIniRecord none;
  EXPECT_TRUE(ReadProgramSettings(empty.string(), none).messages.empty());
  EXPECT_EQ(none.DevDir(), empty.string() + "/Data/Dev/");
  EXPECT_TRUE(fs::is_empty(empty));
}

}  // namespace
}  // namespace vorn
