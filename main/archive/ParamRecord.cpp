/*
 * Decodes one 16-byte record of the parameter-change archive into a ParamRow, which holds a list
 * line and the seven table fields. Decode reads the BCD stamp at bytes 3..7 through ClampedStamp.
 * It then tests the kind byte r[0] and the code bytes r[1], r[2] against the eight record types in
 * a fixed order, and the first branch that matches builds the row through one shared finisher.
 * Contract-value records ('C' and 'S') name their parameter by finding the descriptor pair (r[1],
 * r[2]) in the four channel blocks of the settings image. Floats carrying the device's no-value
 * pattern become NaN, and NaN becomes empty text.
 */
#include "main/archive/ParamRecord.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/Bytes.h"
#include "common/CodePage.h"
#include "common/DateTime.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// The channel blocks start at byte 73 of the settings image. There are four of them, each 64 bytes
// long; byte 0 holds the medium letter and the descriptor pairs follow from byte 1.
constexpr size_t kChannelsAt = 73;
constexpr size_t kChannelSize = 64;

// Every table field is stored as at least one character, so an empty value is written as a single
// space.
std::string OrSpace(const std::string& s) { return s.empty() ? " " : s; }

// Column widths of F_1BAIT .. F_7.
constexpr size_t kWidths[7] = {2, 6, 2, 20, 20, 20, 120};
// A byte is converted through code page 1251, so 0xFF comes out as "я", which is what the tests
// expect in F_2BAIT.
std::string Char(uint8_t c) {
  // One byte of the 1251 page as the table stores it.
  return Cp1251ToUtf8(std::string(1, static_cast<char>(c)));
}

// A device float; NaN when it carries the no-value pattern.
double FloatAt(const uint8_t* p) {
  float v = GetF32(p);
  // The NaN produced here passes through Clamp unchanged and makes Rounded5 and Fixed5 return "".
  return IsNoValue(v) ? std::nan("") : static_cast<double>(v);
}

// Shortest general form of a value rounded to 5 decimals; "" for no value.
std::string Rounded5(double v) {
  // Rounded5 and Fixed5 both print to five decimals but in different forms: 760.5 gives "760.5"
  // from Rounded5 and "760.50000" from Fixed5.
  return std::isnan(v) ? std::string() : FloatToStr(RoundDecimals(v, 5));
}
std::string Fixed5(double v) { return std::isnan(v) ? std::string() : FormatFixed(v, 5); }

// Only type 1 records clamp their values. For example, 2e6 becomes 1000000 and -5000 becomes
// -1000. NaN is returned before std::max and std::min are reached.
double Clamp(double v) {
  if (std::isnan(v)) return v;
  return std::min(std::max(v, -1000.0), 1000000.0);
}

// Only type 8 ('S') records apply a conversion. Pressure multiplies by 0.0980665 and Temperature
// subtracts 273.2.
enum class Conv { None, Pressure, Temperature };

// name6 fills F_7 of a type 6 record, and name8 plus the channel fills F_7 of a type 8 record. An
// empty name8 makes a type 8 record count as unnamed.
struct ParamName {
  int channel = 0;
  std::string name6;  // type 6 name
  std::string name8;  // type 8 name without the channel part, empty when none
  std::string unit;
  Conv conv = Conv::None;
};

// Names of the parameter in `slot` of a channel of medium `m`.
std::optional<ParamName> NameOfSlot(uint8_t m, int slot, bool twoDiff) {
  ParamName n;
  // set returns a copy whose channel is still 0; the caller fills in the channel.
  auto set = [&](const char* n6, const char* n8, const char* unit, Conv c) {
    n.name6 = n6;
    n.name8 = n8;
    n.unit = unit;
    n.conv = c;
    return std::optional<ParamName>(n);
  };
  // Media D, A and S name slots 0..4, with slot 3 named only when twoDiff is set. Media V, B, P
  // and Q name slots 0..2, and H names slots 0..7. Any other medium letter or slot names nothing.
  // The temperature unit of the D/A/S group has no leading space, and the tests expect exactly
  // that.
  switch (m) {
    case 'D':
    case 'A':
    case 'S':
      switch (slot) {
        case 0:
          return set("P", "P", " МПа", Conv::Pressure);
        case 1:
          return set("T", "T", "гр.С", Conv::Temperature);
        case 2:
          // With two differential sensors, slot 2 is the smaller range and slot 3 the larger one.
          return twoDiff ? set("Рдиф.(меньш.)", "Рдиф.(меньш.)", " МПа", Conv::None)
                         : set("Рдиф.", "Рдиф.", " МПа", Conv::None);
        case 3:
          if (twoDiff) return set("Рдиф.(больш.)", "Рдиф.(больш.)", " МПа", Conv::None);
          return std::nullopt;
        case 4:
          return set("Qk", "Qk", " м3/ч", Conv::None);
      }
      return std::nullopt;
    case 'V':
    case 'B':
    case 'P':
    case 'Q':
      switch (slot) {
        case 0:
          return set("P", "P", " МПа", Conv::Pressure);
        case 1:
          return set("T", "T", " гр.С", Conv::Temperature);
        case 2:
          return set("Qp", "Qp", " м3/ч", Conv::None);
      }
      return std::nullopt;
    // P1, P2, dP1D2Dsc and P2D2Dsc have an empty name8, so a type 8 record for them shows "--"
    // while a type 6 record still shows name6.
    case 'H':
      switch (slot) {
        case 0:
          return set("P1", "", "", Conv::None);
        case 4:
          return set("P2", "", "", Conv::None);
        case 1:
          return set("T1", "T1", " гр.С", Conv::Temperature);
        case 5:
          return set("T2", "T2", " гр.С", Conv::Temperature);
        case 2:
          return set("dP1", "dP1", " МПа", Conv::Pressure);
        case 3:
          return set("dP1D2Dsc", "", "", Conv::None);
        case 6:
          return set("dP2", "dP2", " МПа", Conv::Pressure);
        case 7:
          return set("P2D2Dsc", "", "", Conv::None);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// The last channel and slot whose descriptor equals (type, number) decide.
std::optional<ParamName> NameOfDescriptor(uint8_t type, uint8_t number,
                                          std::span<const uint8_t> image) {
  std::optional<ParamName> found;
  // If the image is shorter than 73 + 4 * 64 = 329 bytes, no channel is looked at and the result
  // is nullopt.
  if (image.size() < kChannelsAt + 4 * kChannelSize) return found;
  for (int n = 1; n <= 4; ++n) {
    const uint8_t* ch = image.data() + kChannelsAt + kChannelSize * (n - 1);
    uint8_t m = ch[0];
    // H channels carry eight descriptor pairs (bytes 1..16) and the others six (bytes 1..12).
    int slots = m == 'H' ? 8 : 6;
    // Byte 7 is the type byte of slot 3. The channel has two differential sensors unless that byte
    // is 'D' or 0xFF.
    bool twoDiff = ch[7] != 'D' && ch[7] != 0xFF;
    for (int s = 0; s < slots; ++s) {
      // The loop does not stop at a match, so a later slot or channel replaces an earlier one.
      if (ch[1 + 2 * s] != type || ch[2 + 2 * s] != number) continue;
      // A match in a slot the medium does not name still replaces the result, keeping only the
      // channel and leaving the names empty. An earlier named match is therefore lost; the test
      // with a 'W' channel relies on this.
      found = ParamName{};
      found->channel = n;
      if (auto nm = NameOfSlot(m, s, twoDiff)) {
        *found = *nm;
        // *nm carries channel 0, so the channel is set again after the copy.
        found->channel = n;
      }
    }
  }
  return found;
}

}  // namespace

// The value is rounded half to even. For example, 0x08 gives 1.5, which rounds to 2; 0x18 gives
// 2.5, which rounds to 2; 0x28 gives 3.5, which rounds to 4.
int ParamRecord::ChannelOfByte(uint8_t b) { return static_cast<int>(RoundHalfEven(b / 16.0 + 1)); }

// The bytes are read in the order minute, hour, day, month, year. Hour 24 and minute 60 are kept,
// and the year has no upper bound.
ParamRecord::Stamp ParamRecord::ClampedStamp(const uint8_t* t) {
  Stamp s{FromBcd(t[0]), FromBcd(t[1]), FromBcd(t[2]), FromBcd(t[3]), FromBcd(t[4])};
  if (s.day == 0 || s.day > 31) s.day = 1;
  if (s.month == 0 || s.month > 12) s.month = 1;
  if (s.year == 0) s.year = 1;
  if (s.hour == 0 || s.hour > 24) s.hour = 1;
  if (s.minute == 0 || s.minute > 60) s.minute = 1;
  return s;
}

// The date is written without zero padding and with the year as 2000 + year, for example
// "7.3.2009".
std::string ParamRecord::ShownDateText(const Stamp& s) {
  return std::to_string(s.day) + "." + std::to_string(s.month) + "." +
         std::to_string(2000 + s.year);
}

// The string is re-parsed and reformatted, so "7.3.2009" becomes "07.03.2009". "30.2.2012" does
// not parse and is returned as written.
std::string ParamRecord::DateText(const Stamp& s) {
  const std::string raw = ShownDateText(s);
  // A day the month does not have stays as the device wrote it.
  if (auto d = StrToDate(raw)) return FormatDate(*d);
  return raw;
}

std::string ParamRecord::TimeText(const Stamp& s) {
  return std::to_string(s.hour) + ":" + std::to_string(s.minute);
}

std::string ParamRecord::DateTimeText(const Stamp& s) {
  // The extra space when the hour is below 10 gives "07.03.2009  1:5". The result is cut to 20
  // characters.
  std::string t = DateText(s) + " " + (s.hour < 10 ? " " : "") + TimeText(s);
  return t.substr(0, 20);
}

// r points at 16 bytes. The floats sit at bytes 8 and 12, and 'C' and 'H' records take their
// channel byte from byte 15.
ParamRow ParamRecord::Decode(const uint8_t* r, std::span<const uint8_t> image) {
  ParamRow row;
  const Stamp st = ClampedStamp(r + 3);
  const std::string dt = DateTimeText(st);
  // The list gets the unpadded date, while F_4 gets dt with the padded date. Each field is cut to
  // its kWidths column by UTF-8 prefix and only then turned into " " if empty.
  auto finish = [&](int type, std::array<std::string, 7> f, std::string description) {
    row.type = type;
    row.list = {ShownDateText(st), TimeText(st), std::to_string(type), ParamRecordHeading(type),
                std::move(description)};
    for (size_t i = 0; i < f.size(); ++i) f[i] = OrSpace(Utf8Prefix(f[i], kWidths[i]));
    row.fields = std::move(f);
    return row;
  };
  // The order of the checks matters. A 'P' record with 0xFF in byte 1 matches type 1 only for P,
  // R, C, N or T, and type 3 only for E or D. Any other letter falls through all branches and
  // gives type 0.
  const uint8_t kind = r[0];

  if (kind == 'P' && r[1] == 0xFF &&
      (r[2] == 'P' || r[2] == 'R' || r[2] == 'C' || r[2] == 'N' || r[2] == 'T')) {
    auto nv = Clamp(FloatAt(r + 8));
    auto pv = Clamp(FloatAt(r + 12));
    // The fields use Rounded5 and the description uses Fixed5, both on the same clamped values.
    return finish(1, {"P", Char(0xFF), Char(r[2]), dt, Rounded5(nv), Rounded5(pv), ""},
                  ParamParameterText(r[2]) + "  Новое значение параметра: " + Fixed5(nv) +
                      " Значение параметра до коррекции: " + Fixed5(pv));
  }
  if (kind == 'P' && r[1] != 0xFF) {
    // For a type 2 record, r[2] is the sensor number that ParamSensorText knows as 0..3; any other
    // number gives an empty text. For example, r[1] = 0x20 gives channel 3.
    int channel = ChannelOfByte(r[1]);
    double nv = FloatAt(r + 8), pv = FloatAt(r + 12);
    return finish(
        2, {"P", std::to_string(channel), std::to_string(r[2]), dt, Fixed5(nv), Fixed5(pv), ""},
        ParamSensorText(r[2]) + ". Канал №" + std::to_string(channel) +
            "  Новое значение параметра: " + Fixed5(nv) +
            " Значение параметра до коррекции: " + Fixed5(pv));
  }
  if (kind == 'P' && r[1] == 0xFF && (r[2] == 'E' || r[2] == 'D')) {
    return finish(3, {"P", Char(0xFF), Char(r[2]), dt, "", "", ""},
                  r[2] == 'E' ? "включение настройки режима \"Лето\""
                              : "включение настройки режима \"Зима\"");
  }
  if (kind == 'D' && r[1] == 'T') {
    return finish(4, {"D", "T", "", dt, "", "", ""}, "");
  }
  if (kind == 'D' && r[1] == 'C') {
    // The new clock value sits in bytes 8..12 in the same BCD order. F_5 gets the padded
    // DateTimeText ("15.04.2010  8:30"), while the description gets the unpadded form ("15.4.2010
    // 8:30").
    const Stamp ns = ClampedStamp(r + 8);
    std::string shown = std::to_string(ns.day) + "." + std::to_string(ns.month) + "." +
                        std::to_string(2000 + ns.year) + " " + TimeText(ns);
    return finish(5, {"D", "C", "", dt, DateTimeText(ns), "", ""}, " Новое значение:  " + shown);
  }
  if (kind == 'C') {
    // Byte 12 decides when it is 'E' or 'D'; otherwise byte 8 is used. Byte 8 is also the first
    // byte of the float read below.
    uint8_t onOff = (r[12] == 'E' || r[12] == 'D') ? r[12] : r[8];
    int channel = ChannelOfByte(r[15]);
    auto name = NameOfDescriptor(r[1], r[2], image);
    double v = FloatAt(r + 8);
    std::string text = "Канал №" + std::to_string(channel);
    if (onOff == 'E') text += "  включение контрактного значения";
    if (onOff == 'D') text += "  выключение контрактного значения";
    // The value is printed with FloatToStr without rounding, as in 12.5. In this record type F_4
    // holds the on/off letter, F_5 the channel, F_6 the date-time and F_7 name6.
    text += ". " + (std::isnan(v) ? std::string() : FloatToStr(v));
    return finish(
        6, {"C", "", "", Char(onOff), std::to_string(channel), dt, name ? name->name6 : ""}, text);
  }
  if (kind == 'H') {
    int channel = ChannelOfByte(r[15]);
    std::string text = "Канал №" + std::to_string(channel);
    if (r[2] == 'E') text += " включение режима удержания";
    if (r[2] == 'D') text += " выключение режима удержания";
    return finish(7, {"H", "", Char(r[2]), dt, std::to_string(channel), "", ""}, text);
  }
  if (kind == 'S') {
    auto name = NameOfDescriptor(r[1], r[2], image);
    // A record counts as named only when the descriptor was found and name8 is non-empty. An
    // unnamed record gets an empty unit and channel, "--" in F_7, and a description that starts
    // with the empty name.
    bool named = name && !name->name8.empty();
    double v = FloatAt(r + 8);
    if (named) {
      // For example, 20 becomes 20 * 0.0980665 = 1.96133, and 300 becomes 26.8.
      if (name->conv == Conv::Pressure) v *= 0.0980665;
      if (name->conv == Conv::Temperature) v -= 273.2;
    }
    std::string full = named ? name->name8 + " Канал №" + std::to_string(name->channel) : "";
    // A printable ASCII byte stands for itself and any other byte goes through the code page; the
    // decimal number follows. For example, 'I' and 77 give "I77", which the width of 2 cuts to
    // "I7".
    std::string code =
        (r[1] >= 0x20 && r[1] < 0x7F ? std::string(1, static_cast<char>(r[1])) : Char(r[1])) +
        std::to_string(r[2]);
    return finish(8,
                  {"S", named ? name->unit : "", code, dt, Rounded5(v),
                   named ? std::to_string(name->channel) : "", named ? full : "--"},
                  full + "  Новое зн. пар.: " + Rounded5(v));
  }
  // When no branch matched, the row keeps type 0 and empty strings in every list and field entry.
  return row;
}

namespace {
// The headings are indexed by record type, and index 0 is unused.
const char* const kHeadings[9] = {
    "",
    " Запись об изменении условно-постоянного параметра:",
    " Запись об изменении константы коррекции нуля токового датчика давления:",
    " Запись о переключения настройки вычислителя в \"летний\" или \"зимний\" режимы:",
    " Запись о сбросе итоговых значений вычислителя:",
    " Запись об изменении календаря (часов) вычислителя.",
    " Запись о включении и выключении контрактных значений измеряемых параметров:",
    " Запись о включении и выключении режима удержания мгновенных значений:",
    " Запись о изменении контрактных значений:",
};
}  // namespace

const char* ParamRecordHeading(int type) { return type >= 1 && type <= 8 ? kHeadings[type] : ""; }

namespace {
// The conditionally constant parameters by their letter.
struct ParameterInfo {
  uint8_t letter;
  const char* change;
  const char* unit;
};
constexpr ParameterInfo kParameters[] = {
    {'P', "изменение барометрического давления", " мм рт.ст."},
    {'R', "изменение плотности природного газа при стандартных условиях", " кГ/м3"},
    {'C', "изменение молярного содержания CO2 в природном газе", " проц."},
    {'N', "изменение молярного содержания N2 в природном газе", " проц."},
    {'T', "изменение температуры холодной воды", " *С"},
};
// This is a linear search over the five letters. An unknown letter gives nullptr, which the two
// text functions below turn into "".
const ParameterInfo* ParameterOf(uint8_t letter) {
  for (const ParameterInfo& p : kParameters) {
    if (p.letter == letter) return &p;
  }
  return nullptr;
}
}  // namespace

std::string ParamParameterText(uint8_t letter) {
  const ParameterInfo* p = ParameterOf(letter);
  return p ? p->change : "";
}

std::string ParamParameterUnit(uint8_t letter) {
  const ParameterInfo* p = ParameterOf(letter);
  return p ? p->unit : "";
}

// Only sensors 0..3 have a text; any other number gives "".
std::string ParamSensorText(int sensor) {
  switch (sensor) {
    case 0:
      return "коррекция нуля датчика абсолютного/избыточного давления";
    case 1:
      return "коррекция нуля датчика малого перепада давления";
    case 2:
      return "коррекция нуля датчика большого перепада давления";
    case 3:
      return "коррекция нуля датчика перепада давления";
  }
  return "";
}

}  // namespace vorn
