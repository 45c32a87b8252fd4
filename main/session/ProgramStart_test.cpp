// Start-up of a program directory: first start, and a directory copied from
// another one, whose settings record still names the original.
#include "main/session/ProgramStart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

    auto at = [&](const std::string& s) { return s[0] == '@' ? home + s.substr(1) : s; };
    TIniRecord ini;
    StartProgram(home, ini);
    EXPECT_EQ(ini.ProgDir(), home + "/") << c.what;
    EXPECT_EQ(ini.DataDir(), at(c.wantData)) << c.what;
    EXPECT_EQ(ini.DevDir(), at(c.wantDev)) << c.what;
    EXPECT_EQ(ini.ReportDir(), at(c.wantReport)) << c.what;
  }
}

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
  EXPECT_FALSE(fs::exists(dev / "V2_12345.usd.tmp22487"));
  EXPECT_FALSE(fs::exists(dev / "V2_12345.vc.tmp"));
  EXPECT_FALSE(fs::exists(tables / "V123450A.dbf.new"));
  EXPECT_FALSE(fs::exists(fs::path(home) / "Vorn2a.ini.q1W2e3"));
  EXPECT_TRUE(fs::exists(tables / "V123451d.dbf"));
  EXPECT_TRUE(fs::exists(dev / "V2_12345.usd"));
}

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
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
  sim::SimLine line{clock, sim::Scenario::Fixed("gas", "4321", "15.03.2026 12:20:00")};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};

  void DownloadInto(const fs::path& home) {
    TIniRecord ini;
    LinkFields fields;
    CurrentDevice current;
    EXPECT_TRUE(StartProgram(home.string(), ini).ok());
    DeviceSession session(host, ini, fields, current, home.string());
    DirectPortSettings s;
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    session.Link().SetPortSettings(s);
    DownloadOptions o = session.OptionsFromSettings();
    o.depth = 2;
    RegisterRequest request;
    EXPECT_EQ(session.Download(o, request).serial, "4321");
    EXPECT_TRUE(ini.Save(ProgramDir::IniPath(home.string())).ok());
  }
  std::vector<RegistryRow> Registered(const fs::path& home) {
    return DeviceRegistry(host, home / "Data" / "Dev").List();
  }
};

// A download into a copy of a program directory leaves every file of the
// original as it was.
TEST(ProgramStart, ADownloadIntoACopyLeavesTheOriginalUntouched) {
  TempDir tmp;
  const fs::path original = tmp.path / "A";
  const fs::path copy = tmp.path / "B";
  Device device;
  device.DownloadInto(original);
  fs::copy(original, copy, fs::copy_options::recursive);
  const auto before = Contents(original);
  device.DownloadInto(copy);
  EXPECT_EQ(Contents(original), before);
  TIniRecord saved;
  ASSERT_TRUE(saved.Load(ProgramDir::IniPath(copy.string())).ok());
  EXPECT_EQ(saved.DataDir(), copy.string() + "/Data/");
  EXPECT_TRUE(fs::exists(copy / "Data" / "V2_4321"));
}

// A registry damaged outside the program is rebuilt at start from the
// device directories and their settings images.
TEST(ProgramStart, ADamagedRegistryIsRebuiltFromTheDevicesOnDisk) {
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

}  // namespace
}  // namespace vorn
