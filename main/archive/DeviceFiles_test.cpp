/*
 * Tests the serial rules, name building and lookup, and the side-file round trips in DeviceFiles.
 * Each fixture test works in its own temporary directory, emptied in SetUp and removed in
 * TearDown, and writes files itself to set up older names or wrong sizes. Failures are checked by
 * status code, by message text, and by showing that outputs and files on disk are unchanged.
 */
#include "main/archive/DeviceFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "common/Bytes.h"

namespace vorn {
namespace {
namespace fs = std::filesystem;

class DeviceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests apart; remove_all
    // clears anything left by an earlier aborted run.
    dir_ = fs::temp_directory_path() /
           ("vorn_devfiles_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void WriteBytes(const fs::path& p, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the test goes on.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts entries in the test directory to prove that no temporary or stray file was left.
  size_t EntryCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

// Path characters, spaces, signs, an empty string and 11 digits are refused; "0012345678" is
// exactly 10 characters and valid.
TEST(DeviceSerialTest, OnlyOneToTenDigits) {
  struct {
    const char* serial;
    bool valid;
  } cases[] = {{"1", true},     {"1234", true},  {"0012345678", true}, {"12345678901", false},
               {"", false},     {"12a4", false}, {"../1", false},      {" 123", false},
               {"123/", false}, {"-123", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidSerial(c.serial), c.valid) << c.serial;
  EXPECT_EQ(CanonicalSerial("001234"), "1234");
  EXPECT_EQ(CanonicalSerial("1234"), "1234");
  EXPECT_EQ(CanonicalSerial("000"), "0");
}

// With nothing on disk each lookup returns the canonical name; "0001234" shows zero stripping.
TEST_F(DeviceFilesTest, NamesOfADevice) {
  EXPECT_EQ(DeviceTableDir(dir_, "1234"), dir_ / "V2_1234");
  EXPECT_EQ(ArchiveTableName("1234", 2, ArchivePeriod::Hourly), "V12342h.dbf");
  EXPECT_EQ(ParamTableName("1234"), "V12340A.dbf");
  EXPECT_EQ(ArchiveTablePath(dir_, "1234", 4, ArchivePeriod::Monthly), dir_ / "V12344m.dbf");
  EXPECT_EQ(UsdPath(dir_, "1234"), dir_ / "V2_1234.usd");
  EXPECT_EQ(VcPath(dir_, "0001234"), dir_ / "V2_1234.vc");
}

// Sets up older forms: a padded directory, a lower-case prefix with an upper-case suffix, a padded
// ".vc" and an upper-case table name, plus a different device.
TEST_F(DeviceFilesTest, OlderNamesOfTheSameDeviceAreFound) {
  fs::create_directories(dir_ / "V2_001234");
  WriteBytes(dir_ / "v2_1234.USD", "x");
  WriteBytes(dir_ / "V2_01234.vc", "x");
  WriteBytes(dir_ / "V0012341H.DBF", "x");
  // Middle "12345" has canonical form "12345", not "1234", so this file must never be returned for
  // device 1234.
  WriteBytes(dir_ / "V2_12345.vc", "x");  // another device
  EXPECT_EQ(DeviceTableDir(dir_, "1234"), dir_ / "V2_001234");
  EXPECT_EQ(UsdPath(dir_, "1234"), dir_ / "v2_1234.USD");
  EXPECT_EQ(VcPath(dir_, "1234"), dir_ / "V2_01234.vc");
  EXPECT_EQ(ArchiveTablePath(dir_, "1234", 1, ArchivePeriod::Hourly), dir_ / "V0012341H.DBF");
  // No channel 2 hourly file exists, so the canonical name comes back.
  EXPECT_EQ(ArchiveTablePath(dir_, "1234", 2, ArchivePeriod::Hourly),
            dir_ / "V12342h.dbf");  // not there yet
  // For serial "123" neither "01234" nor "12345" reduces to "123", so the plain name is returned.
  EXPECT_EQ(VcPath(dir_, "123"), dir_ / "V2_123.vc");
}

// Two distinct byte patterns show that the second save replaced the first completely rather than
// overlaying it.
TEST_F(DeviceFilesTest, SettingsImageRoundTripReplacesTheFile) {
  SettingsImage a{}, b{}, got{};
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<uint8_t>(i * 7);
    b[i] = static_cast<uint8_t>(255 - i);
  }
  ASSERT_TRUE(SaveDeviceUsd(dir_, "1234", a).ok());
  ASSERT_TRUE(SaveDeviceUsd(dir_, "1234", b).ok());
  EXPECT_EQ(fs::file_size(dir_ / "V2_1234.usd"), 4096u);
  ASSERT_TRUE(LoadDeviceUsd(dir_, "1234", got).ok());
  EXPECT_EQ(got, b);
  EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind
}

TEST_F(DeviceFilesTest, WrongSizedFilesAreRefusedAndLeftAlone) {
  struct {
    const char* what;
    size_t size;
    bool usd;
  } cases[] = {{"empty usd", 0, true}, {"short usd", 4095, true}, {"long usd", 4097, true},
               {"empty vc", 0, false}, {"short vc", 23, false},   {"long vc", 4096, false}};
  for (const auto& c : cases) {
    const fs::path p = dir_ / (c.usd ? "V2_77.usd" : "V2_77.vc");
    const std::string content(c.size, '\x5A');
    WriteBytes(p, content);
    DeviceFileStatus st;
    if (c.usd) {
      SettingsImage image{};
      image.fill(0x33);
      st = LoadDeviceUsd(dir_, "77", image);
      EXPECT_EQ(image[0], 0x33) << c.what;
      EXPECT_EQ(image[4095], 0x33) << c.what;
    } else {
      VolumeRecord rec;
      rec.VcTotal[0] = 5;
      st = LoadDeviceVc(dir_, "77", rec);
      EXPECT_EQ(rec.VcTotal[0], 5) << c.what;
    }
    // Each wrong size must give BadSize, name the actual size, leave the output as it was and
    // leave the file's bytes as written.
    EXPECT_EQ(st.code, DeviceFileError::BadSize) << c.what;
    EXPECT_NE(st.text.find(std::to_string(c.size)), std::string::npos) << st.text;
    EXPECT_EQ(ReadBytes(p), content) << c.what;
    fs::remove(p);
  }
}

// Missing files give NotFound; bad serials are refused on save and load, and the entry count of 0
// shows nothing was written.
TEST_F(DeviceFilesTest, MissingFilesAndBadSerials) {
  SettingsImage image{};
  VolumeRecord rec;
  EXPECT_EQ(LoadDeviceUsd(dir_, "55", image).code, DeviceFileError::NotFound);
  EXPECT_EQ(LoadDeviceVc(dir_, "55", rec).code, DeviceFileError::NotFound);
  for (const char* bad : {"", "12x", "../../etc", "12345678901"}) {
    EXPECT_EQ(SaveDeviceUsd(dir_, bad, image).code, DeviceFileError::BadSerial) << bad;
    EXPECT_EQ(SaveDeviceVc(dir_, bad, rec).code, DeviceFileError::BadSerial) << bad;
    EXPECT_EQ(LoadDeviceUsd(dir_, bad, image).code, DeviceFileError::BadSerial) << bad;
  }
  EXPECT_EQ(EntryCount(), 0u);
  // Writing into a directory that does not exist fails with Io and does not create that directory.
  EXPECT_EQ(WriteUsd(dir_ / "no" / "such" / "V2_1.usd", image).code, DeviceFileError::Io);
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

// Checks each field's byte offset and the byte order, then a disk round trip that must return the
// exact values.
TEST_F(DeviceFilesTest, VolumeRecordLayout) {
  VolumeRecord rec;
  rec.VcTotal = {1.5f, -2.0f, 123456.75f, 0.0f};
  rec.LatestDate = EncodeDate(2009, 3, 7) + 0.5;
  const auto bytes = EncodeVc(rec);
  EXPECT_EQ(GetF32(bytes.data() + 0), 1.5f);
  EXPECT_EQ(GetF32(bytes.data() + 4), -2.0f);
  EXPECT_EQ(GetF32(bytes.data() + 8), 123456.75f);
  EXPECT_EQ(GetF32(bytes.data() + 12), 0.0f);
  EXPECT_EQ(GetF64(bytes.data() + 16), EncodeDate(2009, 3, 7) + 0.5);
  EXPECT_EQ(bytes[0], 0x00);  // little-endian 1.5f = 00 00 C0 3F
  EXPECT_EQ(bytes[3], 0x3F);

  ASSERT_TRUE(SaveDeviceVc(dir_, "1234", rec).ok());
  EXPECT_EQ(fs::file_size(dir_ / "V2_1234.vc"), 24u);
  VolumeRecord back;
  ASSERT_TRUE(LoadDeviceVc(dir_, "1234", back).ok());
  EXPECT_EQ(back.VcTotal, rec.VcTotal);
  EXPECT_EQ(back.LatestDate, rec.LatestDate);
}

}  // namespace
}  // namespace vorn
