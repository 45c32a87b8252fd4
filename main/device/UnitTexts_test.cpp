// Unit, output quantity and terminal texts of the settings objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

// Covers each unit group and codes outside them: '5', 'C', 'D' and 0xFF must all give empty text.
TEST(UnitTextsTest, SignalUnitText) {
  struct Case {
    uint8_t type;
    const char* text;
  };
  for (const Case c : {Case{'1', "[Ом]"}, Case{'4', "[Ом]"}, Case{'A', "[мА]"}, Case{'B', "[мА]"},
                       Case{'I', "[мА]"}, Case{'J', "[мА]"}, Case{'F', "[Гц]"}, Case{'P', "[ c]"},
                       Case{'5', ""}, Case{'C', ""}, Case{'D', ""}, Case{0xFF, ""}}) {
    EXPECT_EQ(TDevObj::SignalUnitText(c.type), c.text) << c.type;
  }
}

// Loads one image, with channel 3's medium taken from the case, into the gas, heat and propane
// objects and compares their texts for that medium.
TEST(UnitTextsTest, OutputQuantityTextByMedium) {
  struct Case {
    uint8_t medium;
    const char* gas;
    const char* heat;
  };
  // The rows differ only for 'P', which the heat object counts as volume at standard conditions
  // and the gas object does not.
  const std::vector<Case> cases = {
      {'A', "Qс, м3/ч", "Qс, м3/ч"},
      {'B', "Qс, м3/ч", "Qс, м3/ч"},
      {'D', "Qс, м3/ч", "Qс, м3/ч"},
      {'V', "Qс, м3/ч", "Qс, м3/ч"},
      {'P', "", "Qс, м3/ч"},
      {'Q', "Qм, т/ч", "Qм, т/ч"},
      {'S', "Qм, т/ч", "Qм, т/ч"},
      {'L', "", ""},
      {'H', "", ""},
      {0xFF, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    const auto img = ImageBuilder('-').Medium(3, c.medium).Build();
    TDevObj gas;
    TDevObjHeat heat;
    TDevObjC3H8 propane;
    gas.LoadImage(img);
    heat.LoadImage(img);
    propane.LoadImage(img);
    EXPECT_EQ(gas.OutputQuantityText(3), c.gas);
    EXPECT_EQ(heat.OutputQuantityText(3), c.heat);
    EXPECT_EQ(propane.OutputQuantityText(3), "Qм, т/ч");
    // the text names the asked channel, not the current one
    EXPECT_EQ(gas.OutputQuantityText(1), "");
    EXPECT_EQ(heat.OutputQuantityText(5), "");
    EXPECT_EQ(gas.OutputQuantityText(5), "");
    // Asking for texts of channels 1, 3 and 5 must leave the current channel at 0.
    EXPECT_EQ(gas.CurrentChannel(), 0);
  }
}

// A fluid text needs medium 'L', a channel up to 4 and a known flow unit. Channel 1 is expected
// empty while channel 2 carries the case's medium, and channel 5 is expected empty by the range
// check.
TEST(UnitTextsTest, FluidOutputQuantityFollowsTheFlowUnit) {
  struct Case {
    uint8_t medium;
    uint8_t unit;
    int channel;
    const char* text;
  };
  for (const Case c : {Case{'L', 'K', 2, "Qр, кГ/ч"}, Case{'L', 'L', 2, "Qр, л/ч"},
                       Case{'L', 'M', 2, "Qр, м3/ч"}, Case{'L', 'X', 2, ""}, Case{'V', 'M', 2, ""},
                       Case{'L', 'M', 5, ""}, Case{'L', 'M', 1, ""}}) {
    SCOPED_TRACE(testing::Message() << c.medium << c.unit << c.channel);
    TDevObjFluid fluid;
    fluid.LoadImage(ImageBuilder('L').Medium(2, c.medium).FlowUnit(c.unit).Build());
    EXPECT_EQ(fluid.OutputQuantityText(c.channel), c.text);
  }
}

TEST(UnitTextsTest, FlowUnitTexts) {
  struct Case {
    std::string media;  // channels 1..
    uint8_t flowUnit;
    uint8_t stdUnit;
    const char* flow;
    const char* std;
  };
  // Expected texts depend on the media. Flow unit 'L' gives "л" only with 'V', gives "л?" once any
  // channel is 'P', and otherwise gives "м3"; an unknown unit gives "м3". Standard unit 'K' gives
  // "т" when a 'P' channel exists.
  const std::vector<Case> cases = {
      {"D", 'L', 'G', "м3", "г"},   {"V", 'L', 'K', "л", "кг"}, {"V", 'M', 'L', "м3", "л"},
      {"V", 'X', 'M', "м3", "м3"},  {"P", 'L', 'K', "л?", "т"}, {"VP", 'L', 'L', "л?", "л?"},
      {"PV", 'M', 'M', "м3", "м3"}, {"P", 'X', 'G', "м3", "г"}, {"AB", 'L', 'X', "м3", "м3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.media + char(c.flowUnit) + char(c.stdUnit));
    ImageBuilder b('-');
    // The media string fills channels from 1 in order, so "VP" makes channel 1 'V' and channel 2
    // 'P'.
    for (size_t i = 0; i < c.media.size(); ++i) b.Medium(static_cast<int>(i) + 1, c.media[i]);
    b.FlowUnit(c.flowUnit).StdFlowUnit(c.stdUnit);
    TDevObj obj;
    obj.LoadImage(b.Build());
    EXPECT_EQ(obj.FlowUnitText(), c.flow);
    EXPECT_EQ(obj.StdFlowUnitText(), c.std);
  }
}

// For each table, checks the first and last valid records and the first record past the end, plus
// types that have no terminals.
TEST(UnitTextsTest, HeatConnectionText) {
  struct Case {
    SensorRef ref;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{'1', 0}, "XI1.6(7), XI1.13(14)"},
      {{'3', 4}, "XI2.6(7), XI2.13(14)"},
      {{'1', 2}, "Ошибка"},
      {{'I', 0}, "XI1.4(J+), XI1.12(J-)"},
      {{'I', 4}, "XI2.4(J+), XI2.12(J-)"},
      {{'J', 7}, "XI2.1(J+), XI2.9(J-)"},
      {{'I', 11}, "XI3.1(J+), XI3.9(J-)"},
      {{'J', 15}, "XI4.1(J+), XI4.9(J-)"},
      {{'I', 16}, "Ошибка"},
      {{'F', 0}, "XF1.5(F+), XF1.12(F-)"},
      {{'P', 3}, "XF1.8(F+), XF1.15(F-)"},
      {{'F', 7}, "XF2.8(F+), XF2.15(F-)"},
      {{'P', 8}, "Ошибка"},
      {{'A', 0}, "Ошибка"},
      {{'D', 0}, "Ошибка"},
      {{0xFF, 0xFF}, "Ошибка"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDevObjHeat::ConnectionText(c.ref), c.text) << c.ref.type << int(c.ref.record);
  }
}

TEST(UnitTextsTest, VcTotalKeepsTheDeviceBytes) {
  TDevObj obj;
  const uint8_t value[4] = {0x00, 0x50, 0x9A, 0x44};  // 1234.5f
  const uint8_t erased[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  obj.SetVcTotal(2, value);
  obj.SetVcTotal(4, erased);
  // Channels outside 1..4 are dropped by the range check.
  obj.SetVcTotal(0, value);  // ignored
  obj.SetVcTotal(5, value);  // ignored
  EXPECT_FLOAT_EQ(obj.VcTotalValue(2), 1234.5f);
  // The erased pattern is kept as four 0xFF bytes, not turned into a number.
  EXPECT_EQ(obj.VcTotal[3], (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
  // Channel 1 was never set, so its bytes stay zero; the call with channel 0 did not land in slot
  // 0.
  EXPECT_EQ(obj.VcTotal[0], (std::array<uint8_t, 4>{0, 0, 0, 0}));
  // Channel 0 reads 0 from the range check, not from any slot.
  EXPECT_EQ(obj.VcTotalValue(0), 0.0f);
  EXPECT_EQ(obj.DeviceHour, 0);
  EXPECT_EQ(obj.DeviceDate, 0.0);
}

}  // namespace
}  // namespace vorn
