/*
 * Tests the settings record against byte images built independently from the numeric offsets. The
 * tests cover the first-start and second-start file contents, the position of each field, code
 * page 1251 text limits, directory defaults, loading short, long, random and empty files, read
 * failures and whole-file saving. The IniFileTest fixture gives each file test a fresh temporary
 * directory and the ini path inside it; record-only tests use no files. FirstDiff turns a failed
 * image comparison into the first differing offset.
 */
#include "main/shell/TIniRecord.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Buf = std::vector<uint8_t>;

// Little helpers that build the expected image straight from the offset
// table, independent of the record class.
void PutInt(Buf& b, size_t off, int32_t v) {
  // Little-endian: byte i holds bits 8i to 8i+7, so 60 becomes 60, 0, 0, 0. Converting to uint32_t
  // first keeps the shift defined for negatives: -2 becomes FE FF FF FF.
  for (int i = 0; i < 4; ++i)
    b[off + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
void PutStr(Buf& b, size_t off, const std::string& raw) {
  // A length byte followed by the raw bytes, with no code page conversion; callers pass ASCII, and
  // the size must stay below 256.
  b[off] = static_cast<uint8_t>(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) b[off + 1 + i] = static_cast<uint8_t>(raw[i]);
}

// What LoadOrCreate writes on a first start: all zeros except the four directories, with prog
// given without a trailing slash.
Buf FirstStartImage(const std::string& prog) {
  Buf b(51924, 0);
  PutStr(b, 12, prog + "/Data/");
  PutStr(b, 263, prog + "/Report/");
  PutStr(b, 514, prog + "/Data/Dev/");
  PutStr(b, 1016, prog + "/");
  return b;
}

Buf AllDefaultsImage(const std::string& prog) {
  Buf b = FirstStartImage(prog);
  // Only the non-zero defaults are written. The zero ones, such as AutoConnect, offset 4,
  // ModemLink, GsmModem, LastSerial and ReadParamArchive, stay zero from the base image.
  PutInt(b, 8, 60);
  PutStr(b, 765, "1");
  PutInt(b, 51868, 1);
  b[51872] = 1;
  b[51874] = 1;
  b[51877] = 1;
  PutInt(b, 51880, 1);
  for (int ch = 0; ch < 4; ++ch) {
    // Per the layout test, the first two of each channel's three bytes are Monthly and Daily; the
    // Hourly byte stays zero.
    b[51884 + ch * 3] = 1;
    b[51885 + ch * 3] = 1;
  }
  b[51896] = 1;
  // LinkType 1 is kLinkDirect.
  b[51897] = 1;
  b[51899] = 1;
  PutInt(b, 51904, 50);
  PutInt(b, 51908, 59);
  return b;
}

Buf ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  // The default-constructed iterator is end-of-stream; binary mode keeps zero bytes and line ends
  // unchanged.
  return Buf(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const fs::path& p, const Buf& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Buf Image(const TIniRecord& r) { return Buf(r.Bytes().begin(), r.Bytes().end()); }

// First differing offset, for a readable failure.
std::string FirstDiff(const Buf& a, const Buf& b) {
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " / " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return "offset " + std::to_string(i) + ": " + std::to_string(a[i]) + " / " +
             std::to_string(b[i]);
    }
  }
  return "equal";
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X characters in place, so the buffer must be writable.
    std::string tmpl = (fs::temp_directory_path() / "vorn-ini-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ini_ = dir_ / "Vorn2a.ini";
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions are restored first so removal still works if a test took them away.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path ini_;
};

TEST_F(IniFileTest, FirstStartWritesDirectoriesOnlyAndNormalExitWritesEveryDefault) {
  const std::string prog = dir_.string();
  TIniRecord r;
  bool created = false;
  IniResult res = r.LoadOrCreate(ini_.string(), prog, created);
  ASSERT_TRUE(res.ok()) << res.message;
  EXPECT_TRUE(created);

  Buf onDisk = ReadFile(ini_);
  // The file on disk must lack the other defaults even though memory already has them.
  EXPECT_EQ(onDisk, FirstStartImage(prog)) << FirstDiff(onDisk, FirstStartImage(prog));
  // In memory the remaining defaults are already set.
  EXPECT_EQ(Image(r), AllDefaultsImage(prog)) << FirstDiff(Image(r), AllDefaultsImage(prog));

  // Stands for a normal exit: no directory is empty here, so the save turns the file into the full
  // defaults image.
  ASSERT_TRUE(r.FillEmptyDirectories(prog));
  ASSERT_TRUE(r.Save(ini_.string()).ok());
  onDisk = ReadFile(ini_);
  EXPECT_EQ(onDisk, AllDefaultsImage(prog)) << FirstDiff(onDisk, AllDefaultsImage(prog));

  // The second start loads instead of creating.
  TIniRecord again;
  // The file now exists, so created must come back false and the bytes must be loaded unchanged.
  ASSERT_TRUE(again.LoadOrCreate(ini_.string(), prog, created).ok());
  EXPECT_FALSE(created);
  EXPECT_EQ(Image(again), AllDefaultsImage(prog));
  EXPECT_EQ(again.ComPortNo(), 1);
  EXPECT_EQ(again.LinkType(), TIniRecord::kLinkDirect);
  EXPECT_EQ(again.ResponseTimeout(), 50);
  EXPECT_EQ(again.DownloadDays(), 59);
  EXPECT_EQ(again.ModemWaitTime(), 60);
  EXPECT_EQ(again.RS485Address(), 1);
  EXPECT_TRUE(again.PulseDial());
  EXPECT_TRUE(again.UpdateExisting());
  EXPECT_EQ(again.DataDir(), prog + "/Data/");
  EXPECT_EQ(again.DevDir(), prog + "/Data/Dev/");
  EXPECT_EQ(again.ReportDir(), prog + "/Report/");
  EXPECT_EQ(again.ProgDir(), prog + "/");
  EXPECT_EQ(again.ReservedText(), "1");
  for (int ch = 1; ch <= 4; ++ch) {
    EXPECT_TRUE(again.DownloadKindChecked(ch, DownloadKind::Monthly));
    EXPECT_TRUE(again.DownloadKindChecked(ch, DownloadKind::Daily));
    EXPECT_FALSE(again.DownloadKindChecked(ch, DownloadKind::Hourly));
  }
}

// Every setter touches exactly its own bytes at the offset of the table.
TEST(IniRecordLayout, EachFieldLivesAtItsOffset) {
  struct Case {
    const char* field;
    std::function<void(TIniRecord&)> set;
    size_t offset;
    Buf bytes;
  };
  // Each case sets one field on a zero record and expects only its bytes to change. The values
  // show byte order: 0x01020304 gives 4, 3, 2, 1, 256 gives 0, 1, 0, 0, and -2 gives FE FF FF FF.
  const std::vector<Case> cases = {
      {"AutoConnect", [](TIniRecord& r) { r.SetAutoConnect(true); }, 0, {1}},
      {"ModemWaitTime", [](TIniRecord& r) { r.SetModemWaitTime(0x01020304); }, 8, {4, 3, 2, 1}},
      {"DataDir", [](TIniRecord& r) { r.SetDataDir("/d/"); }, 12, {3, '/', 'd', '/'}},
      {"ReportDir", [](TIniRecord& r) { r.SetReportDir("/r/"); }, 263, {3, '/', 'r', '/'}},
      {"DevDir", [](TIniRecord& r) { r.SetDevDir("/v/"); }, 514, {3, '/', 'v', '/'}},
      {"ProgDir", [](TIniRecord& r) { r.SetProgDir("/p/"); }, 1016, {3, '/', 'p', '/'}},
      {"RS485Address", [](TIniRecord& r) { r.SetRS485Address(247); }, 51868, {247, 0, 0, 0}},
      {"ShowSettingsOnConnect",
       [](TIniRecord& r) { r.SetShowSettingsOnConnect(true); },
       51876,
       {1}},
      {"UpdateExisting", [](TIniRecord& r) { r.SetUpdateExisting(true); }, 51877, {1}},
      {"ComPortNo", [](TIniRecord& r) { r.SetComPortNo(256); }, 51880, {0, 1, 0, 0}},
      {"DownloadKinds ch1 monthly",
       [](TIniRecord& r) { r.SetDownloadKindChecked(1, DownloadKind::Monthly, true); },
       51884,
       {1}},
      {"DownloadKinds ch2 hourly",
       [](TIniRecord& r) { r.SetDownloadKindChecked(2, DownloadKind::Hourly, true); },
       51889,
       {1}},
      {"DownloadKinds ch4 daily",
       [](TIniRecord& r) { r.SetDownloadKindChecked(4, DownloadKind::Daily, true); },
       51894,
       {1}},
      {"LinkType", [](TIniRecord& r) { r.SetLinkType(TIniRecord::kLinkRS485); }, 51897, {3}},
      {"ModemLink", [](TIniRecord& r) { r.SetModemLink(true); }, 51898, {1}},
      {"PulseDial", [](TIniRecord& r) { r.SetPulseDial(true); }, 51899, {1}},
      {"GsmModem", [](TIniRecord& r) { r.SetGsmModem(true); }, 51900, {1}},
      {"ResponseTimeout",
       [](TIniRecord& r) { r.SetResponseTimeout(-2); },
       51904,
       {0xFE, 0xFF, 0xFF, 0xFF}},
      {"DownloadDays", [](TIniRecord& r) { r.SetDownloadDays(60); }, 51908, {60, 0, 0, 0}},
      {"LastSerial",
       [](TIniRecord& r) { r.SetLastSerial("0012345678"); },
       51912,
       {10, '0', '0', '1', '2', '3', '4', '5', '6', '7', '8'}},
      {"ReadParamArchive", [](TIniRecord& r) { r.SetReadParamArchive(true); }, 51923, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TIniRecord r;
    c.set(r);
    Buf expected(TIniRecord::kSize, 0);
    // The offset is converted to a signed type for iterator arithmetic.
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(c.offset));
    EXPECT_EQ(Image(r), expected) << FirstDiff(Image(r), expected);
  }
}

TEST(IniRecordLayout, DownloadKindsOutsideTheFourChannelsAreIgnored) {
  TIniRecord r;
  // Channels 0 and 5 lie just outside 1..4: the setters must write nothing and the getters must
  // read false.
  r.SetDownloadKindChecked(0, DownloadKind::Monthly, true);
  r.SetDownloadKindChecked(5, DownloadKind::Hourly, true);
  EXPECT_EQ(Image(r), Buf(TIniRecord::kSize, 0));
  EXPECT_FALSE(r.DownloadKindChecked(0, DownloadKind::Monthly));
  EXPECT_FALSE(r.DownloadKindChecked(5, DownloadKind::Hourly));
}

TEST(IniRecordStrings, StoredInCp1251AndRefusedWhenTheyDoNotFit) {
  TIniRecord r;
  ASSERT_TRUE(r.SetDataDir("/home/пользователь/Data/"));
  EXPECT_EQ(r.DataDir(), "/home/пользователь/Data/");
  // 1251: one byte per Cyrillic letter; "п" is 0xEF.
  EXPECT_EQ(r.Bytes()[12], 24);
  // The length 24 is 6 + 12 + 6 characters of "/home/", the Cyrillic word and "/Data/", one byte
  // each. Offset 12 + 7 is the seventh text byte, the first Cyrillic letter.
  EXPECT_EQ(r.Bytes()[12 + 7], 0xEF);

  // Exactly 250 characters fit the field; 251 is one too many.
  const std::string fits(250, 'a');
  EXPECT_TRUE(r.SetReportDir(fits));
  EXPECT_EQ(r.ReportDir(), fits);
  // Refused texts leave the stored value alone.
  EXPECT_FALSE(r.SetReportDir(std::string(251, 'b')));
  // These characters have no 1251 code, so the text is refused even though it is short.
  EXPECT_FALSE(r.SetReportDir("/tmp/日本/"));
  EXPECT_EQ(r.ReportDir(), fits);
  EXPECT_TRUE(r.SetLastSerial("1234567890"));
  // Eleven characters exceed the serial capacity of 10, so the previous serial must remain.
  EXPECT_FALSE(r.SetLastSerial("12345678901"));
  EXPECT_EQ(r.LastSerial(), "1234567890");
}

TEST(IniRecordDirectories, OnlyEmptyEntriesGetTheirDefaults) {
  TIniRecord r;
  ASSERT_TRUE(r.SetDataDir("/old/place/Data/"));
  ASSERT_TRUE(r.SetReportDir("/old/place/Report/"));
  ASSERT_TRUE(r.FillEmptyDirectories("/new/home"));
  EXPECT_EQ(r.DataDir(), "/old/place/Data/");
  EXPECT_EQ(r.ReportDir(), "/old/place/Report/");
  EXPECT_EQ(r.DevDir(), "/new/home/Data/Dev/");
  EXPECT_EQ(r.ProgDir(), "/new/home/");
  // The root directory does not double its slash.
  EXPECT_EQ(TIniRecord::DefaultDataDir("/"), "/Data/");
  EXPECT_EQ(TIniRecord::DefaultProgDir("/"), "/");
}

TEST(IniRecordDirectories, DefaultThatDoesNotFitIsReported) {
  TIniRecord r;
  // A program directory of 246 characters needs 252 for DataDir, 256 for DevDir and 254 for
  // ReportDir, all over 250; ProgDir needs 247.
  EXPECT_FALSE(r.FillEmptyDirectories("/" + std::string(245, 'x')));
  EXPECT_TRUE(r.DataDir().empty());
  // ProgDir is the shortest of the four and still fits.
  EXPECT_EQ(r.ProgDir(), "/" + std::string(245, 'x') + "/");
}

TEST_F(IniFileTest, ShortLongAndGarbageFiles) {
  struct Case {
    const char* name;
    Buf file;
  };
  Buf shortFile(100, 0);
  PutInt(shortFile, 8, 77);
  Buf longFile = AllDefaultsImage("/x");
  PutInt(longFile, 51908, 12);
  // Bytes beyond kSize are filled with 0xAB, which must never appear in the loaded record.
  longFile.resize(60000, 0xAB);
  // A fixed seed makes the garbage the same on every run.
  std::mt19937 rng(7);
  Buf garbage(51924);
  for (auto& byte : garbage) byte = static_cast<uint8_t>(rng());
  // The later checks expect DataDir to read empty with this length, so FillEmptyDirectories
  // replaces it.
  garbage[12] = 0xFF;  // length above the capacity
  const std::vector<Case> cases = {
      {"short", shortFile}, {"long", longFile}, {"garbage", garbage}, {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(ini_, c.file);
    TIniRecord r;
    // Fill first so that a load that leaves old bytes is seen.
    r.SetOtherDefaults();
    IniResult res = r.Load(ini_.string());
    ASSERT_TRUE(res.ok()) << res.message;
    Buf expected = c.file;
    // The expected image mirrors Load's rule: short files are padded with zeros and longer ones
    // cut at kSize.
    expected.resize(TIniRecord::kSize, 0);
    EXPECT_EQ(Image(r), expected) << FirstDiff(Image(r), expected);
  }
  // Checks on what the loaded values mean.
  WriteFile(ini_, shortFile);
  TIniRecord s;
  ASSERT_TRUE(s.Load(ini_.string()).ok());
  EXPECT_EQ(s.ModemWaitTime(), 77);
  // The zero tail is stored as is; the getter does not map 0 to port 1.
  EXPECT_EQ(s.ComPortNo(), 0);
  EXPECT_TRUE(s.DataDir().empty());
  ASSERT_TRUE(s.FillEmptyDirectories("/p"));
  EXPECT_EQ(s.DataDir(), "/p/Data/");

  WriteFile(ini_, longFile);
  TIniRecord l;
  ASSERT_TRUE(l.Load(ini_.string()).ok());
  EXPECT_EQ(l.DownloadDays(), 12);
  // Byte 51923 is zero in the image, and the 0xAB padding after kSize is never read.
  EXPECT_FALSE(l.ReadParamArchive());

  WriteFile(ini_, garbage);
  TIniRecord g;
  ASSERT_TRUE(g.Load(ini_.string()).ok());
  EXPECT_TRUE(g.DataDir().empty());
  ASSERT_TRUE(g.FillEmptyDirectories("/p"));
  EXPECT_EQ(g.DataDir(), "/p/Data/");
}

TEST_F(IniFileTest, UnreadableFileIsAnErrorAndLeavesTheRecord) {
  TIniRecord r;
  r.SetOtherDefaults();
  const Buf before = Image(r);
  struct Case {
    const char* name;
    fs::path path;
  };
  fs::create_directory(dir_ / "adir");
  // A missing path fails at open, while a directory opens read-only and then fails at read; both
  // must leave the record as it was.
  const std::vector<Case> cases = {{"missing", dir_ / "none.ini"}, {"directory", dir_ / "adir"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IniResult res = r.Load(c.path.string());
    EXPECT_EQ(res.code, IniError::ReadFailed);
    // rfind from position 0 returning 0 means the message starts with the prefix and the path.
    EXPECT_EQ(res.message.rfind("Ошибка чтения файла настроек " + c.path.string(), 0), 0u)
        << res.message;
    EXPECT_EQ(Image(r), before);
  }
  // A start-up that finds something it cannot read does not replace it.
  bool created = true;
  // created was set to true beforehand, so the test sees LoadOrCreate switch it to false for a
  // path that exists.
  IniResult res = r.LoadOrCreate((dir_ / "adir").string(), dir_.string(), created);
  EXPECT_FALSE(created);
  EXPECT_EQ(res.code, IniError::ReadFailed);
  EXPECT_TRUE(fs::is_directory(dir_ / "adir"));
}

TEST_F(IniFileTest, SaveReplacesTheWholeFileAndLeavesNoTemporaries) {
  // The old file is longer than the record, so it must be replaced whole rather than overwritten
  // in place with a tail left over.
  WriteFile(ini_, Buf(70000, 0x55));
  TIniRecord r;
  r.SetOtherDefaults();
  ASSERT_TRUE(r.Save(ini_.string()).ok());
  EXPECT_EQ(ReadFile(ini_), Image(r));
  // A single entry means only the ini remains and no temporary file was left.
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, SaveFailureIsReportedAndKeepsTheOldFile) {
  const Buf old = AllDefaultsImage("/keep");
  WriteFile(ini_, old);
  TIniRecord r;
  // A missing directory fails for everyone, root included.
  IniResult res = r.Save((dir_ / "missing" / "Vorn2a.ini").string());
  EXPECT_EQ(res.code, IniError::WriteFailed);
  EXPECT_EQ(res.message.rfind("Ошибка записи файла настроек ", 0), 0u) << res.message;
  // A path that names a directory cannot be replaced by the rename.
  fs::create_directory(dir_ / "sub");
  fs::create_directory(dir_ / "sub" / "Vorn2a.ini");
  // The child makes the target a non-empty directory, which a rename cannot replace.
  fs::create_directory(dir_ / "sub" / "Vorn2a.ini" / "x");
  res = r.Save((dir_ / "sub" / "Vorn2a.ini").string());
  EXPECT_EQ(res.code, IniError::WriteFailed);
  // Only the blocking directory itself should remain in "sub".
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir_ / "sub")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "temporary file left behind";
  // Both failed saves aimed at other paths, so the first file must still hold its old bytes.
  EXPECT_EQ(ReadFile(ini_), old);
}

}  // namespace
}  // namespace vorn
