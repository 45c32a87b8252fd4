/*
 * Checks ImageBuilder against the device settings objects. Each preset must load into the object
 * of its kind and show the expected media, sensors and identity. The low-level setters must skip
 * writes outside the image or channel, store texts in 866 and put sensor records at known
 * addresses. Many checks compare whole images before and after the calls, so any stray byte fails.
 */
#include "testing/ImageBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"

namespace vorn {
namespace {

// An unknown letter falls back to gas, as it does in the builder.
std::unique_ptr<DevImage> ObjectFor(char kind) {
  return NewSettingsObject(DeviceKindOfLetter(kind).value_or(DeviceKind::Gas));
}

struct Slot {
  int channel;
  int slot;
  uint8_t type;
};

struct PresetCase {
  const char* name;
  std::function<ImageBuilder(std::string_view)> make;
  char kind;
  std::string media;          // channels 1..4, 0xFF shown as '.'
  std::vector<Slot> sensors;  // slots that must resolve to a record of that type
};

TEST(ImageBuilderTest, PresetsAreConsistentDevices) {
  const std::vector<PresetCase> cases = {
      {"gas orifice",
       ImageBuilder::GasOrifice,
       '-',
       "D...",
       {{1, 0, 'I'}, {1, 1, '1'}, {1, 2, 'I'}}},
      {"gas flowmeter",
       ImageBuilder::GasFlowmeter,
       '-',
       "VVB.",
       {{1, 0, 'I'},
        {1, 1, '1'},
        {1, 2, 'F'},
        {2, 0, 'I'},
        {2, 1, '1'},
        {2, 2, 'F'},
        {3, 0, 'I'},
        {3, 1, 'I'},
        {3, 2, 'P'}}},
      {"air orifice",
       ImageBuilder::AirOrifice,
       '-',
       "A...",
       {{1, 0, 'I'}, {1, 1, '1'}, {1, 2, 'I'}, {1, 3, 'I'}}},
      {"steam",
       ImageBuilder::Steam,
       'G',
       "SQ..",
       {{1, 0, 'I'},
        {1, 1, '1'},
        {1, 2, 'I'},
        {1, 4, 'F'},
        {1, 5, '1'},
        {2, 0, 'I'},
        {2, 1, '1'},
        {2, 2, 'F'},
        {2, 3, 'F'}}},
      {"liquid",
       ImageBuilder::Liquid,
       'L',
       "LL..",
       {{1, 0, 'F'}, {1, 1, 'I'}, {1, 2, '1'}, {2, 0, 'F'}, {2, 1, 'I'}, {2, 2, '1'}}},
      {"heat",
       ImageBuilder::Heat,
       'H',
       "HT..",
       {{1, 0, 'I'}, {1, 1, '1'}, {1, 2, 'I'}, {1, 4, 'I'}, {1, 5, '1'}, {2, 0, 'I'}}},
      {"propane",
       ImageBuilder::Propane,
       'P',
       "PP..",
       {{1, 0, 'I'}, {1, 1, '1'}, {1, 2, 'F'}, {2, 0, 'I'}, {2, 1, '1'}, {2, 2, 'F'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageBuilder b = c.make("0012345");
    EXPECT_EQ(b.Kind(), c.kind);
    // The kind must also be recovered from the image bytes alone, not just from the builder.
    EXPECT_EQ(KindLetter(DeviceKindOfImage(b.Bytes())), c.kind);
    auto obj = ObjectFor(c.kind);
    // Loading must succeed before any field is read back.
    ASSERT_TRUE(obj->LoadImage(b.Build()));
    for (int n = 1; n <= 4; ++n) {
      const char m = c.media[n - 1];
      EXPECT_EQ(obj->MediumOf(n), m == '.' ? 0xFF : static_cast<uint8_t>(m)) << n;
    }
    for (const auto& s : c.sensors) {
      SCOPED_TRACE(testing::Message() << "channel " << s.channel << " slot " << s.slot);
      // SensorRecord takes only a slot, so the channel is selected first.
      ASSERT_TRUE(obj->SelectChannel(s.channel).Ok());
      const auto rec = obj->SensorRecord(s.slot);
      ASSERT_TRUE(rec.has_value());
      EXPECT_EQ(rec->Type(), s.type);
      // A real contract value shows that the slot's record was written, not left blank.
      EXPECT_FALSE(IsNoValue(rec->ContractValue()));
    }
    EXPECT_EQ(obj->DeviceName(), "Ворн-2");
    EXPECT_EQ(obj->SerialNumber(), "0012345");
    // The serial is also read directly from the bytes, without the settings object.
    EXPECT_EQ(DeviceIdentity::SerialDigits(b.Bytes()), "0012345");
    EXPECT_EQ(obj->ProgramOwner(), "НПФ Ворн");
    EXPECT_EQ(obj->ContractHour(), 10);
    // StartOfOperation(9, 1, 2, 2023) reads back as 09:00 on 01-02-2023, confirming the hour, day,
    // month, year order.
    EXPECT_EQ(obj->StartOfOperation().Text(), "09:00  01-02-2023");
    EXPECT_EQ(obj->ProgrammedAt().Text(), "10:00  12-01-2023");
    EXPECT_EQ(obj->ImageBytes()[image::kRegionC], 'D');
    // the same bytes in the gas object name the same channels
    TDevObj gas;
    gas.LoadImage(b.Build());
    EXPECT_EQ(KindLetter(DeviceKindOf(gas)), c.kind);
  }
}

TEST(ImageBuilderTest, SensorRefusesSlotsTheLayoutDoesNotHave) {
  ImageBuilder b('-');
  b.Medium(1, 'D');
  const auto before = b.Build();
  EXPECT_FALSE(b.Sensor(1, 5, SensorSetup{'I'}));  // no slot 5 in G1
  EXPECT_FALSE(b.Sensor(1, 0, SensorSetup{'F'}));  // pressure is never a frequency input
  EXPECT_FALSE(b.Sensor(2, 0, SensorSetup{'I'}));  // channel 2 has no medium
  EXPECT_FALSE(b.Sensor(0, 0, SensorSetup{'I'}));
  EXPECT_FALSE(b.Sensor(1, 0, SensorSetup{'D'}));
  // None of the refused calls may have written anything.
  EXPECT_EQ(b.Build(), before);
  // the steam layout has the cold-water thermometer the gas one lacks
  ImageBuilder steam('G');
  steam.Medium(1, 'S');
  EXPECT_TRUE(steam.Sensor(1, 5, SensorSetup{'1'}));
}

TEST(ImageBuilderTest, WritesOnlyInsideTheImageAndItsChannels) {
  ImageBuilder b('-');
  const auto before = b.Build();
  // Each call lies just past a limit: channels 0 and 5, channel offset 64, a float at 61 ending at
  // 65, slot 8, byte 4096, a float at 4093, two bytes at 4095, and a 20-letter field at 4090
  // needing up to 4111.
  b.Medium(0, 'D').Medium(5, 'D').ChannelByte(1, 64, 1).ChannelFloat(1, 61, 1.0f);
  b.Descriptor(1, 8, SensorRef{'I', 1}).Byte(4096, 1).Float(4093, 1.0f);
  const std::vector<uint8_t> two{1, 2};
  b.Raw(4095, two).Text(4090, 20, "x");
  // Record 16 of type 'I' has no address, so nothing is written.
  b.SensorRecord(16, SensorSetup{'I'});
  EXPECT_EQ(b.Build(), before);
}

TEST(ImageBuilderTest, TextsAreStoredIn866AndCutToTheField) {
  ImageBuilder b('-');
  b.DeviceName("Абвгдежзийкл").Owner("Я");
  const auto& img = b.Bytes();
  // A length byte of 10 shows that twelve letters were cut to the ten the field holds.
  EXPECT_EQ(img[1], 10);
  EXPECT_EQ(img[2], 0x80);  // 'А' in 866
  // The owner field starts at 1273 and holds one letter.
  EXPECT_EQ(img[1273], 1);
  EXPECT_EQ(img[1274], 0x9F);  // 'Я'
  TDevObj obj;
  obj.LoadImage(b.Build());
  EXPECT_EQ(obj.DeviceName(), "Абвгдежзий");
}

TEST(ImageBuilderTest, StartStates) {
  // Starting cleared must match a fresh object's image for that kind.
  EXPECT_EQ(ImageBuilder('-').Build(), TDevObj().ImageBytes());
  EXPECT_EQ(ImageBuilder('H').Build(), TDevObjHeat().ImageBytes());
  for (uint8_t v : ImageBuilder('-', ImageBuilder::Start::Erased).Build()) ASSERT_EQ(v, 0xFF);
  for (uint8_t v : ImageBuilder('-', ImageBuilder::Start::Zeroed).Build()) ASSERT_EQ(v, 0);
  EXPECT_EQ(ImageBuilder('x').Kind(), '-');
}

TEST(ImageBuilderTest, SensorRecordBytes) {
  ImageBuilder b('-', ImageBuilder::Start::Erased);
  // Puts record 4 of type '1' in channel 2, slot 1.
  b.SensorAt(2, 1, 4, SensorSetup{'1', 0, 0, 293.15f, 'P', {-100, 0, 0, 2.6f, 273.15f}});
  const auto& img = b.Bytes();
  // Channel 2 starts at 73 + 64, and slot 1's descriptor sits at offsets 3 and 4.
  EXPECT_EQ(img[73 + 64 + 3], '1');
  EXPECT_EQ(img[73 + 64 + 4], 4);
  // Record 4 of type '1' sits at 329 + 32 * 4 = 457.
  const size_t r = 329 + 32 * 4;
  EXPECT_EQ(img[r], '1');
  // The contract value is at +7, the conversion kind at +11 and the coefficients from +12 every 4
  // bytes, the fifth at +28.
  EXPECT_FLOAT_EQ(GetF32(&img[r + 7]), 293.15f);
  EXPECT_EQ(img[r + 11], 'P');
  EXPECT_FLOAT_EQ(GetF32(&img[r + 12]), -100.0f);
  EXPECT_FLOAT_EQ(GetF32(&img[r + 28]), 273.15f);
  // The bytes just before and after the 32-byte record keep the erased 0xFF.
  EXPECT_EQ(img[r - 1], 0xFF);
  EXPECT_EQ(img[r + 32], 0xFF);
}

}  // namespace
}  // namespace vorn
