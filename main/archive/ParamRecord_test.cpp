/*
 * Google Test checks for ParamRecord: clamping of the stamp and the date and time texts, the
 * rounding of the channel byte, a decoded example of each of the eight record types, records that
 * match no type, and parameter names taken from channel descriptors written into a settings image.
 * Rec builds a zeroed 16-byte record with a BCD stamp that defaults to 14:05 on 7.3.09, and F and
 * B chain float and byte writes onto it. BlankImage and SetChannel build the image that Decode
 * searches.
 */
#include "main/archive/ParamRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/Bytes.h"

namespace vorn {
namespace {

using Image = std::vector<uint8_t>;

// With every byte 0xFF, no channel has a medium that names anything, so every contract-value
// record is unnamed.
Image BlankImage() { return Image(4096, 0xFF); }

// The offsets 73 + 64 * (n - 1) must match kChannelsAt and kChannelSize in the decoder. Slots that
// are not given keep 0xFF.
void SetChannel(Image& img, int n, char medium, std::vector<std::pair<char, int>> slots) {
  uint8_t* ch = img.data() + 73 + 64 * (n - 1);
  ch[0] = static_cast<uint8_t>(medium);
  for (size_t s = 0; s < slots.size(); ++s) {
    ch[1 + 2 * s] = static_cast<uint8_t>(slots[s].first);
    ch[2 + 2 * s] = static_cast<uint8_t>(slots[s].second);
  }
}

struct Rec {
  uint8_t b[16];
  // The stamp goes into bytes 3..7 in the order the decoder reads it: minute, hour, day, month,
  // year.
  Rec(uint8_t k, uint8_t b1, uint8_t b2, int minute = 5, int hour = 14, int day = 7, int month = 3,
      int year = 9) {
    std::memset(b, 0, sizeof b);
    b[0] = k;
    b[1] = b1;
    b[2] = b2;
    b[3] = ToBcd(minute);
    b[4] = ToBcd(hour);
    b[5] = ToBcd(day);
    b[6] = ToBcd(month);
    b[7] = ToBcd(year);
  }
  Rec& F(int at, float v) {
    // PutF32 writes the byte layout that GetF32 reads back in the decoder.
    PutF32(b + at, v);
    return *this;
  }
  Rec& B(int at, uint8_t v) {
    b[at] = v;
    return *this;
  }
};

TEST(ParamRecordTime, ClampsAndTexts) {
  struct Case {
    int minute, hour, day, month, year;
    const char* date;
    const char* time;
    const char* dateTime;
  } cases[] = {
      {5, 14, 7, 3, 9, "07.03.2009", "14:5", "07.03.2009 14:5"},
      {5, 0, 7, 3, 9, "07.03.2009", "1:5", "07.03.2009  1:5"},       // 00:05
      {0, 9, 0, 0, 0, "01.01.2001", "9:1", "01.01.2001  9:1"},       // zeros forced to 1
      {61, 25, 32, 13, 10, "01.01.2010", "1:1", "01.01.2010  1:1"},  // out of range
      {30, 24, 31, 12, 99, "31.12.2099", "24:30", "31.12.2099 24:30"},
      {1, 10, 30, 2, 12, "30.2.2012", "10:1", "30.2.2012 10:1"},  // no such day: as written
  };
  // The cases cover these points. Hour 24 and minute 30 are kept because only values above 24 and
  // 60 are forced to 1. Zeros become 1. 30.2.2012 is not a real date, so it stays as written. Hour
  // 0 becomes 1 and brings in the extra space.
  for (const auto& c : cases) {
    Rec r('D', 'T', 0, c.minute, c.hour, c.day, c.month, c.year);
    auto s = ParamRecord::ClampedStamp(r.b + 3);
    EXPECT_EQ(ParamRecord::DateText(s), c.date);
    EXPECT_EQ(ParamRecord::TimeText(s), c.time);
    EXPECT_EQ(ParamRecord::DateTimeText(s), c.dateTime);
  }
}

TEST(ParamRecord, ChannelByte) {
  struct Case {
    uint8_t b;
    int channel;
  } cases[] = {{0x00, 1}, {0x10, 2}, {0x20, 3}, {0x30, 4}, {0x08, 2}, {0x18, 2}, {0x28, 4}};
  // 0x08 gives 1.5, which rounds to 2; 0x18 gives 2.5, which rounds half-even to 2; 0x28 gives
  // 3.5, which rounds to 4.
  for (auto c : cases) EXPECT_EQ(ParamRecord::ChannelOfByte(c.b), c.channel) << int(c.b);
}

// Worked values in these cases: 2e6 is clamped to 1000000 and -5000 to -1000. Bytes 8..11 set to
// 0xFF carry the no-value pattern, so F_5 is " ". Descriptor 'I' 77 is cut to "I7". Byte 15 set to
// 0x10 gives channel 2 and 0x30 gives channel 4.
TEST(ParamRecord, TypesInOrder) {
  Image img = BlankImage();
  struct Case {
    Rec rec;
    int type;
    std::array<const char*, 7> fields;
    const char* description;
  } cases[] = {
      {Rec('P', 0xFF, 'P').F(8, 2e6f).F(12, 760.5f),
       1,
       {"P", "я", "P", "07.03.2009 14:5", "1000000", "760.5", " "},
       "изменение барометрического давления  Новое значение параметра: 1000000.00000 Значение "
       "параметра до коррекции: 760.50000"},
      {Rec('P', 0xFF, 'T').F(8, -5000.f).F(12, 0.25f),
       1,
       {"P", "я", "T", "07.03.2009 14:5", "-1000", "0.25", " "},
       "изменение температуры холодной воды  Новое значение параметра: -1000.00000 Значение "
       "параметра до коррекции: 0.25000"},
      {Rec('P', 0xFF, 'C').B(8, 0xFF).B(9, 0xFF).B(10, 0xFF).B(11, 0xFF).F(12, 0.25f),
       1,
       {"P", "я", "C", "07.03.2009 14:5", " ", "0.25", " "},
       "изменение молярного содержания CO2 в природном газе  Новое значение параметра:  Значение "
       "параметра до коррекции: 0.25000"},  // an erased value has no text
      {Rec('P', 0x20, 2).F(8, 0.125f).F(12, -0.5f),
       2,
       {"P", "3", "2", "07.03.2009 14:5", "0.12500", "-0.50000", " "},
       "коррекция нуля датчика большого перепада давления. Канал №3  Новое значение параметра: "
       "0.12500 Значение параметра до коррекции: -0.50000"},
      {Rec('P', 0xFF, 'E'),
       3,
       {"P", "я", "E", "07.03.2009 14:5", " ", " ", " "},
       "включение настройки режима \"Лето\""},
      {Rec('P', 0xFF, 'D'),
       3,
       {"P", "я", "D", "07.03.2009 14:5", " ", " ", " "},
       "включение настройки режима \"Зима\""},
      {Rec('D', 'T', 0), 4, {"D", "T", " ", "07.03.2009 14:5", " ", " ", " "}, ""},
      {Rec('D', 'C', 0).B(8, 0x30).B(9, 0x08).B(10, 0x15).B(11, 0x04).B(12, 0x10),
       5,
       {"D", "C", " ", "07.03.2009 14:5", "15.04.2010  8:30", " ", " "},
       " Новое значение:  15.4.2010 8:30"},
      {Rec('C', 'I', 9).F(8, 12.5f).B(12, 'D').B(15, 0x10),
       6,
       {"C", " ", " ", "D", "2", "07.03.2009 14:5", " "},
       "Канал №2  выключение контрактного значения. 12.5"},
      {Rec('H', 0, 'E').B(15, 0x30),
       7,
       {"H", " ", "E", "07.03.2009 14:5", "4", " ", " "},
       "Канал №4 включение режима удержания"},
      {Rec('S', 'I', 77).F(8, 3.f),
       8,
       {"S", " ", "I7", "07.03.2009 14:5", "3", " ", "--"},
       "  Новое зн. пар.: 3"},
  };
  for (auto& c : cases) {
    ParamRow row = ParamRecord::Decode(c.rec.b, img);
    ASSERT_EQ(row.type, c.type) << c.description;
    for (size_t i = 0; i < 7; ++i)
      EXPECT_EQ(row.fields[i], c.fields[i]) << c.description << " F" << i;
    // The list keeps the date unpadded, while F_4 carries the padded form.
    EXPECT_EQ(row.list[0], "7.3.2009");  // as read; the table keeps "07.03.2009"
    EXPECT_EQ(row.list[1], "14:5");
    EXPECT_EQ(row.list[2], std::to_string(c.type));
    EXPECT_EQ(row.list[4], c.description);
  }
}

TEST(ParamRecord, UnknownRecordMakesNoRow) {
  Image img = BlankImage();
  // Each of these records fails every branch: an unknown kind, a 'P' record with letter X, and a
  // 'D' record with Q.
  for (Rec r : {Rec('Z', 0, 0), Rec('P', 0xFF, 'X'), Rec('D', 'Q', 0)}) {
    EXPECT_EQ(ParamRecord::Decode(r.b, img).type, 0);
  }
}

TEST(ParamRecord, ContractValueOnWhenOnlyByteEightSaysSo) {
  Image img = BlankImage();
  Rec r('C', 'I', 1);
  // Byte 12 is neither 'E' nor 'D', so byte 8 decides the on/off letter.
  r.B(8, 'E').B(12, 'X');
  ParamRow row = ParamRecord::Decode(r.b, img);
  EXPECT_EQ(row.fields[3], "E");
  EXPECT_NE(row.list[4].find("  включение контрактного значения"), std::string::npos);
}

// Channel 1 has a descriptor in slot 3 that is not 'D', so it has two differential sensors.
// Channel 3 is 'H' with all eight slots filled. The expected values follow the type 8 conversions:
// 20 becomes 1.96133 and 300 becomes 26.8. 'I' 10 is P1, which has no type 8 name and so shows
// "--".
TEST(ParamRecord, NamesFromChannelDescriptors) {
  Image img = BlankImage();
  // Channel 1: orifice gas with two differential-pressure sensors.
  SetChannel(img, 1, 'D', {{'I', 1}, {'1', 0}, {'I', 2}, {'I', 3}, {'F', 2}});
  // Channel 2: flowmeter gas; channel 3: heat.
  SetChannel(img, 2, 'V', {{'I', 5}, {'F', 0}, {'F', 3}});
  SetChannel(img, 3, 'H',
             {{'I', 10}, {'1', 4}, {'I', 14}, {'I', 8}, {'J', 1}, {'2', 4}, {'J', 6}, {'J', 7}});
  struct Case {
    uint8_t type, number;
    float value;
    const char* name6;
    const char* name8;
    const char* unit;
    const char* value8;
    const char* channel;
  } cases[] = {
      {'I', 1, 20.f, "P", "P Канал №1", " МПа", "1.96133", "1"},
      {'1', 0, 300.f, "T", "T Канал №1", "гр.С", "26.8", "1"},
      {'I', 2, 0.5f, "Рдиф.(меньш.)", "Рдиф.(меньш.) Канал №1", " МПа", "0.5", "1"},
      {'I', 3, 0.5f, "Рдиф.(больш.)", "Рдиф.(больш.) Канал №1", " МПа", "0.5", "1"},
      {'F', 2, 7.f, "Qk", "Qk Канал №1", " м3/ч", "7", "1"},
      {'I', 5, 20.f, "P", "P Канал №2", " МПа", "1.96133", "2"},
      {'F', 0, 300.f, "T", "T Канал №2", " гр.С", "26.8", "2"},
      {'F', 3, 12.f, "Qp", "Qp Канал №2", " м3/ч", "12", "2"},
      {'I', 10, 1.f, "P1", "--", " ", "1", " "},
      {'1', 4, 300.f, "T1", "T1 Канал №3", " гр.С", "26.8", "3"},
      {'I', 14, 20.f, "dP1", "dP1 Канал №3", " МПа", "1.96133", "3"},
      {'2', 4, 300.f, "T2", "T2 Канал №3", " гр.С", "26.8", "3"},
  };
  for (const auto& c : cases) {
    Rec on('C', c.type, c.number);
    on.F(8, c.value).B(12, 'E').B(15, 0);
    EXPECT_EQ(ParamRecord::Decode(on.b, img).fields[6], c.name6) << c.name8;
    Rec change('S', c.type, c.number);
    change.F(8, c.value);
    ParamRow row = ParamRecord::Decode(change.b, img);
    EXPECT_EQ(row.fields[6], c.name8);
    EXPECT_EQ(row.fields[1], c.unit) << c.name8;
    EXPECT_EQ(row.fields[4], c.value8) << c.name8;
    EXPECT_EQ(row.fields[5], c.channel) << c.name8;
  }
}

// Channel 4's matching slot replaces channel 1's. With medium 'B' it is the pressure "P"; with
// medium 'W' the match names nothing and F_7 becomes " ". With no match in channel 4, channel 1
// decides, and its slot 3 'D' makes slot 2 the single "Рдиф.".
TEST(ParamRecord, SingleDifferentialSensorAndLastChannelWins) {
  Image img = BlankImage();
  SetChannel(img, 1, 'A', {{'I', 1}, {'1', 0}, {'I', 2}, {'D', 0}});
  SetChannel(img, 4, 'B', {{'I', 2}});  // same descriptor again, later channel
  Rec r('C', 'I', 2);
  r.B(12, 'E');
  EXPECT_EQ(ParamRecord::Decode(r.b, img).fields[6], "P");
  SetChannel(img, 4, 'W', {{'I', 2}});  // matches, but the medium names nothing
  EXPECT_EQ(ParamRecord::Decode(r.b, img).fields[6], " ");
  SetChannel(img, 4, 'L', {{'X', 0}});
  EXPECT_EQ(ParamRecord::Decode(r.b, img).fields[6], "Рдиф.");
}

}  // namespace
}  // namespace vorn
