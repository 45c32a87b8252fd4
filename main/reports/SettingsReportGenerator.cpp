/*
 * Writes the device settings description line by line. Build runs General for identification and
 * options, then either the four-channel loop or the heat device's two fixed channels. Each medium
 * section calls SensorBlock for its sensor slots, and air orifices and cold water add an eight-row
 * check table from CheckTablePoint. Lines collect in lines_, while Put leaves text pending for the
 * next Line to complete. Sensor records are read from whichever channel is selected, so every read
 * must follow that channel's SelectChannel.
 */
#include "main/reports/SettingsReportGenerator.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "common/Numbers.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"

namespace vorn {

namespace {

// Pressures are multiplied by this to print in kPa; temperatures are shifted by kKelvin to print
// in °C.
constexpr double kKgfToKPa = 98.0665;
constexpr double kKelvin = 273.15;
// The orifice area term is constant·d², so OrificeSection recovers d as the square root of the
// term divided by the medium's constant.
constexpr double kGasConstant = 21.09;
constexpr double kSteamConstant = 0.001252;
// Nominal temperatures of the check-table rows, first row to last.
constexpr std::array<double, 8> kNominalK{253.15, 263.15, 268.15, 273.15,
                                          278.15, 283.15, 293.15, 303.15};
// kSignal and kFunction are padded with dots to 36 characters, the width of the other dotted
// labels, so every value starts in the same column.
const std::string kSignal = "Сигнал датчика......................";
const std::string kFunction = "Функция преобразования..............";
const std::string kTable = "Кусочно-линейная аппроксимация";
const std::string kPoints = "Количество точек:  ";
// 29 is the width of "Выходной сигнал:   " plus the ten blanks after it, so the output block's
// continuation lines align with its value.
const std::string kIndent29(29, ' ');

// General number text; nothing for a value that is not a finite number.
std::string Num(double v) { return FloatToStrSettings(v); }

std::string Width(double v, int decimals) {
  // Ten blanks keep the column width when a value is NaN, as for a check-table row without a
  // sensor.
  if (!std::isfinite(v)) return std::string(10, ' ');
  return FormatWidth(v, 10, decimals);
}

std::string UsedText(bool used) { return used ? "Используется" : "Не используется"; }

// Unit letters of the flow settings and their texts; a letter a line does
// not accept reads as no unit.
struct UnitName {
  uint8_t letter;
  const char* text;
};
constexpr UnitName kFlowUnits[] = {{'G', "г/ч"}, {'K', "кГ/ч"}, {'L', "л/ч"}, {'M', "м3/ч"}};
constexpr UnitName kMassFlowUnits[] = {{'K', "кг/ч"}, {'T', "т/ч"}};

template <size_t N>
std::string UnitText(const UnitName (&table)[N], uint8_t letter, std::string_view accepted) {
  // The accepted set filters by line. FlowUnit "K" reads as no unit for gas readings (accepted
  // "LM") but as "кГ/ч" for liquid ones (accepted "MLK").
  if (accepted.find(static_cast<char>(letter)) == std::string_view::npos) return "";
  for (const UnitName& u : table) {
    if (u.letter == letter) return u.text;
  }
  return "";
}

// Month bytes are BCD, so October is 0x10; a month outside the listed ones leaves the name empty.
std::string SummerMonthName(uint8_t bcd) {
  switch (bcd) {
    case 0x02:
      return "февраля";
    case 0x03:
      return "марта";
    case 0x04:
      return "апреля";
    default:
      return "";
  }
}

std::string WinterMonthName(uint8_t bcd) {
  switch (bcd) {
    case 0x09:
      return "сентября";
    case 0x10:
      return "октября";
    case 0x11:
      return "ноября";
    default:
      return "";
  }
}

std::string ThermometerSuffix(uint8_t type) {
  switch (type) {
    case '1':
      return "П, W100/W0=1.3850";
    case '2':
      return "П, W100/W0=1.3910";
    case '3':
      return "М, W100/W0=1.4260";
    default:
      // Any type other than "1" to "3" gets this suffix, type "4" included.
      return "М, W100/W0=1.4280";
  }
}

bool IsThermometer(uint8_t type) { return type >= '1' && type <= '4'; }

}  // namespace

SettingsReportGenerator::SettingsReportGenerator(DevImage& obj, DeviceKind kind,
                                                 const SettingsReportHooks& hooks)
    : obj_(obj), kind_(kind), hooks_(hooks) {}

void SettingsReportGenerator::Put(std::string_view text) { pending_ += text; }

void SettingsReportGenerator::Line(std::string_view text) {
  pending_ += text;
  // A moved-from string has an unspecified value, so clearing guarantees pending_ is empty for the
  // next Put.
  lines_.push_back(std::move(pending_));
  pending_.clear();
}

void SettingsReportGenerator::Dashes(int count) {
  Line(std::string(static_cast<size_t>(count), '-'));
}

void SettingsReportGenerator::Append(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) Line(l);
}

SettingsReportGenerator::Unit SettingsReportGenerator::Pressure() const {
  // A Unit prints a stored value v as v·scale + offset followed by its text: 6 kgf/cm² prints as
  // 588.399 kPa, 293.15 K as 20 °C. IsVariant changes the spelling and drops the leading blank.
  return {IsVariant() ? "КПа" : " кПа", kKgfToKPa, 0};
}
SettingsReportGenerator::Unit SettingsReportGenerator::Temperature() const {
  return {IsVariant() ? "гр.C" : " гр.C", 1, -kKelvin};
}
SettingsReportGenerator::Unit SettingsReportGenerator::Flow() const {
  return {IsVariant() ? "куб.м/ч" : " м3/ч", 1, 0};
}

std::vector<std::string> SettingsReportGenerator::Build() {
  // Both buffers are reset at the start, so a second Build starts from nothing.
  lines_.clear();
  pending_.clear();
  General();
  if (kind_ == DeviceKind::Heat) {
    HeatChannels();
  } else {
    Channels();
  }
  // Text left by a Put with no Line after it becomes a last line of its own.
  if (!pending_.empty()) Line();
  return std::move(lines_);
}

std::string SettingsReportGenerator::OutputQuantity(int channel) const {
  // The static casts rely on kind_ naming the object's class. Propane and steam need no cast;
  // steam chooses between mass flow and heat by its output parameter.
  switch (kind_) {
    case DeviceKind::Gas:
      return static_cast<const TDevObj&>(obj_).OutputQuantityText(channel);
    case DeviceKind::Heat:
      return static_cast<const TDevObjHeat&>(obj_).OutputQuantityText(channel);
    case DeviceKind::Liquid:
      return static_cast<const TDevObjFluid&>(obj_).OutputQuantityText(channel);
    case DeviceKind::Propane:
      return "Qм, т/ч";
    case DeviceKind::Steam:
      return obj_.SteamOutputParameter() == 0 ? "Qм, т/ч" : "G, гкал/ч";
  }
  return "";
}

ConversionTableEntry* SettingsReportGenerator::Table(int slot) {
  // Only gas, heat and liquid objects give a conversion table. The rest give none, which
  // ConversionValue turns into 0 for a table sensor.
  switch (kind_) {
    case DeviceKind::Gas:
      return static_cast<TDevObj&>(obj_).ConversionTable(slot);
    case DeviceKind::Heat:
      return static_cast<TDevObjHeat&>(obj_).ConversionTable(slot);
    case DeviceKind::Liquid:
      return static_cast<TDevObjFluid&>(obj_).ConversionTable(slot);
    default:
      return nullptr;
  }
}

void SettingsReportGenerator::General() {
  const bool gas = kind_ == DeviceKind::Gas;
  const bool heat = kind_ == DeviceKind::Heat;
  const bool liquid = kind_ == DeviceKind::Liquid;
  const bool propane = kind_ == DeviceKind::Propane;
  const bool steam = kind_ == DeviceKind::Steam;

  Line();
  std::string name = obj_.DeviceName();
  if (propane || liquid)
    name += obj_.ChannelCount() == '4' ? " (4-х канальный)" : " (2-х канальный)";
  Line("Прибор:             " + name);
  Line("Зав. N:             " + obj_.SerialNumber());
  Line("Владелец программы: " + obj_.ProgramOwner());
  Line("Настройку произвел: " + obj_.SetupBy());
  Line("Владелец:           " + obj_.Owner());
  Line("Объект:             " + obj_.Object());
  Line("Версия программы:   " + obj_.ProgramVersion());
  Line("Запись программы:   " + obj_.ProgrammedAt().Text());
  // The heat device prints its start of operation unshifted; every other kind prints the shifted
  // one.
  const ClockStamp start = heat ? obj_.StartOfOperation() : obj_.StartOfOperationShifted();
  Line("Начало работы:      " + start.Text());
  Line();

  Line("Автоматический перевод");
  // Only "A" enables the automatic switch and the two lines naming its months.
  const bool daylight = obj_.DaylightSaving() == 'A';
  Line(std::string("на зимнее/летнее время:      ") + (daylight ? "Разрешен" : "Не используется"));
  if (daylight) {
    Line("Переход на летнее время в 03 часа в последнее воскресенье " +
         SummerMonthName(obj_.SummerMonth()));
    Line("Переход на зимнее время в 03 часа в последнее воскресенье " +
         WinterMonthName(obj_.WinterMonth()));
    Line();
  }
  if (!heat) {
    Line("Контрактный час:             " + std::to_string(obj_.ContractHour()));
    const uint8_t avg = obj_.AveragingTime();
    // Averaging byte 24 reads as one hour and 240 as a tenth of an hour; any other value leaves
    // the text empty.
    Line(std::string("Время усреднения параметров: ") + (avg == 24    ? "1 час"
                                                         : avg == 240 ? "0,1 часа"
                                                                      : ""));
  }
  if (gas) {
    const uint8_t method = obj_.CompressibilityMethod();
    std::string text = "Не используется";
    // "G" and "N" share the standard's text, and "M" is the oil gas method. Only these three add
    // the substitute compressibility line.
    if (method == 'G' || method == 'N') text = "По \"п.4 ГОСТ 30319.2-2015\"";
    if (method == 'M') text = "По \"MP 113-03\" (нефтяной газ)";
    Line("Коэффициент сжимаемости:     " + text);
    if (method == 'G' || method == 'M' || method == 'N') {
      Line("Коэффициент сжимаемости при ");
      Line("невозможности расчета:       " + Num(obj_.SubstituteCompressibility()));
    }
  }
  if (!liquid) {
    Line(std::string("Выбор режима \"Зима/Лето\":    ") +
         (obj_.WinterSummerMode() == 'W' ? "Установлен" : "Не установлен"));
    Line(std::string("Сигнализация НС (светодиод): ") +
         (obj_.AlarmLedMode() == 'U' ? "При всех НС кроме НУ" : "При всех НС"));
  }
  // Pressure correction is shown for gas, steam and propane devices; temperature correction for
  // propane only.
  if (!liquid && !heat) {
    Line("Коррекция датчиков давления: " + UsedText(obj_.PressureCorrection() == 'C'));
  }
  if (propane) {
    Line("Коррекция датч. температуры: " + UsedText(obj_.TemperatureCorrection() == 'C'));
  }
  if (!heat) Line("Автом. вкл. контрактных зн.: " + UsedText(obj_.AutoContractValues() == 'A'));
  OutputLines();
  if (steam) ColdWaterSensor();
  Line();
  Line();

  // Units of the flow sensor readings (a device with propane channels marks
  // them as doubtful), of the standard flow and of the propane mass flow.
  auto readings = [&](std::string_view accepted, std::string_view mark) {
    const std::string unit = UnitText(kFlowUnits, obj_.FlowUnit(), accepted);
    Line("Единицы регистрации показаний");
    Line("датчика расхода, Qр:         " + unit + (unit.empty() ? "" : std::string(mark)));
  };
  if (gas) {
    // A gas device can print the readings block twice: plain for its "V" channels and marked "?"
    // for its "P" channels. An unaccepted unit prints empty and drops the mark.
    if (obj_.AnyChannelHasMedium('V')) readings("LM", "");
    if (obj_.AnyChannelHasMedium('P')) readings("LM", "?");
    // The standard flow unit line is left out when any channel carries medium "Q".
    if (!obj_.AnyChannelHasMedium('Q')) {
      Line("Единицы регистрации приведенного");
      Line("расхода, Qc/Qm:              " + UnitText(kFlowUnits, obj_.StdFlowUnit(), "GKLM"));
    }
  }
  if (propane) {
    readings("LM", "");
    Line("Единицы регистрации массового");
    Line("расхода, Qm:                 " + UnitText(kMassFlowUnits, obj_.StdFlowUnit(), "KT"));
  }
  if (liquid) {
    readings("MLK", "");
    // The density line appears only for unit "K"; a non-finite density leaves the number blank
    // before the unit.
    if (obj_.FlowUnit() == 'K') {
      const double density = obj_.LiquidDensity();
      Line("Плотность жидкости при р.у.  " +
           (std::isfinite(density) ? FormatFixed(density, 6) : std::string()) + " кГ/м3");
    }
  }
  // Hooks are optional, and only gas and heat devices get the contract values table.
  if ((gas || heat) && hooks_.contractValues) Append(hooks_.contractValues());
}

void SettingsReportGenerator::OutputLines() {
  const uint8_t index = obj_.OutputChannel();
  // Bytes 0 to 3 name channels 1 to 4; anything larger means no output.
  if (index > 3) {
    Line(std::string("Выходной сигнал:   ") + "          Не используется");
    return;
  }
  const int channel = index + 1;
  const std::string quantity = OutputQuantity(channel);
  const size_t space = quantity.find(' ');
  // The unit is whatever follows the first blank of the quantity: "Qм, т/ч" gives "т/ч", and a
  // quantity with no blank gives none.
  const std::string unit = space == std::string::npos ? "" : quantity.substr(space + 1);
  const double c = obj_.OutputCoefficient();
  // The coefficient's sign carries the signal kind: zero or positive is frequency (Hz per unit),
  // negative or NaN is current (unit per mA). Only the magnitude is printed, so c = −12.5 on "Qм,
  // т/ч" reads "Токовый" with 12.5 in six decimals and "т/ч/мА".
  const bool frequency = c >= 0;
  const std::string coefficientUnit = frequency ? " Гц/" + unit : " " + unit + "/мА";
  Line(std::string("Выходной сигнал:   ") + "          " + (frequency ? "Частотный" : "Токовый") +
       ", форм. для канала " + std::to_string(channel));
  if (kind_ == DeviceKind::Steam) Line(kIndent29 + "Параметр: " + quantity);
  const std::string k =
      std::isfinite(c) ? FormatFixed(RoundSignificant(std::fabs(c), 6), 6) : std::string();
  Line(kIndent29 + "Кпр.= " + k + coefficientUnit);
  const long long hold = static_cast<long long>(RoundHalfEven(obj_.OutputHoldSeconds()));
  Line(kIndent29 + "время удержания " + std::to_string(hold) + " с");
}

// The cold-water thermometer of a steam device: slot 5 of the first steam
// channel.
void SettingsReportGenerator::ColdWaterSensor() {
  Line();
  Line();
  Line("Датчик Тхв:    ");
  std::optional<TSensorRecord> rec;
  // The first channel with steam medium "Q" or "S" is selected and its slot 5 is read. That
  // selection stays; a device without such a channel prints "Нет датчика".
  for (int n = 1; n <= 4; ++n) {
    const uint8_t m = obj_.MediumOf(n);
    if (m != 'Q' && m != 'S') continue;
    obj_.SelectChannel(n);
    rec = obj_.SensorRecord(5);
    break;
  }
  if (!rec || !IsThermometer(rec->Type())) {
    Line("Нет датчика");
    return;
  }
  Line(kSignal + "Термосопротивление " + Num(-static_cast<double>(rec->Coefficient(0))) +
       ThermometerSuffix(rec->Type()));
}

void SettingsReportGenerator::SensorBlock(int slot, std::string_view label, const Unit& unit) {
  Line();
  Line(label);
  const std::optional<TSensorRecord> rec = obj_.SensorRecord(slot);
  // A missing record and sensor type "D" both count as no sensor.
  if (!rec || rec->Type() == 'D') {
    Line("Нет датчика");
    return;
  }
  const float contract = rec->ContractValue();
  // The contract value is converted into the block's unit; a non-finite one prints "Не задано".
  Line("Контрактное значение,максимальное..." +
       (std::isfinite(contract) ? Num(contract * unit.scale + unit.offset) + unit.text
                                : std::string("Не задано")));
  const uint8_t type = rec->Type();
  const double c0 = rec->Coefficient(0);
  const double c1 = rec->Coefficient(1);
  // Thermometers print only their nominal resistance −c0 and their type, with no range or
  // conversion lines.
  if (IsThermometer(type)) {
    Line(kSignal + "Термосопротивление " + Num(-c0) + ThermometerSuffix(type));
    return;
  }
  // Propane, steam and liquid devices spell mA in Latin letters; gas and heat devices spell it in
  // Cyrillic.
  const bool latin =
      kind_ == DeviceKind::Propane || kind_ == DeviceKind::Steam || kind_ == DeviceKind::Liquid;
  // span is the signal range the conversion is scaled over: 16 for 4-20 mA, 5 for 0-5 mA, or the
  // sensor's range for frequency.
  double span = 0;
  switch (type) {
    case 'A':
    case 'I':
      Line(kSignal + (latin ? "Ток 4-20 mA" : "Ток 4-20 мА"));
      span = 16;
      break;
    case 'B':
    case 'J':
      Line(kSignal + (latin ? "Ток 0-5 mA" : "Ток 0-5 мА"));
      span = 5;
      break;
    case 'F': {
      span = rec->Range();
      Line(kSignal + "Частота 0-" + Num(span) + " Гц");
      const uint8_t seconds = rec->Byte6();
      // Integration times above 240 s print as undetermined.
      Line("Время интегрирования сигнала........" +
           (seconds <= 240 ? std::to_string(seconds) + " с" : std::string("Неопределено")));
      break;
    }
    case 'P': {
      // For pulse sensors, c0/3600 is the volume per pulse, c0 divided by Range() the maximum
      // flow, and c1 the zero cutoff. They return before the conversion lines.
      Line(kSignal + "Счетные импульсы, " + Num(c0 / 3600) + " куб.м/имп");
      const double period = rec->Range();
      Line("Максимальный расход................." + (std::isfinite(period) && period > 0
                                                         ? Num(c0 / period) + " куб.м/ч"
                                                         : std::string("Неопределен")));
      Line("Отсечка нуля........................" + Num(c1) + " куб.м/ч");
      return;
    }
    default:
      Line(kSignal + "Ошибка настройки");
      return;
  }
  switch (rec->ConversionKind()) {
    case 'A':
      TableKind(slot, *rec);
      break;
    case 'L':
      Line(kFunction + "Линейная");
      // The limits are the conversion at full and zero signal, in the block's unit. For example,
      // c0 = 0.5 and c1 = 0 over span 16 give an upper limit of 8 kgf/cm², printed as 784.532 kPa,
      // and a lower limit of 0.
      Line("Верхний  предел датчика............." +
           Num((c0 * span + c1) * unit.scale + unit.offset) + " " + unit.text);
      Line("Нижний   предел датчика............." + Num(c1 * unit.scale + unit.offset) + " " +
           unit.text);
      break;
    case 'Z':
      Line(kFunction + "Линейная");
      Line("Верхний  предел датчика............." + Num(c0 * span * unit.scale + unit.offset) +
           " " + unit.text);
      break;
    default:
      // Any other conversion kind prints the label with no function name.
      Line(kFunction);
      break;
  }
}

void SettingsReportGenerator::TableKind(int slot, const TSensorRecord& rec) {
  ConversionTableEntry* entry = Table(slot);
  const bool hasTable = entry != nullptr && !entry->IsFree();
  switch (kind_) {
    case DeviceKind::Gas:
      // For a gas table sensor, a missing or free table is a setting error. Otherwise the record's
      // point count is printed and also written into the table entry, changing the object's table
      // store.
      if (!hasTable) {
        Line(kFunction + "Ошибка настройки");
        return;
      }
      Line(kFunction + kTable);
      Line(kPoints + std::to_string(rec.PointCount()));
      entry->pointCount = rec.PointCount();
      return;
    case DeviceKind::Heat:
      Line(kFunction + kTable);
      // The heat device prints the table's own point count, not the record's.
      Line(kPoints +
           (hasTable ? std::to_string(entry->pointCount) : std::string("Ошибка настройки")));
      return;
    default:
      Line(kFunction + kTable);
      return;
  }
}

void SettingsReportGenerator::PressureBlock(int slot) {
  const std::optional<TSensorRecord> rec = obj_.SensorRecord(slot);
  // Byte 6 "I" marks a gauge sensor. A missing record gets the absolute label, then "Нет датчика"
  // from SensorBlock.
  const bool gauge = rec && rec->Byte6() == 'I';
  SensorBlock(slot,
              gauge ? "Датчик избыточного давления:" : "Датчик абсолютного давления:", Pressure());
}

void SettingsReportGenerator::Channels() {
  for (int n = 1; n <= 4; ++n) {
    // Each channel is selected before its medium and records are read, which leaves channel 4
    // selected after the loop.
    obj_.SelectChannel(n);
    Line();
    // The channel prefix stays pending, so the medium name or "Не рабочий" completes the same
    // line.
    Put("Канал  " + std::to_string(n) + ":   ");
    const uint8_t medium = obj_.Medium();
    if (!MediumSection(medium)) {
      Line("Не рабочий");
      Dashes(72);
      continue;
    }
    // Only channels with a known medium get the channel history block.
    if (hooks_.channelMode) Append(hooks_.channelMode(n));
  }
}

// The section of a medium this generator knows; false for any other.
bool SettingsReportGenerator::MediumSection(uint8_t medium) {
  // The device kind names the medium of its last special channel; the other
  // channels of a mixed device (gas, air, steam beside a liquid channel) are
  // described by their own medium, as their archives are stored.
  switch (kind_) {
    // Kind-specific media are tried first; a medium the kind does not claim falls through to the
    // general switch, so a steam device's air channel still gets its air section. Medium "L"
    // appears only here, so outside a liquid device it reads as not working.
    case DeviceKind::Propane:
      if (medium != 'P') break;
      Line("Сжиженый пропан");
      FlowmeterSection();
      return true;
    case DeviceKind::Steam:
      if (medium == 'S') {
        Line("ПАР (СУ)");
        OrificeSection(kSteamConstant);
        SensorBlock(4, "Датчик расхода конденсата:", Flow());
        return true;
      }
      if (medium == 'Q') {
        Line("ПАР (С РАСХОДОМЕРОМ)");
        FlowmeterSection();
        SensorBlock(3, "Датчик расхода конденсата:", Flow());
        return true;
      }
      break;
    case DeviceKind::Liquid:
      if (medium != 'L') break;
      Line("Учет расхода жидкости");
      LiquidSection();
      return true;
    default:
      break;
  }
  // Air and gas, each by orifice or flowmeter, plus cold water are handled here; "P", "Q" and "S"
  // repeat the kind-specific sections. Any other byte makes the caller print "Не рабочий".
  switch (medium) {
    case 'A':
      Line("СЖАТЫЙ ВОЗДУХ (СУ)");
      OrificeSection(kGasConstant);
      AirCheckTable();
      return true;
    case 'B':
      Line("СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)");
      FlowmeterSection();
      return true;
    case 'D':
      Line("ГАЗ (СУ)");
      OrificeSection(kGasConstant);
      return true;
    case 'P':
      Line("Сжиженый пропан");
      FlowmeterSection();
      return true;
    case 'Q':
      Line("ПАР (С РАСХОДОМЕРОМ)");
      FlowmeterSection();
      SensorBlock(3, "Датчик расхода конденсата:", Flow());
      return true;
    case 'S':
      Line("ПАР (СУ)");
      OrificeSection(kSteamConstant);
      SensorBlock(4, "Датчик расхода конденсата:", Flow());
      return true;
    case 'V':
      Line("ГАЗ (С РАСХОДОМЕРОМ)");
      FlowmeterSection();
      return true;
    case 'W':
      Line("ХОЛОДНАЯ ВОДА");
      ColdWaterSection();
      return true;
    default:
      return false;
  }
}

void SettingsReportGenerator::OrificeSection(double mediumConstant) {
  Dashes(72);
  PressureBlock(0);
  Line();
  // With a second differential sensor, slot 2 is the small-range ДД2 and slot 3 the large-range
  // ДД1; with one sensor, slot 2 alone is used.
  if (obj_.ChannelRecord().HasSecondDiffSensor()) {
    Line("Количество дифманометров:   2");
    SensorBlock(2, "Дифманометр ДД2 (малые перепады):", Pressure());
    SensorBlock(3, "Дифманометр ДД1 (большие перепады):", Pressure());
  } else {
    Line("Количество дифманометров:   1");
    SensorBlock(2, "Дифманометр", Pressure());
  }
  SensorBlock(1, "Датчик температуры:", Temperature());
  Line();
  const TChannelRecord ch = obj_.ChannelRecord();
  // An area term of 52725 with constant 21.09 gives d = 50 mm. BetaPow4 = 0.0625 then gives β =
  // 0.5 and a pipe diameter of 100 mm.
  const double d = std::sqrt(ch.OrificeAreaTerm() / mediumConstant);
  const double beta = std::pow(static_cast<double>(ch.BetaPow4()), 0.25);
  Line("Диаметр диафрагмы при 20гр.C........" + Num(d) + " мм");
  Line("Диаметр трубопровода при 20гр.C....." + Num(d / beta) + " мм");
  Line("Относительный диаметр при 20гр.C...." + Num(beta));
  Line("Коэффициент расхода................." + Num(ch.FlowCoefficient()));
  Line("К-нт тепл. расширения диафрагмы....." + Num(ch.PlateExpansion()) + " мм/гр.С");
  Line("К-нт тепл. расширения трубопровода.." + Num(ch.PipeExpansion()) + " мм/гр.С");
  // Drift, set point and minimum differential are stored as fractions of the maximum and printed
  // as percentages.
  Line("Дрейф нуля датчика перепада давл...." + Num(ch.ZeroDrift() * 100.0) + "% макс.");
  Line("Нижняя уставка перепада давления...." + Num(ch.LowerSetPoint() * 100.0) + "% макс.");
  Line("Минимально допустимый перепад ДД1..." + Num(ch.MinDiffPressure() * 100.0) + "% макс.");
  Accounting(false);
}

void SettingsReportGenerator::Accounting(bool flowmeter, bool heatOrifice) {
  const TChannelRecord ch = obj_.ChannelRecord();
  // Cutoff mode "S" selects the penalty value, which is then printed; any other byte means the
  // measured values are used.
  const bool penalty = ch.CutoffMode() == 'S';
  if (flowmeter) {
    Line(std::string("Вариант учета при НУ................") +
         (penalty ? "Штрафное значение расхода при р.у." : "Измеренное значение расхода при р.у."));
    if (penalty) {
      Line("Штрафное значение расхода при р.у..." + Num(ch.Penalty()) +
           (IsVariant() ? " куб/ч" : " м3/ч"));
    }
    return;
  }
  // The heat orifice label has three more dots, to line up with the heat section's longer labels.
  Line(std::string(heatOrifice ? "Вариант учета при НУ..................."
                               : "Вариант учета при НУ................") +
       (penalty ? "Штрафное значение перепада давл." : "Измеренное значение перепада давл."));
  if (penalty) {
    Line("Штрафное значение перепада  давл....." + Num(ch.Penalty() * kKgfToKPa) +
         (IsVariant() ? " КПа" : " кПа"));
  }
}

void SettingsReportGenerator::FlowmeterSection() {
  Dashes(72);
  SensorBlock(2, "Датчик объемного расхода:", Flow());
  PressureBlock(0);
  SensorBlock(1, "Датчик температуры:", Temperature());
  Line();
  // The flow set point is printed as stored, with no unit conversion.
  Line("Нижняя уставка расхода при р.у......" + Num(obj_.ChannelRecord().LowerSetPoint()) +
       (IsVariant() ? " куб./ч" : " м3/ч"));
  Accounting(true);
}

void SettingsReportGenerator::LiquidSection() {
  Dashes(72);
  SensorBlock(0, "Датчик объемного расхода:", Flow());
  const TChannelRecord ch = obj_.ChannelRecord();
  const uint8_t pressureType = ch.Byte(3);
  const uint8_t temperatureType = ch.Byte(5);
  // The channel record decides which optional sensors exist. Pressure is in slot 1 only for byte 3
  // "I" or "J"; temperature is in slot 2 only for byte 5 "1" to "8".
  if (pressureType == 'I' || pressureType == 'J') PressureBlock(1);
  if (temperatureType >= '1' && temperatureType <= '8') {
    SensorBlock(2, "Датчик температуры:", Unit{"гр.С", 1, -kKelvin});
  }
  Line();
  Line("Нижняя уставка расхода при р.у......" + Num(ch.LowerSetPoint()) + " куб./ч");
  Accounting(true);
}

void SettingsReportGenerator::HeatChannels() {
  Dashes(72);
  Line();
  Put("КАНАЛ 1: ");
  // Heat devices have fixed roles: channel 1 is orifice heat metering (medium "H") and channel 2
  // the outdoor thermometer (medium "T"). Channel 2 stays selected afterwards.
  obj_.SelectChannel(1);
  if (obj_.Medium() == 'H') {
    Line("Учет тепла (СУ)");
    HeatOrificeSection();
    Dashes(78);
    Line();
  } else {
    Line("Нет настройки");
  }
  Dashes(72);
  Line();
  Line("КАНАЛ 2: Регистрация температуры наружного воздуха:");
  obj_.SelectChannel(2);
  if (obj_.Medium() == 'T') {
    SensorBlock(0, "Датчик температуры:", Unit{"гр.C", 1, -kKelvin});
    Line("Подключение датчика на под. труб...." +
         TDevObjHeat::ConnectionText(obj_.SensorDescriptor(0)));
    Dashes(72);
  } else {
    Line("Не используется");
  }
}

void SettingsReportGenerator::ConnectionLines(int slot) {
  // Slot n's descriptor is the supply pipe's connection, and slot n + 4 the return pipe's.
  Line("Подключение датчика на под. труб...." +
       TDevObjHeat::ConnectionText(obj_.SensorDescriptor(slot)));
  Line("Подключение датчика на обр. труб...." +
       TDevObjHeat::ConnectionText(obj_.SensorDescriptor(slot + 4)));
}

void SettingsReportGenerator::HeatOrificeSection() {
  Dashes(72);
  const std::optional<TSensorRecord> pressure = obj_.SensorRecord(0);
  const bool gauge = pressure && pressure->Byte6() == 'I';
  // Each heat block describes the supply and return sensors through one slot's record;
  // ConnectionLines tells the two apart.
  SensorBlock(0,
              gauge ? "Датчики избыточного давления P1/P2:" : "Датчики абсолютного давления P1/P2:",
              Pressure());
  ConnectionLines(0);
  Line();
  if (obj_.ChannelRecord().HasSecondDiffSensor()) {
    Line("Количество дифманометров на СУ:   2");
    SensorBlock(2, "Дифманометры ДД2 (малые перепады):", Pressure());
    ConnectionLines(2);
    SensorBlock(3, "Дифманометры ДД1 (большие перепады):", Pressure());
    ConnectionLines(3);
  } else {
    Line("Количество дифманометров:   1");
    SensorBlock(2, "Дифманометры Pдиф1/Pдиф2:", Pressure());
    ConnectionLines(2);
  }
  SensorBlock(1, "Датчики температуры T1/T2:", Temperature());
  ConnectionLines(1);
  Line();
  const TChannelRecord ch = obj_.ChannelRecord();
  Line("Диаметр диафрагмы - под. при 20гр.C...." + Num(ch.SupplyDiameter()) + " мм");
  Line("Коэффициент расхода - под.............." + Num(ch.SupplyFlowCoefficient()));
  Line("Диаметр диафрагмы - обр. при 20гр.C...." + Num(ch.ReturnDiameter()) + " мм");
  Line("Коэффициент расхода - обр.............." + Num(ch.ReturnFlowCoefficient()));
  Line("К-нт тепл. расширения диафрагмю........" + Num(ch.PlatesExpansion()) + " мм/гр.С");
  Line("Дрейф нуля датчиков перепада давл......" + Num(ch.ZeroDrift() * 100.0) + "% макс.");
  Line("Нижняя уставка перепада давления......." + Num(ch.LowerSetPoint() * 100.0) + "% макс.");
  Line("Минимально допустимый перепад ДД1......" + Num(ch.MinDiffPressure() * 100.0) + "% макс.");
  Accounting(false, true);
}

std::optional<CheckPoint> SettingsReportGenerator::Point(int slot, int p,
                                                         std::optional<double> nominalK) {
  const std::optional<TSensorRecord> rec = obj_.SensorRecord(slot);
  // A slot without a record has no point. Otherwise the slot's conversion table, if any, is passed
  // on for "A" conversions.
  if (!rec) return std::nullopt;
  return CheckTablePoint(*rec, Table(slot), p, nominalK);
}

std::string SettingsReportGenerator::SignalText(int slot, const std::optional<CheckPoint>& pt) {
  // 17 blanks fill the 10-character number and the 7-character unit of a missing point.
  if (!pt) return std::string(17, ' ');
  const std::optional<TSensorRecord> rec = obj_.SensorRecord(slot);
  return Width(pt->signal, pt->decimals) + PadLeft(TDevObj::SignalUnitText(rec->Type()), 7);
}

void SettingsReportGenerator::AirCheckTable() {
  const TChannelRecord ch = obj_.ChannelRecord();
  const bool two = ch.HasSecondDiffSensor();
  Line();
  Dashes(69);
  Line("             Pизб         dP             T                    Qм");
  for (int p = 8; p >= 1; --p) {
    // With two differential sensors, rows 8 to 5 read ДД2 in slot 2 and rows 4 to 1 read ДД1 in
    // slot 3.
    if (two && p == 8) Line("Перепад с датчика ДД2 (малые перепады)");
    if (two && p == 4) Line("Перепад с датчика ДД1 (большие перепады)");
    const int dpSlot = two && p <= 4 ? 3 : 2;
    const auto pressure = Point(0, p, std::nullopt);
    const auto diff = Point(dpSlot, p, std::nullopt);
    // kNominalK runs from first row to last, so p = 8 takes 253.15 K and p = 1 takes 303.15 K.
    const auto temperature = Point(1, p, kNominalK[static_cast<size_t>(8 - p)]);
    Dashes(69);
    Line(SignalText(0, pressure) + SignalText(dpSlot, diff) + SignalText(1, temperature));
    const double nan = std::nan("");
    const double pv = pressure ? pressure->value : nan;
    const double dv = diff ? diff->value : nan;
    // A missing point becomes NaN, which carries through AirMassFlow and prints as blanks.
    const double tv = temperature ? temperature->value : nan;
    const double qm = AirMassFlow(pv, dv, tv, kAirBasePressure, ch.OrificeAreaTerm(),
                                  ch.FlowCoefficient(), ch.BetaPow4());
    // Printed pressure is gauge, without the base pressure AirMassFlow adds; temperature is
    // shifted to °C.
    Line(Width(pv * kKgfToKPa, 2) + "  [кПа]" + Width(dv * kKgfToKPa, 2) + "  [кПа]" +
         Width(tv - kKelvin, 2) + " [гр.C]" + Width(qm, 1) + " [кГ/ч]");
  }
}

void SettingsReportGenerator::ColdWaterSection() {
  Dashes(72);
  SensorBlock(0, "Датчик V:", Unit{" м3/ч", 1, 0});
  Line();
  Dashes(69);
  Line("Таблица проверки");
  Line("         V");
  // Eight rows from p = 8 down to 1, each showing the flow sensor's signal and the volume it
  // converts to, or blanks when there is no sensor.
  for (int p = 8; p >= 1; --p) {
    const auto pt = Point(0, p, std::nullopt);
    Dashes(19);
    Line(SignalText(0, pt));
    Line(Width(pt ? pt->value : std::nan(""), 2) + "[м3]");
  }
}

}  // namespace vorn
