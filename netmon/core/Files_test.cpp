// The monitor's own files and pure rules: device list, options, ring search.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "netmon/core/CurrentValues.h"
#include "netmon/core/DeviceList.h"
#include "netmon/core/Discovery.h"
#include "netmon/core/SettingsImageView.h"
#include "netmon/core/ZeltoOptions.h"
#include "testing/TempDir.h"

namespace vorn::netmon {
namespace {

// Writes the bytes verbatim in binary, so a test can plant a short or damaged file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Uses Cyrillic texts so that saving goes through the code-page conversion. Polled and Timeout are
// set away from the defaults that EntryFromImage gives, so the round trip shows that they are
// stored.
DeviceEntry Sample(uint8_t address) {
  DeviceEntry e;
  e.Address = address;
  e.TypeName = "ВОРН-2";
  e.Number = "12345";
  e.Text44 = "версия 7";
  e.Owner = "Горгаз";
  e.Object = "Котельная №3";
  e.Media = {'D', 'D', 'S', 'D'};
  e.Polled = false;
  e.Timeout = 1200;
  return e;
}

TEST(DeviceList, RoundTripOf95ByteEntries) {
  TempDir dir;
  const std::vector<DeviceEntry> list{Sample(5), Sample(247)};
  ASSERT_TRUE(SaveDeviceList(dir.path.string(), list));
  std::ifstream in(dir.File(kDeviceListFile), std::ios::binary | std::ios::ate);
  // Each entry takes 95 bytes, so two entries make 190.
  EXPECT_EQ(in.tellg(), 2 * 95);
  uint8_t raw[95];
  list[0].Encode(raw);
  // "ВОРН-2" is six characters, and each is one byte in code page 1251.
  EXPECT_EQ(raw[1], 6);     // length byte of the type name
  EXPECT_EQ(raw[2], 0xC2);  // 'В' in code page 1251
  EXPECT_EQ(raw[86 + 2], 'S');
  // 1200 is 0x04B0, stored low byte first at offsets 91 and 92.
  EXPECT_EQ(raw[91], 0xB0);  // 1200 little-endian
  EXPECT_EQ(raw[92], 0x04);
  const auto back = LoadDeviceList(dir.path.string());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].Address, 247);
  EXPECT_EQ(back[0].Object, "Котельная №3");
  EXPECT_EQ(back[0].Owner, "Горгаз");
  EXPECT_FALSE(back[0].Polled);
  EXPECT_EQ(back[0].Timeout, 1200);
  EXPECT_EQ(back[0].Caption(), "ВОРН-2 №12345");
}

TEST(DeviceList, DamagedFilesGiveAnEmptyList) {
  TempDir dir;
  uint8_t good[95];
  Sample(9).Encode(good);
  std::string one(reinterpret_cast<char*>(good), 95);
  std::string badAddress = one, badLength = one;
  badAddress[0] = 0;
  badLength[44] = 21;
  // The damaged inputs are: one byte short, a partial second entry (105 bytes), address 0, a valid
  // entry followed by one with length 21 at offset 44, and 190 bytes of 0xFF. A single bad entry
  // rejects the whole file, not just that entry.
  for (const std::string& bytes : {one.substr(0, 94), one + one.substr(0, 10), badAddress,
                                   one + badLength, std::string(190, '\xFF')}) {
    WriteBytes(dir.File(kDeviceListFile), bytes);
    EXPECT_TRUE(LoadDeviceList(dir.path.string()).empty()) << bytes.size();
  }
  EXPECT_TRUE(LoadDeviceList(dir.File("missing")).empty());
}

TEST(DeviceList, GridRulesForDoubleClickAndTimeout) {
  EXPECT_EQ(DoubleClickFor(0, 1, 3), DoubleClickAction::None);  // header row
  EXPECT_EQ(DoubleClickFor(1, 1, 3), DoubleClickAction::ReadSettingsText);
  EXPECT_EQ(DoubleClickFor(3, 4, 3), DoubleClickAction::TogglePolled);
  EXPECT_EQ(DoubleClickFor(2, 5, 3), DoubleClickAction::AskTimeout);
  EXPECT_EQ(DoubleClickFor(2, 2, 3), DoubleClickAction::None);
  EXPECT_EQ(DoubleClickFor(4, 4, 3), DoubleClickAction::None);
  EXPECT_EQ(DeviceColumnHint(4), "Двойной клик для\rвкл/выкл опроса");

  const struct {
    const char* text;
    bool accepted;
    int32_t after;
  } cases[] = {{"3", false, 8},    {"4", true, 4},     {"1200", true, 1200}, {"1201", false, 8},
               {" 60 ", true, 60}, {"2000", false, 8}, {"6x", false, 8},     {"", false, 8}};
  for (const auto& c : cases) {
    DeviceEntry e;
    EXPECT_EQ(ApplyTimeoutText(e, c.text), c.accepted) << c.text;
    EXPECT_EQ(e.Timeout, c.after) << c.text;
  }
}

TEST(DeviceList, EntryFromImageTakesTextsAndMediaAsTheyAre) {
  // A blank image gives "Нет данных" as the placeholder for its texts.
  SettingsImageView blank;
  EXPECT_EQ(blank.TypeName(), "Нет данных");
  std::array<uint8_t, 4096> image = blank.Image;
  image[1] = 11;  // too long for its field: empty
  // Length 3 at 1273 followed by three 0x8E bytes gives the owner "ООО".
  image[1273] = 3;
  image[1274] = 0x8E;  // 'О' in code page 866
  image[1275] = 0x8E;
  image[1276] = 0x8E;
  // The four media bytes sit 64 apart (73, 137, 201, 265) and are taken raw, with no check, even
  // 0xFF.
  image[73] = 0x07;
  image[137] = 'S';
  image[201] = 0xFF;
  image[265] = 'H';
  const DeviceEntry e = EntryFromImage(17, image.data());
  EXPECT_EQ(e.TypeName, "");
  EXPECT_EQ(e.Number, "Нет данных");
  EXPECT_EQ(e.Owner, "ООО");
  EXPECT_EQ(e.Media, (std::array<uint8_t, 4>{0x07, 'S', 0xFF, 'H'}));
  EXPECT_TRUE(e.Polled);
  EXPECT_EQ(e.Timeout, 8);
  std::string error;
  EXPECT_FALSE(blank.SetChannel(5, &error));
  EXPECT_EQ(error, "Номер канала 5 не допускается");
}

TEST(ZeltoOptions, DefaultsAndSlotWrites) {
  TempDir dir;
  const std::string f = dir.path.string();
  // With no options file, a slot reads as kOptionNotSet and the defaults apply.
  EXPECT_EQ(ReadOption(f, 13), kOptionNotSet);
  MonitorSettings s = LoadMonitorSettings(f);
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.BaudRate, 19200);
  EXPECT_EQ(s.StopBits, 1);
  EXPECT_EQ(s.ParityMode, 0);
  EXPECT_EQ(s.PeriodSeconds, 10);
  EXPECT_EQ(s.TimerIntervalMs(), 5000);

  ASSERT_TRUE(WriteOption(f, 13, 3.0f));
  std::ifstream in(dir.File(kOptionsFile), std::ios::binary | std::ios::ate);
  // Writing one slot creates the whole file: 20 slots of 4-byte floats.
  EXPECT_EQ(in.tellg(), 80);
  EXPECT_EQ(ReadOption(f, 5), 0.0f);  // other slots are zeros
  EXPECT_EQ(LoadMonitorSettings(f).PeriodSeconds, 3);
  EXPECT_EQ(LoadMonitorSettings(f).ComPort, 1);  // 0 is not a port

  // Slots 9, 10, 11 and 13 hold the baud rate, stop bits, parity and period. Two stop bits force
  // parity 0, a period of 7 falls back to 10, and a baud rate of 12345 falls back to 19200.
  WriteOption(f, 9, 14400.0f);
  WriteOption(f, 10, 2.0f);
  WriteOption(f, 11, 1.0f);
  WriteOption(f, 13, 7.0f);
  s = LoadMonitorSettings(f);
  EXPECT_EQ(s.BaudRate, 14400);
  EXPECT_EQ(s.ParityMode, 0);  // two stop bits: no parity
  EXPECT_EQ(s.PeriodSeconds, 10);
  WriteOption(f, 9, 12345.0f);
  EXPECT_EQ(LoadMonitorSettings(f).BaudRate, 19200);
}

// A ring laid out as a device keeps it: "MRK" 0xC9 locator ... marker.
std::array<uint8_t, 128> RingWith(int recordStart, uint8_t locator, int markerAt) {
  // All writes wrap modulo 128. The header starts 3 bytes before recordStart, so 0xC9 lands at
  // recordStart and the locator at recordStart + 1. Record bytes 2 to 47 hold 100 + i, so the last
  // one is 147.
  std::array<uint8_t, 128> r{};
  auto put = [&](int at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) r[(at++) % 128] = b;
  };
  put(recordStart - 3, {'M', 'R', 'K', 0xC9, locator});
  for (int i = 2; i < 48; ++i) r[(recordStart + i) % 128] = static_cast<uint8_t>(100 + i);
  put(markerAt, {'M', 'R', 'K', 0x00});
  return r;
}

TEST(CurrentValues, RingSearch) {
  const ControlBlock plain{};
  ValuesRecord rec{};
  // Marker at 124 (no rotation); locator 71: the record starts at 48.
  auto ring = RingWith(48, 71, 124);
  // The marker at 124 takes bytes 124 to 127, so the ring needs no rotation.
  ASSERT_EQ(ExtractRecord(ring, plain, rec), 0);
  EXPECT_EQ(rec[0], 0xC9);
  EXPECT_EQ(rec[47], 147);

  // The marker across the end of the ring: rotated search finds it.
  ring = RingWith(78, 43, 126);
  ASSERT_EQ(ExtractRecord(ring, plain, rec), 0);
  EXPECT_EQ(rec[0], 0xC9);
  EXPECT_EQ(rec[2], 102);

  // Stored with bytes swapped, announced by "V118" in 772-773.
  ControlBlock v118{};
  v118[8] = 'V';
  v118[9] = '1';
  v118[10] = '1';
  v118[11] = '8';
  auto swapped = RingWith(48, 71, 124);
  // Every byte pair is swapped. Only the "V118" tag in bytes 8 to 11 of the control block makes
  // the search swap them back; without the tag, the same ring does not yield the record.
  for (size_t i = 0; i < 128; i += 2) std::swap(swapped[i], swapped[i + 1]);
  ValuesRecord rec2{};
  ASSERT_EQ(ExtractRecord(swapped, v118, rec2), 0);
  EXPECT_EQ(rec2[47], 147);
  EXPECT_NE(ExtractRecord(swapped, plain, rec2) == 0 && rec2[47] == 147, true);

  // No marker, and a locator that puts the record outside the ring.
  EXPECT_EQ(ExtractRecord(std::array<uint8_t, 128>{}, plain, rec), -1);
  EXPECT_EQ(ExtractRecord(RingWith(48, 200, 124), plain, rec), -1);
  EXPECT_EQ(ExtractRecord(RingWith(48, 0, 124), plain, rec), -1);  // 48 bytes from 119
}

}  // namespace
}  // namespace vorn::netmon
