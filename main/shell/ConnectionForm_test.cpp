/*
 * Tests ConnectionForm in three steps: FromRecord fills the form's public fields from a
 * TIniRecord, the test edits those fields as the window would, and ApplyTo writes them back while
 * updating the current link kind and returning the links to close or open. Every case starts from
 * a fresh Defaults() record so that no case sees another's edits. The same file checks the
 * link-type helpers, the IsPortBinding text check, and CheckRegistryFolder against real files in a
 * temporary folder.
 */
#include "main/shell/ConnectionForm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The create test shows what these defaults give the form: depth "59", timeout "50", pulse
// dialling and a modem wait of 60.
TIniRecord Defaults() {
  TIniRecord ini;
  ini.SetDirectoryDefaults("/opt/vorn");
  ini.SetOtherDefaults();
  return ini;
}

TEST(ConnectionFormDepth, ClampedToOneToSixty) {
  struct Case {
    std::string text;
    int stored;
  };
  // The depth is clamped, not refused: "75" stores 60, "0" and "-5" store 1, spaces around the
  // number are accepted, and "99999999999", which is too large for an int, still stores 60.
  const Case cases[] = {{"75", 60}, {"0", 1},   {"-5", 1},    {"60", 60},
                        {"1", 1},   {"59", 59}, {" 30 ", 30}, {"99999999999", 60}};
  for (const Case& c : cases) {
    TIniRecord ini = Defaults();
    ConnectionForm f = ConnectionForm::FromRecord(ini);
    f.depthText = c.text;
    LinkKind kind = LinkKind::RS232;
    ConnectionApply a = f.ApplyTo(ini, kind, LinkKind::RS232);
    EXPECT_EQ(ini.DownloadDays(), c.stored) << c.text;
    // linkStepsDone stays true in every case here, so an out-of-range depth does not count as bad
    // input.
    EXPECT_TRUE(a.linkStepsDone) << c.text;
  }
}

TEST(ConnectionFormApply, TextsThatAreNotNumbersEndTheLinkStepsOnly) {
  struct Case {
    std::string timeout, depth;
    int32_t storedTimeout, storedDays;
    LinkKind kindAfter;
  };
  // The record starts with timeout 50, depth 59, link kind "RS232"; the
  // form chooses RS-485, port 7, timeout and depth from the case.
  const Case cases[] = {
      {"80", "20", 80, 20, LinkKind::RS485},
      {"x", "20", 50, 59, LinkKind::RS232},    // timeout not a number: no link steps
      {"80", "", 80, 59, LinkKind::RS232},     // depth empty: timeout kept, kind unchanged
      {"80", "2.5", 80, 59, LinkKind::RS232},  // not a whole number
  };
  for (const Case& c : cases) {
    TIniRecord ini = Defaults();
    ConnectionForm f = ConnectionForm::FromRecord(ini);
    // portIndex counts from zero: index 6 is stored as port number 7 (checked below).
    f.portIndex = 6;
    f.timeoutText = c.timeout;
    f.depthText = c.depth;
    f.linkType = TIniRecord::kLinkRS485;
    f.kinds.fill(false);
    // The create test pairs group 3 Hourly with kinds[8], so in groups of three, (3-1)*3+2 = 8 and
    // kinds[2] is group 1 Hourly, which is what the checks below expect.
    f.kinds[2] = true;  // "Ч1"
    f.readParamArchive = true;
    LinkKind kind = LinkKind::RS232;
    // The third argument is the kind of the last link choice; here it differs from the current
    // RS232, so a successful apply switches the kind.
    f.ApplyTo(ini, kind, LinkKind::RS485);
    EXPECT_EQ(ini.ComPortNo(), 7);
    // The timeout is stored before the depth is read: with an empty depth the timeout 80 is kept,
    // but the depth and the kind stay unchanged; with timeout "x" neither is stored.
    EXPECT_EQ(ini.ResponseTimeout(), c.storedTimeout) << c.timeout << "/" << c.depth;
    EXPECT_EQ(ini.DownloadDays(), c.storedDays) << c.timeout << "/" << c.depth;
    EXPECT_EQ(kind, c.kindAfter) << c.timeout << "/" << c.depth;
    // The rest of Apply runs in every case.
    EXPECT_EQ(ini.LinkType(), TIniRecord::kLinkRS485);
    EXPECT_TRUE(ini.ReadParamArchive());
    EXPECT_TRUE(ini.DownloadKindChecked(1, DownloadKind::Hourly));
    EXPECT_FALSE(ini.DownloadKindChecked(1, DownloadKind::Monthly));
    EXPECT_FALSE(ini.DownloadKindChecked(4, DownloadKind::Daily));
    EXPECT_TRUE(ini.UpdateExisting());
  }
}

TEST(ConnectionFormApply, LinkChanges) {
  struct Case {
    LinkKind before;   // link kind when Apply starts
    LinkKind pending;  // kind of the last choice
    int linkType;      // chosen button
    LinkKind after;
    std::vector<LinkKind> close;
    bool open;
  };
  const Case cases[] = {
      // The modem frees the port and does not open it.
      {LinkKind::RS232, LinkKind::RS232M, 2, LinkKind::RS232, {LinkKind::RS232M}, false},
      // Nothing chosen: nothing to do.
      {LinkKind::RS232, LinkKind::RS232, 1, LinkKind::RS232, {}, false},
      {LinkKind::RS485, LinkKind::RS485, 3, LinkKind::RS485, {}, false},
      // Between the cable and a monitor the old link goes down.
      {LinkKind::RS232, LinkKind::RS485, 3, LinkKind::RS485, {LinkKind::RS232}, false},
      {LinkKind::RS485, LinkKind::RS232, 1, LinkKind::RS232, {LinkKind::RS485}, false},
      {LinkKind::RS485,
       LinkKind::RS232M,
       2,
       LinkKind::RS232,
       {LinkKind::RS485, LinkKind::RS232M},
       false},
      // After an address switched the monitor kind, Apply cycles the link.
      {LinkKind::RS232L, LinkKind::RS232L, 3, LinkKind::RS485, {LinkKind::RS232L}, true},
  };
  // Each case gives the kind at the start, the pending kind and the chosen button; close lists the
  // kinds to take down, in order, and open says whether to bring the new link up.
  for (const Case& c : cases) {
    TIniRecord ini = Defaults();
    ConnectionForm f = ConnectionForm::FromRecord(ini);
    f.linkType = c.linkType;
    LinkKind kind = c.before;
    ConnectionApply a = f.ApplyTo(ini, kind, c.pending);
    EXPECT_EQ(kind, c.after) << c.before << " " << c.pending;
    EXPECT_EQ(a.close, c.close) << c.before << " " << c.pending;
    EXPECT_EQ(a.open, c.open) << c.before << " " << c.pending;
    // The modem flag is set exactly when button 2 is chosen, and the button number itself is
    // stored as the link type.
    EXPECT_EQ(ini.ModemLink(), c.linkType == 2);
    EXPECT_EQ(ini.LinkType(), c.linkType);
  }
}

TEST(ConnectionFormApply, AddressRule) {
  struct Case {
    bool use;
    std::string field, registry;
    int32_t stored;
  };
  // The record's address starts at 1.
  const Case cases[] = {
      {true, "12", "30", 12},  // own field first
      {true, "", "30", 30},    // else the registry's address
      {true, "", "", 1},       // nothing to take
      {true, "abc", "30", 1},  // not a number: ignored, no fallback
      {false, "12", "30", 1},  // box clear
      {true, " 0 ", "", 0},
  };
  // The last case shows that " 0 " with an empty registry text stores 0: spaces are trimmed and
  // zero is accepted here, although FromRecord shows a stored 0 as an empty field.
  for (const Case& c : cases) {
    TIniRecord ini = Defaults();
    ConnectionForm f = ConnectionForm::FromRecord(ini);
    f.useAddress = c.use;
    f.addressText = c.field;
    f.registryAddressText = c.registry;
    LinkKind kind = LinkKind::RS232;
    f.ApplyTo(ini, kind, LinkKind::RS232);
    EXPECT_EQ(ini.RS485Address(), c.stored) << c.field << "|" << c.registry;
  }
}

// Out-of-range record values are mapped onto valid controls: port 0 shows index 0, the same as
// port 1; the unknown link type 9 shows button 1; port 256 shows index 255.
TEST(ConnectionFormCreate, ControlsFromTheRecord) {
  TIniRecord ini = Defaults();
  ini.SetComPortNo(0);
  ini.SetLinkType(9);
  ini.SetRS485Address(0);
  ConnectionForm f = ConnectionForm::FromRecord(ini);
  EXPECT_EQ(f.portIndex, 0);  // stored 0 shows port 1
  EXPECT_EQ(f.linkType, 1);
  EXPECT_EQ(f.addressText, "");  // address 0 leaves the field alone
  EXPECT_EQ(f.depthText, "59");
  EXPECT_EQ(f.timeoutText, "50");
  // The defaults check the first two kinds of each group of three and leave the third clear.
  const std::array<bool, 12> defaults = {true, true, false, true, true, false,
                                         true, true, false, true, true, false};
  EXPECT_EQ(f.kinds, defaults);
  EXPECT_TRUE(f.pulseDial);
  EXPECT_EQ(f.modemWait, 60);

  ini.SetComPortNo(256);
  ini.SetLinkType(2);
  ini.SetModemLink(true);
  ini.SetRS485Address(17);
  ini.SetDownloadKindChecked(3, DownloadKind::Hourly, true);
  f = ConnectionForm::FromRecord(ini);
  EXPECT_EQ(f.portIndex, 255);
  EXPECT_EQ(f.linkType, 2);
  EXPECT_EQ(f.addressText, "17");
  EXPECT_TRUE(f.kinds[8]);

  // What the window shows is what Apply stores again.
  TIniRecord copy = ini;
  LinkKind kind = LinkKind::RS232;
  // With pending RS232M and the modem flag set, applying the unedited form must give a
  // byte-identical record, so FromRecord and ApplyTo invert each other for these values.
  f.ApplyTo(copy, kind, LinkKind::RS232M);
  EXPECT_EQ(copy.Bytes(), ini.Bytes());
}

// The modem flag of the record chooses "Модем" on its own.
TEST(ConnectionFormCreate, TheModemFlagChoosesTheModem) {
  struct Case {
    uint8_t type;
    bool modemFlag;
    int shown;
  } cases[] = {{1, true, 2}, {3, true, 2}, {2, false, 2}, {1, false, 1}, {3, false, 3}};
  for (const Case& c : cases) {
    TIniRecord ini;
    ini.SetOtherDefaults();
    ini.SetLinkType(c.type);
    ini.SetModemLink(c.modemFlag);
    EXPECT_EQ(ConnectionForm::FromRecord(ini).linkType, c.shown)
        << int(c.type) << " " << c.modemFlag;
  }
}

// PendingKindOf tells the modem (RS232M) apart, while LinkKindOf folds it into RS232;
// LinkTypeNumber undoes PendingKindOf for buttons 1 to 3.
TEST(ConnectionFormKinds, NamesOfLinkTypes) {
  EXPECT_EQ(PendingKindOf(1), LinkKind::RS232);
  EXPECT_EQ(PendingKindOf(2), LinkKind::RS232M);
  EXPECT_EQ(PendingKindOf(3), LinkKind::RS485);
  EXPECT_EQ(LinkKindOf(1), LinkKind::RS232);
  EXPECT_EQ(LinkKindOf(2), LinkKind::RS232);
  EXPECT_EQ(LinkKindOf(3), LinkKind::RS485);
  for (int type : {1, 2, 3}) EXPECT_EQ(LinkTypeNumber(PendingKindOf(type)), type);
}

TEST(ConnectionFormPorts, BindingTexts) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", true},
      {"/dev/pts/7", true},
      {"tcp://10.0.0.5:4001", true},
      {"tcp://moxa.local:950", true},
      {"tcp://host:0", false},
      {"tcp://host:65536", false},
      {"tcp://host", false},
      {"tcp://:4001", false},
      {"ttyUSB0", false},
      {"/dev/tty USB0", false},
      {"/dev/a\nCOM2=/x", false},
      {"", false},
      {"/", false},
      {"COM5=/dev/x", false},
      {"tcp://host:40a1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPortBinding(c.text), c.ok) << c.text;
}

// Each test gets its own temporary root, named with a random number, holding "Data/Dev"; TearDown
// removes the whole tree.
struct RegistryFolderFixture : ::testing::Test {
  fs::path root =
      fs::temp_directory_path() / ("vorn_regfolder_" + std::to_string(std::random_device{}()));
  void SetUp() override { fs::create_directories(root / "Data" / "Dev"); }
  void TearDown() override { fs::remove_all(root); }
  // Writes a one-character file, enough for the folder check to find it.
  void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
};

TEST_F(RegistryFolderFixture, OnlyTheTwoExactNamesAreTaken) {
  struct Case {
    std::string file;  // registry file in the folder ("" none)
    bool ok;
    std::string refusedName;
  };
  // Only the two exact spellings are taken; other capitalisations are refused with their own name
  // in the message, and an empty folder is refused with the folder's name "Dev".
  const Case cases[] = {
      {"Vorn2dev.DBF", true, ""},
      {"Vorn2dev.dbf", true, ""},
      {"VORN2DEV.DBF", false, "VORN2DEV.DBF"},
      {"vorn2dev.dbf", false, "vorn2dev.dbf"},
      {"", false, "Dev"},
  };
  const fs::path dev = root / "Data" / "Dev";
  for (const Case& c : cases) {
    // The folder is emptied before each case so that only that case's file is present.
    for (const auto& e : fs::directory_iterator(dev)) fs::remove(e.path());
    if (!c.file.empty()) Touch(dev / c.file);
    RegistryLocation r = CheckRegistryFolder(dev);
    EXPECT_EQ(r.ok, c.ok) << c.file;
    if (c.ok) {
      // Both directories come back with a trailing "/", and dataDir is the parent of the Dev
      // folder.
      EXPECT_EQ(r.devDir, dev.string() + "/");
      EXPECT_EQ(r.dataDir, (root / "Data").string() + "/");
      EXPECT_EQ(r.message, "");
    } else {
      EXPECT_EQ(r.message, "Откройте пожалуйста файл Vorn2dev.DBF, а не " + c.refusedName);
    }
  }
}

TEST_F(RegistryFolderFixture, TrailingSlashAndNonAsciiFolder) {
  const fs::path dev = root / "Данные" / "Dev";
  fs::create_directories(dev);
  Touch(dev / "Vorn2dev.dbf");
  // A trailing "/" on the input does not double the slash in devDir, and non-ASCII folder names
  // pass through unchanged.
  RegistryLocation r = CheckRegistryFolder(dev.string() + "/");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.devDir, dev.string() + "/");
  EXPECT_EQ(r.dataDir, (root / "Данные").string() + "/");
}

}  // namespace
}  // namespace vorn
