// Sensor record lookup through the index tables of each settings object.
#include <gtest/gtest.h>

#include "main/device/DeviceKind.h"

#include <memory>
#include <optional>
#include <vector>

#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

std::unique_ptr<DevImage> Make(char kind) {
  return NewSettingsObject(DeviceKindOfLetter(kind).value_or(DeviceKind::Gas));
}

struct LookupCase {
  char object;  // '-' TDevObj, 'H', 'L', 'G', 'P'
  uint8_t medium;
  int channel;
  int slot;
  SensorRef descriptor;
  std::optional<size_t> offset;
};

TEST(SensorLookupTest, DescriptorMustMatchTheMediumsIndexTable) {
  const std::vector<LookupCase> cases = {
      // gas orifice: channel 2 pressure is record 5, channel 1 expects 1
      {'-', 'D', 2, 0, {'I', 5}, 329 + 32 * 5},
      {'-', 'D', 1, 0, {'I', 5}, std::nullopt},
      {'-', 'D', 1, 0, {'I', 1}, 361},
      // region C: the record number is divided by 7
      {'-', 'H', 2, 5, {'C', 8}, 1161 + 32},
      {'-', 'H', 2, 4, {'C', 8}, std::nullopt},
      {'-', 'H', 2, 4, {'C', 4}, 1161},
      {'-', 'A', 3, 4, {'C', 0}, 1161},
      {'-', 'A', 3, 3, {'C', 1}, 1161},
      // no-sensor and erased descriptors
      {'-', 'D', 1, 0, {'D', 1}, std::nullopt},
      {'-', 'D', 1, 0, {0xFF, 0xFF}, std::nullopt},
      {'-', 'D', 1, 0, {'Z', 1}, std::nullopt},
      // an entry of 255 never matches, not even a descriptor carrying 255
      {'-', 'D', 1, 1, {'I', 255}, std::nullopt},
      {'-', 'D', 3, 1, {'I', 8}, 329 + 32 * 8},
      // kind columns per type
      {'-', 'V', 2, 2, {'F', 3}, 841 + 32 * 3},
      {'-', 'V', 2, 2, {'P', 3}, 841 + 32 * 3},
      {'-', 'B', 4, 3, {'F', 5}, 841 + 32 * 5},
      {'-', 'Q', 1, 1, {'2', 0}, 329},
      {'-', 'Q', 1, 1, {'4', 0}, 329},
      {'-', 'V', 1, 1, {'A', 0}, std::nullopt},  // no current column in the gas tables
      {'-', 'W', 2, 0, {'F', 3}, 841 + 32 * 3},
      {'-', 'W', 2, 1, {'F', 3}, std::nullopt},
      // media without a table in the gas object
      {'-', 'L', 1, 0, {'I', 1}, std::nullopt},
      {'-', 'T', 2, 0, {'I', 8}, std::nullopt},
      {'-', '2', 1, 0, {'I', 3}, std::nullopt},
      // heat object: only channel 1 of 'H', channel 2 of 'T'
      {'H', 'H', 1, 0, {'I', 1}, 361},
      {'H', 'H', 2, 0, {'I', 1}, std::nullopt},
      {'H', 'H', 1, 4, {'I', 5}, 329 + 32 * 5},
      {'H', 'H', 1, 5, {'1', 4}, 329 + 32 * 4},
      {'H', 'H', 1, 6, {'I', 6}, std::nullopt},  // past the table's six slots
      {'H', 'T', 2, 0, {'I', 8}, 329 + 32 * 8},
      {'H', 'T', 1, 0, {'I', 8}, std::nullopt},
      {'H', 'D', 1, 0, {'I', 1}, std::nullopt},
      // liquid object: one table for every medium
      {'L', 'L', 1, 0, {'F', 2}, 841 + 64},
      {'L', 'X', 3, 0, {'I', 10}, 329 + 320},
      {'L', 'L', 2, 2, {'1', 4}, 329 + 128},
      {'L', 'L', 3, 2, {'1', 255}, std::nullopt},
      {'L', 'L', 1, 3, {'I', 3}, std::nullopt},
      // steam object: cold-water thermometer in slot 5
      {'G', 'S', 3, 5, {'1', 4}, 329 + 128},
      {'-', 'S', 3, 5, {'1', 4}, std::nullopt},
      {'G', 'Q', 1, 5, {'3', 4}, 329 + 128},
      {'G', 'S', 1, 4, {'F', 2}, 841 + 64},
      {'G', '2', 1, 5, {'F', 2}, 841 + 64},
      {'G', '2', 1, 0, {'I', 3}, 329 + 96},
      {'G', '2', 2, 0, {'I', 3}, std::nullopt},
      {'G', 'P', 1, 0, {'I', 1}, std::nullopt},
      {'G', 'H', 2, 5, {'C', 8}, 1161 + 32},
      // propane object: G2 whatever the medium
      {'P', 'X', 1, 2, {'F', 2}, 841 + 64},
      {'P', 'P', 4, 3, {'F', 5}, 841 + 160},
      {'P', 'P', 1, 4, {'F', 2}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.object << " medium " << c.medium << " ch" << c.channel << " slot" << c.slot
                 << " (" << c.descriptor.type << "," << int(c.descriptor.record) << ")");
    ImageBuilder b('-');
    b.Medium(c.channel, c.medium).Descriptor(c.channel, c.slot, c.descriptor);
    auto obj = Make(c.object);
    ASSERT_TRUE(obj->LoadImage(b.Build()));
    ASSERT_TRUE(obj->SelectChannel(c.channel).Ok());
    const auto rec = obj->SensorRecord(c.slot);
    ASSERT_EQ(rec.has_value(), c.offset.has_value());
    if (rec) {
      EXPECT_EQ(rec->Offset(), *c.offset);
      EXPECT_TRUE(std::equal(rec->Bytes().begin(), rec->Bytes().end(),
                             obj->ImageBytes().begin() + *c.offset));
    }
  }
}

TEST(SensorLookupTest, RecordAddressStaysInsideItsRegion) {
  struct Case {
    uint8_t type;
    uint8_t number;
    std::optional<size_t> offset;
  };
  const std::vector<Case> cases = {
      {'I', 0, 329},           {'J', 15, 809},         {'1', 15, 809},
      {'I', 16, std::nullopt}, {'F', 0, 841},          {'P', 7, 1065},
      {'F', 8, std::nullopt},  {'A', 1, 1129},         {'B', 2, std::nullopt},
      {'C', 6, 1161},          {'C', 7, 1193},         {'C', 20, 1225},
      {'C', 21, std::nullopt}, {'D', 0, std::nullopt}, {0xFF, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << int(c.number));
    EXPECT_EQ(DevImage::RecordAddress(c.type, c.number), c.offset);
  }
}

TEST(SensorLookupTest, SensorRecordFieldsComeFromTheImage) {
  SensorSetup setup{'F', 1000.0f, 12, 55.5f, 'A', {0, 2.5f, 3.5f, 4.5f, 5.5f}, 7};
  ImageBuilder b('-');
  b.Medium(2, 'V');
  ASSERT_TRUE(b.Sensor(2, 2, setup));
  TDevObj obj;
  ASSERT_TRUE(obj.LoadImage(b.Build()));
  obj.SelectChannel(2);
  EXPECT_EQ(obj.SensorDescriptor(2), (SensorRef{'F', 3}));
  const auto rec = obj.SensorRecord(2);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->Offset(), 841u + 96);
  EXPECT_EQ(rec->Type(), 'F');
  EXPECT_FLOAT_EQ(rec->Range(), 1000.0f);
  EXPECT_EQ(rec->Byte6(), 12);
  EXPECT_FLOAT_EQ(rec->ContractValue(), 55.5f);
  EXPECT_EQ(rec->ConversionKind(), 'A');
  EXPECT_EQ(rec->PointCount(), 7);  // byte 14 lies inside c0
  for (int i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(rec->Coefficient(i), 1.5f + i);
  EXPECT_EQ(rec->Coefficient(5), 0.0f);
  EXPECT_EQ(rec->Coefficient(-1), 0.0f);
}

TEST(SensorLookupTest, IndexTableRowsHaveTheDocumentedByteLayout) {
  const auto rows = SensorIndexTable::G1().Rows();
  // byte 25*s + 5*k + n; byte n = 0 of each group is 4
  for (int s = 0; s < 6; ++s) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(rows[25 * s + 5 * k], 4);
  }
  EXPECT_EQ(rows[25 * 0 + 5 * 0 + 2], 5);    // slot 0, I/J, channel 2
  EXPECT_EQ(rows[25 * 3 + 5 * 4 + 1], 1);    // slot 3, C, channel 1
  EXPECT_EQ(rows[25 * 4 + 5 * 1 + 4], 7);    // slot 4, F/P, channel 4
  EXPECT_EQ(rows[25 * 1 + 5 * 3 + 3], 255);  // slot 1, 1..4, channel 3
  EXPECT_EQ(rows[25 * 5 + 5 * 2 + 1], 255);
}

TEST(SensorLookupTest, KindColumns) {
  struct Case {
    uint8_t type;
    std::optional<int> column;
  };
  for (const Case c :
       {Case{'I', 0}, Case{'J', 0}, Case{'F', 1}, Case{'P', 1}, Case{'A', 2}, Case{'B', 2},
        Case{'1', 3}, Case{'4', 3}, Case{'C', 4}, Case{'5', std::nullopt}, Case{'D', std::nullopt},
        Case{0xFF, std::nullopt}, Case{0, std::nullopt}}) {
    EXPECT_EQ(SensorIndexTable::KindColumn(c.type), c.column) << c.type;
  }
  const auto& g3 = SensorIndexTable::G3();
  EXPECT_EQ(g3.Entry(0, 0, 0), 255);  // channel outside 1..4
  EXPECT_EQ(g3.Entry(6, 0, 1), 255);  // slot outside the table
  EXPECT_EQ(g3.Entry(0, 5, 1), 255);
  EXPECT_EQ(g3.Expected(5, 'C', 4), 10);
}

}  // namespace
}  // namespace vorn
