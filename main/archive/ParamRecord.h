#pragma once
// One 16-byte record of the device's parameter-change archive (flash sector
// 5), decoded into a list line and a row of the "0A" table. Texts are UTF-8.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vorn {

constexpr int kParamRecordSize = 16;
constexpr int kParamRecordsPerBlock = 14;
constexpr int kParamBlockSize = kParamRecordSize * kParamRecordsPerBlock;  // 224
constexpr int kParamSector = 5;
constexpr int kParamSectorSize = 0x10000;

struct ParamRow {
  int type = 0;  // 1..8, 0 when the record matched no type
  // List line: date, time, type number, heading, description.
  std::array<std::string, 5> list;
  // F_1BAIT, F_2BAIT, F_3, F_4, F_5, F_6, F_7 (an empty value is " ").
  std::array<std::string, 7> fields;
};

class ParamRecord {
 public:
  // The end marker: first byte 0xFF.
  static bool IsEndMarker(const uint8_t* record) { return record[0] == 0xFF; }

  // `image` is the device's settings image (4096 bytes), used to name the
  // parameters of contract-value records by their sensor descriptors.
  static ParamRow Decode(const uint8_t* record, std::span<const uint8_t> image);

  // Time fields forced into range: day/month 0 or too large, year 0, hour 0
  // or above 24, minute 0 or above 60 all become 1.
  struct Stamp {
    int minute, hour, day, month, year;  // year - 2000
  };
  static Stamp ClampedStamp(const uint8_t* bcd5);  // minute, hour, day, month, year
  // "7.3.2009" re-read as a date and written "07.03.2009" (the table's form).
  static std::string DateText(const Stamp& s);
  // "7.3.2009" as the window lists a record while it is read.
  static std::string ShownDateText(const Stamp& s);
  static std::string TimeText(const Stamp& s);  // "1:5", no padding
  // Date, a space, one more when the hour is below 10, the time.
  static std::string DateTimeText(const Stamp& s);

  // Channel number carried in a channel byte: round(b / 16 + 1).
  static int ChannelOfByte(uint8_t b);
};

// Texts shared by the record decoder and the list rebuilt from the table:
// the heading of a record type (1..8, else ""), the parameter a type 1
// record changes and its unit (by its letter), and the sensor of a zero
// correction.
const char* ParamRecordHeading(int type);
std::string ParamParameterText(uint8_t letter);
std::string ParamParameterUnit(uint8_t letter);
std::string ParamSensorText(int sensor);

}  // namespace vorn
