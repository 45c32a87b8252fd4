// Decoding of current-values records per medium, the grid texts and the
// temperature test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/Bytes.h"
#include "main/monitor/MonitorChannelState.h"
#include "main/monitor/MonitorGrid.h"

namespace vorn {
namespace {

// Unlike the other test's record, every offset from 15 to 31 holds a distinct value: 15.5, 19.5,
// 23.5, 0.25 and 31000.5. This lets each parameter be traced back to the offset it was read from.
CurrentValuesRecord Record(int channel, float p, float t) {
  CurrentValuesRecord r;
  r.Bytes[0] = 0xC9;
  r.Bytes[4] = static_cast<uint8_t>((channel - 1) << 4);
  PutF32(&r.Bytes[7], p);
  PutF32(&r.Bytes[11], t);
  PutF32(&r.Bytes[15], 15.5f);
  PutF32(&r.Bytes[19], 19.5f);
  PutF32(&r.Bytes[23], 23.5f);
  PutF32(&r.Bytes[27], 0.25f);
  PutF32(&r.Bytes[31], 31000.5f);
  return r;
}

// Writes the pattern the record reads as no value. The tests below show it turns a parameter into
// 0 with state 'B', turns a grid cell into "*****", and fails the temperature test.
void SetNoValue(CurrentValuesRecord& r, int offset) {
  PutU32(&r.Bytes[static_cast<size_t>(offset)], 0x7F800001u);
}

// 0xFF has bits 4 and 5 set, giving channel 4. 0xCF has them clear, giving channel 1, whatever the
// other bits hold.
TEST(MonitorRecord, ChannelComesFromBitsFourAndFiveOnly) {
  CurrentValuesRecord r = Record(1, 1, 300);
  r.Bytes[4] = 0xFF;  // other bits set too
  EXPECT_EQ(r.ChannelIndex() + 1, 4);
  r.Bytes[4] = 0xCF;
  EXPECT_EQ(r.ChannelIndex() + 1, 1);
}

struct MediumCase {
  char medium;
  int count;
  std::vector<std::string> names;
  std::vector<std::string> units;
  std::vector<double> values;
};

TEST(MonitorRecord, ParametersPerMedium) {
  // 293.15 becomes 20 after the shift, and the raw pressure 2.0 is scaled by 0.0980665.
  const double t = 293.15 - 273.15, p = 2.0 * 0.0980665;
  // Flowmeter gas (V, B) takes Qp from 23 and Vc from 31. Orifice gas (D, A) takes a differential
  // from 27, scaled by 98.066, and its total from 27 as well. Steam S and Q share five parameters
  // and differ only in the sixth: a scaled differential or an unscaled Qp.
  const std::vector<MediumCase> cases = {
      {'V',
       5,
       {"T", "P", "Qp", "Qc", "Vc"},
       {"град.C", "МПа", "л/час", "кг/час", "м3"},
       {t, p, 23.5, 15.5, 31000.5}},
      {'B',
       5,
       {"T", "P", "Qp", "Qc", "Vc"},
       {"град.C", "МПа", "л/час", "кг/час", "м3"},
       {t, p, 23.5, 15.5, 31000.5}},
      {'D',
       5,
       {"T", "P", "Рдиф.", "Qc", "Vc"},
       {"град.C", "МПа", "КПа", "кг/час", "м3"},
       {t, p, 0.25 * 98.066, 15.5, 0.25}},
      {'A',
       5,
       {"T", "P", "Рдиф.", "Qc", "Vc"},
       {"град.C", "МПа", "КПа", "кг/час", "м3"},
       {t, p, 0.25 * 98.066, 15.5, 0.25}},
      {'S',
       6,
       {"T", "P", "Vk", "M", "Q", "Рдиф."},
       {"град.C", "МПа", "куб/ч", "т/час", "ГКал/ч", "кпа"},
       {t, p, 19.5, 15.5, 23.5, 0.25 * 98.0664952}},
      {'Q',
       6,
       {"T", "P", "Vk", "M", "Q", "Qp"},
       {"град.C", "МПа", "куб/ч", "т/час", "ГКал/ч", "л/час"},
       {t, p, 19.5, 15.5, 23.5, 0.25}},
  };
  for (const MediumCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.medium));
    MonitorChannelState st;
    // The units passed in, "л" and "кг", appear as the Qp and Qc units with "/час" appended. The
    // given time is stored unchanged.
    ASSERT_TRUE(st.Fill(Record(2, 2.0f, 293.15f), c.medium, "л", "кг", 45000.5));
    EXPECT_EQ(st.Medium, c.medium);
    EXPECT_EQ(st.ParamCount, c.count);
    EXPECT_EQ(st.Time, 45000.5);
    for (int i = 0; i < c.count; ++i) {
      const MonitorParam& prm = st.Params[static_cast<size_t>(i)];
      EXPECT_EQ(prm.Name, c.names[static_cast<size_t>(i)]);
      EXPECT_EQ(prm.Unit, c.units[static_cast<size_t>(i)]);
      EXPECT_NEAR(prm.Value, c.values[static_cast<size_t>(i)], 1e-3);
      EXPECT_EQ(prm.State, 'G');
    }
  }
}

TEST(MonitorRecord, UnknownMediumLeavesStateAndInvalidValueIsZeroWithStateB) {
  MonitorChannelState st;
  // Blank and heat media both fail and leave the medium blank.
  EXPECT_FALSE(st.Fill(Record(1, 2, 300), ' ', "", "", 1));
  EXPECT_FALSE(st.Fill(Record(1, 2, 300), 'H', "", "", 1));
  EXPECT_EQ(st.Medium, ' ');
  CurrentValuesRecord r = Record(1, 2, 300);
  // A missing pressure gives value 0 and state 'B', while the temperature keeps state 'G'.
  SetNoValue(r, 7);
  ASSERT_TRUE(st.Fill(r, 'V', "м3", "м3", 1));
  EXPECT_EQ(st.Params[1].Value, 0);
  EXPECT_EQ(st.Params[1].State, 'B');
  EXPECT_EQ(st.Params[0].State, 'G');
}

TEST(MonitorRecord, GridTextsOfGasFlowmeterOrificeAndSteam) {
  const TDateTime now = EncodeDate(2026, 3, 15) + EncodeTime(12, 5, 9);
  MonitorGridColumn g;
  CurrentValuesRecord r = Record(3, 2.0f, 293.15f);
  ASSERT_TRUE(MonitorGridTexts(r, 3, 'V', "м3", "м3", now, g));
  EXPECT_EQ(g.Names[0], "Канал 3 Газ Рас.");
  EXPECT_EQ(g.Names[1], "T град.C");
  EXPECT_EQ(g.Values[1], "20.000");
  EXPECT_EQ(g.Names[2], "Р МПа");
  EXPECT_EQ(g.Values[2], "0.19613");
  EXPECT_EQ(g.Names[3], "Qp м3/час");
  EXPECT_EQ(g.Values[3], "23.500");
  EXPECT_EQ(g.Names[4], "Qc м3/час");
  EXPECT_EQ(g.Names[5], "Время");
  EXPECT_EQ(g.Values[5], "12:05:09");
  EXPECT_EQ(g.Names[6], "Vc итог м3");
  EXPECT_EQ(g.Values[6], "31000.500");

  ASSERT_TRUE(MonitorGridTexts(r, 3, 'D', "м3", "м3", now, g));
  EXPECT_EQ(g.Names[0], "Канал 3 Газ СУ");
  EXPECT_EQ(g.Names[3], "Рдиф. КПа");
  EXPECT_EQ(g.Values[3], "24.517");
  EXPECT_EQ(g.Values[6], "0.250");  // the orifice total is read at 27

  // The missing value at offset 15 shows as asterisks in the steam M row, which is read from that
  // offset.
  SetNoValue(r, 15);
  ASSERT_TRUE(MonitorGridTexts(r, 1, 'S', "м3", "м3", now, g));
  EXPECT_EQ(g.Names[0], "Канал 1 ПарСУ");
  EXPECT_EQ(g.Names[3], "Vk куб/ч");
  EXPECT_EQ(g.Values[4], "*****");
  EXPECT_EQ(g.Names[6], "Рдиф. кпа");
  EXPECT_EQ(g.Values[6], "24.516624");
  EXPECT_EQ(g.Names[7], "Время");
  ASSERT_TRUE(MonitorGridTexts(r, 1, 'Q', "л", "м3", now, g));
  EXPECT_EQ(g.Names[0], "Канал 1 ПарРас.");
  EXPECT_EQ(g.Names[6], "Qp л/час");

  EXPECT_FALSE(MonitorGridTexts(r, 1, ' ', "", "", now, g));
  EXPECT_EQ(MonitorGridHeader()[6], "Канал 4");
  EXPECT_EQ(MonitorGridHeader()[7], "Значения");
}

TEST(MonitorRecord, TemperatureTest) {
  struct Case {
    float t;
    bool ok;
  };
  // A record passes only when its temperature is strictly between 100 and 1300. Both edges fail,
  // as do zero, negatives, infinity and NaN.
  const Case cases[] = {{100.0f, false},       {100.01f, true},
                        {293.15f, true},       {1299.9f, true},
                        {1300.0f, false},      {-5.0f, false},
                        {0.0f, false},         {std::numeric_limits<float>::infinity(), false},
                        {std::nanf(""), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(PlausibleRecord(Record(1, 1, c.t)), c.ok);
  }
  CurrentValuesRecord r = Record(1, 1, 300);
  SetNoValue(r, 11);
  EXPECT_FALSE(PlausibleRecord(r));
}

TEST(MonitorRecord, StatusTextOfTheTrendTable) {
  struct Case {
    uint8_t letter, flags;
    const char* text;
  };
  // D with flags 0x20 and D with no flag give the same text, and the letter 'G' gives an empty
  // one.
  const Case cases[] = {{'Q', 0x00, "НУ"},  {'D', 0x40, "НК"}, {'D', 0x20, "НИП"},
                        {'D', 0x00, "НИП"}, {'D', 0x01, "НД"}, {'G', 0x00, ""}};
  for (const Case& c : cases) EXPECT_EQ(TrendStatusText(c.letter, c.flags), c.text);
}

}  // namespace
}  // namespace vorn
