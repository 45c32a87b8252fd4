// The settings description: lines that carry the rules, per medium family
// and sensor kind, and the file's bytes.
#include "main/reports/SettingsReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/Numbers.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjHeat.h"
#include "main/reports/SettingsCheckTable.h"
#include "sim/Scenario.h"
#include "sim/ScenarioImage.h"
#include "testing/ImageBuilder.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

using Lines = std::vector<std::string>;

// Derives the kind from the image bytes, makes the settings object of that kind, loads the same
// bytes into it and builds the report without the hooks that
// HistoryBlocksGoWhereTheBuilderPutsThem passes.
Lines Report(const ImageBuilder& b) {
  const DeviceKind kind = DeviceKindOfImage(b.Bytes());
  auto obj = NewSettingsObject(kind);
  obj->LoadImage(b.Bytes());
  return BuildSettingsReport(*obj, kind);
}

// Each line ends in "|" before the newline, so trailing spaces and empty lines show in failure
// messages.
std::string Joined(const Lines& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "|\n";
  return out;
}

// Index of the first line equal to `line` at or after `from`; -1 when none.
int Find(const Lines& lines, const std::string& line, int from = 0) {
  // A `from` at or past the end skips the loop and gives -1, just like a line that is never found.
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<size_t>(i)] == line) return i;
  }
  return -1;
}

// `expected` appears as consecutive lines.
::testing::AssertionResult HasRun(const Lines& lines, const Lines& expected) {
  // std::search only matches `expected` as one contiguous block, in order; matching lines that are
  // spread out fail. An empty `expected` succeeds on any non-empty report.
  auto it = std::search(lines.begin(), lines.end(), expected.begin(), expected.end());
  if (it != lines.end()) return ::testing::AssertionSuccess();
  // The message prints the wanted run and then the whole report, both in Joined form.
  return ::testing::AssertionFailure() << "lines\n"
                                       << Joined(expected) << "not in\n"
                                       << Joined(lines);
}

// Channel titles are followed by the 72-dash ruler. Check-table rows are framed by the 69-dash
// one.
const std::string kDash72(72, '-');
const std::string kDash69(69, '-');

// The preset gas orifice device, with the general options set so that every line of the general
// section has a known value.
TEST(SettingsReport, GasGeneralSectionOfAPresetDevice) {
  ImageBuilder b = ImageBuilder::GasOrifice("12345");
  b.DaylightSaving(true, 3, 10)
      .Output(0, -2.5f, 763)
      .ContractHour(5)
      .StartOfOperation(22, 31, 1, 2023);
  const Lines lines = Report(b);
  // The expected lines show the negative output coefficient as a current output printed as its
  // magnitude, 2.500000. A positive coefficient gives the frequency wording (see
  // GeneralOptionsByCode).
  EXPECT_TRUE(HasRun(lines, {
                                "",
                                "Прибор:             Ворн-2",
                                "Зав. N:             12345",
                                "Владелец программы: НПФ Ворн",
                                "Настройку произвел: Иванов И.И.",
                                "Владелец:           ООО Теплогазсервис",
                                "Объект:             Котельная N1",
                                "Версия программы:   MPrgV5.3",
                                "Запись программы:   10:00  12-01-2023",
                                // 22:00 on the last day of January + 5 hours
                                "Начало работы:      03:00  01-02-2023",
                                "",
                                "Автоматический перевод",
                                "на зимнее/летнее время:      Разрешен",
                                "Переход на летнее время в 03 часа в последнее воскресенье марта",
                                "Переход на зимнее время в 03 часа в последнее воскресенье октября",
                                "",
                                "Контрактный час:             5",
                                "Время усреднения параметров: 1 час",
                                "Коэффициент сжимаемости:     По \"п.4 ГОСТ 30319.2-2015\"",
                                "Коэффициент сжимаемости при ",
                                "невозможности расчета:       0.998",
                                "Выбор режима \"Зима/Лето\":    Не установлен",
                                "Сигнализация НС (светодиод): При всех НС кроме НУ",
                                "Коррекция датчиков давления: Используется",
                                "Автом. вкл. контрактных зн.: Используется",
                                "Выходной сигнал:             Токовый, форм. для канала 1",
                                "                             Кпр.= 2.500000 м3/ч/мА",
                                // 763 / 7.6294 = 100.007
                                "                             время удержания 100 с",
                                "",
                                "",
                                "Единицы регистрации приведенного",
                                "расхода, Qc/Qm:              м3/ч",
                                "",
                                "Канал  1:   ГАЗ (СУ)",
                            }));
}

// An erased image fills every text field with nothing. The lines keep their captions at fixed
// indexes 1, 2, 8 and 9.
TEST(SettingsReport, ErasedImageHasNoTextsAndNoWorkingChannel) {
  ImageBuilder b('-', ImageBuilder::Start::Erased);
  const Lines lines = Report(b);
  EXPECT_EQ(lines[1], "Прибор:             ");
  EXPECT_EQ(lines[2], "Зав. N:             ");
  EXPECT_EQ(lines[8], "Запись программы:   Нет");
  EXPECT_EQ(lines[9], "Начало работы:      Нет");
  EXPECT_NE(Find(lines, "Выходной сигнал:             Не используется"), -1);
  // Each of the four channels must read as not working, with the 72-dash ruler straight after its
  // title.
  for (int n = 1; n <= 4; ++n) {
    const int at = Find(lines, "Канал  " + std::to_string(n) + ":   Не рабочий");
    ASSERT_NE(at, -1) << Joined(lines);
    EXPECT_EQ(lines[static_cast<size_t>(at + 1)], kDash72);
  }
}

// Each case starts from a fresh gas orifice preset, changes one option and only checks that one
// expected line appears somewhere.
TEST(SettingsReport, GeneralOptionsByCode) {
  struct Case {
    const char* name;
    void (*setup)(ImageBuilder&);
    std::string line;
  };
  // An averaging code of 7 matches no known period, so the caption is printed with an empty value.
  // A month code outside the list likewise leaves the month name blank.
  const Case cases[] = {
      {"oil gas", [](ImageBuilder& b) { b.Compressibility('M', 0.9f); },
       "Коэффициент сжимаемости:     По \"MP 113-03\" (нефтяной газ)"},
      {"no method", [](ImageBuilder& b) { b.Compressibility('X', 0.9f); },
       "Коэффициент сжимаемости:     Не используется"},
      {"tenth of an hour", [](ImageBuilder& b) { b.AveragingTime(240); },
       "Время усреднения параметров: 0,1 часа"},
      {"other averaging", [](ImageBuilder& b) { b.AveragingTime(7); },
       "Время усреднения параметров: "},
      {"frequency output", [](ImageBuilder& b) { b.Output(0, 12.3456789f, 0); },
       "                             Кпр.= 12.345700 Гц/м3/ч"},
      {"output for a channel with no quantity", [](ImageBuilder& b) { b.Output(1, 1.0f, 0); },
       "                             Кпр.= 1.000000 Гц/"},
      {"year 90",
       [](ImageBuilder& b) {
         // The four raw bytes at offset 1257 appear as hour, day, month and year in the expected
         // line. ContractHour(0) adds no hours to the time. The two cases put year 90 in the 2000s
         // and year 91 in the 1900s.
         b.ContractHour(0).Raw(1257, std::array<uint8_t, 4>{0x01, 0x02, 0x03, 0x90});
       },
       "Начало работы:      01:00  02-03-2090"},
      {"year 91",
       [](ImageBuilder& b) {
         b.ContractHour(0).Raw(1257, std::array<uint8_t, 4>{0x01, 0x02, 0x03, 0x91});
       },
       "Начало работы:      01:00  02-03-1991"},
      {"summer month outside the list", [](ImageBuilder& b) { b.DaylightSaving(true, 5, 0x11); },
       "Переход на летнее время в 03 часа в последнее воскресенье "},
      {"flowmeter units", [](ImageBuilder& b) { b.Medium(2, 'V').FlowUnit('L'); },
       "датчика расхода, Qр:         л/ч"},
  };
  // Each case builds its own builder, so no setting leaks from one case into the next.
  for (const Case& c : cases) {
    ImageBuilder b = ImageBuilder::GasOrifice("1");
    c.setup(b);
    const Lines lines = Report(b);
    EXPECT_NE(Find(lines, c.line), -1) << c.name << "\n" << Joined(lines);
  }
  // A steam flowmeter channel leaves the reduced-flow unit out.
  ImageBuilder b = ImageBuilder::GasOrifice("1");
  b.Medium(2, 'Q');
  EXPECT_EQ(Find(Report(b), "Единицы регистрации приведенного"), -1);
}

// The lines of the flowmeter block of channel 1 (slot 2) for one sensor.
Lines FlowBlock(const SensorSetup& sensor, bool recordOnly = false) {
  // With recordOnly, only the sensor record of slot 2 is written and channel 1's descriptor is
  // pointed at it by hand. Otherwise Sensor() writes both and must report success.
  ImageBuilder b = ImageBuilder::GasOrifice("1");
  b.Medium(1, 'V');
  if (recordOnly) {
    b.SensorRecord(2, sensor).Descriptor(1, 2, SensorRef{'I', 2});
  } else {
    EXPECT_TRUE(b.Sensor(1, 2, sensor));
  }
  const Lines lines = Report(b);
  // The block runs from its heading to the next heading, the absolute pressure sensor. The slice
  // drops the heading itself and the blank line before the next heading.
  const int from = Find(lines, "Датчик объемного расхода:");
  const int to = Find(lines, "Датчик абсолютного давления:", from);
  EXPECT_GT(from, 0);
  EXPECT_GT(to, from);
  return Lines(lines.begin() + from + 1, lines.begin() + to - 1);
}

// In each SensorSetup the first letter picks the signal ('I' 4-20 mA, 'J' 0-5 mA, 'F' frequency,
// 'P' pulses), and the fifth picks the conversion function, as the expected lines show.
TEST(SettingsReport, SensorBlockByKind) {
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    SensorSetup sensor;
    Lines expected;
  };
  // Worked numbers: 4-20 linear gives 0.625 × 16 + 1 = 11 at the top and 1 at 4 mA. 0-5 through
  // zero gives 2 × 5 = 10 with no lower line. Frequency gives 0.1 × 1000 = 100.
  const Case cases[] = {
      {"current 4-20 linear",
       {'I', 0, 0, 5.0f, 'L', {0.625f, 1.0f, 0, 0, 0}},
       {"Контрактное значение,максимальное...5 м3/ч",
        "Сигнал датчика......................Ток 4-20 мА",
        "Функция преобразования..............Линейная",
        "Верхний  предел датчика.............11  м3/ч",
        "Нижний   предел датчика.............1  м3/ч"}},
      {"current 0-5 through zero",
       {'J', 0, 0, 2.5f, 'Z', {2.0f, 0, 0, 0, 0}},
       {"Контрактное значение,максимальное...2.5 м3/ч",
        "Сигнал датчика......................Ток 0-5 мА",
        "Функция преобразования..............Линейная",
        "Верхний  предел датчика.............10  м3/ч"}},
      {"frequency",
       {'F', 1000, 10, 50, 'Z', {0.1f, 0, 0, 0, 0}},
       {"Контрактное значение,максимальное...50 м3/ч",
        "Сигнал датчика......................Частота 0-1000 Гц",
        "Время интегрирования сигнала........10 с", "Функция преобразования..............Линейная",
        "Верхний  предел датчика.............100  м3/ч"}},
      {"frequency, integration time beyond 240",
       {'F', 1000, 241, 50, 'P', {0.1f, 0, 0, 0, 0}},
       {"Контрактное значение,максимальное...50 м3/ч",
        "Сигнал датчика......................Частота 0-1000 Гц",
        "Время интегрирования сигнала........Неопределено",
        "Функция преобразования.............."}},
      {"pulses",
       {'P', 0.1f, 0, 100, 'L', {36.0f, 0.5f, 0, 0, 0}},
       {"Контрактное значение,максимальное...100 м3/ч",
        "Сигнал датчика......................Счетные импульсы, 0.01 куб.м/имп",
        "Максимальный расход.................360 куб.м/ч",
        "Отсечка нуля........................0.5 куб.м/ч"}},
      {"pulses without a shortest period",
       {'P', 0, 0, 100, 'L', {36.0f, 0.5f, 0, 0, 0}},
       {"Контрактное значение,максимальное...100 м3/ч",
        "Сигнал датчика......................Счетные импульсы, 0.01 куб.м/имп",
        "Максимальный расход.................Неопределен",
        "Отсечка нуля........................0.5 куб.м/ч"}},
      {"table kind without a table",
       {'F', 100, 5, nan, 'A', {0, 0, 0, 0, 0}, 7},
       {"Контрактное значение,максимальное...Не задано",
        "Сигнал датчика......................Частота 0-100 Гц",
        "Время интегрирования сигнала........5 с",
        "Функция преобразования..............Ошибка настройки"}},
      {"tiny and huge values",
       {'I', 0, 0, 0.00001f, 'L', {1562500.0f, 0, 0, 0, 0}},
       {"Контрактное значение,максимальное...1E-005 м3/ч",
        "Сигнал датчика......................Ток 4-20 мА",
        "Функция преобразования..............Линейная",
        "Верхний  предел датчика.............2.5E007  м3/ч",
        "Нижний   предел датчика.............0  м3/ч"}},
  };
  // The whole block is compared as one joined string, so any line that is added, missing or in a
  // different order fails the case.
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(FlowBlock(c.sensor)), Joined(c.expected)) << c.name;
  }
}

// Three different faults all end in a setting error text, not in sensor details.
TEST(SettingsReport, FailureTextsOfASensorSlot) {
  // A descriptor that names no sensor.
  ImageBuilder none = ImageBuilder::GasOrifice("1");
  none.Medium(1, 'V').NoSensor(1, 2);
  EXPECT_TRUE(HasRun(Report(none), {"Датчик объемного расхода:", "Нет датчика"}));
  // A record number the medium's layout does not expect.
  ImageBuilder wrong = ImageBuilder::GasOrifice("1");
  // The descriptor names record 9, which the gas channel's layout does not expect. This prints the
  // same no-sensor text as a descriptor with no sensor at all.
  wrong.Medium(1, 'V').Descriptor(1, 2, SensorRef{'I', 9});
  EXPECT_TRUE(HasRun(Report(wrong), {"Датчик объемного расхода:", "Нет датчика"}));
  // A record whose type has no signal.
  SensorSetup odd{'I', 0, 0, 1, 'L', {1, 0, 0, 0, 0}};
  ImageBuilder b = ImageBuilder::GasOrifice("1");
  b.Medium(1, 'V').Sensor(1, 2, odd);
  // One byte of the already written record is overwritten with 'X' after Sensor(). The expected
  // run ends in a blank line, so nothing is printed after the signal error.
  b.Byte(329 + 32 * 2, 'X');
  EXPECT_TRUE(
      HasRun(Report(b), {"Датчик объемного расхода:", "Контрактное значение,максимальное...1 м3/ч",
                         "Сигнал датчика......................Ошибка настройки", ""}));
}

// The type digits '1' to '4' only change the resistance-ratio suffix. The contract value 293.5 K
// is printed as 293.5 - 273.15 = 20.35 C.
TEST(SettingsReport, ThermometerLinesByType) {
  const std::pair<uint8_t, std::string> cases[] = {
      {'1', "П, W100/W0=1.3850"},
      {'2', "П, W100/W0=1.3910"},
      {'3', "М, W100/W0=1.4260"},
      {'4', "М, W100/W0=1.4280"},
  };
  // Structured binding over the pairs. The type letter is streamed with a failing case, so the
  // message names that case.
  for (const auto& [type, suffix] : cases) {
    ImageBuilder b = ImageBuilder::GasOrifice("1");
    b.Sensor(1, 1, SensorSetup{type, 0, 0, 293.5f, 'P', {-50.0f, 0, 0, 5.2f, 273.15f}});
    EXPECT_TRUE(HasRun(Report(b),
                       {"Датчик температуры:", "Контрактное значение,максимальное...20.35 гр.C",
                        "Сигнал датчика......................Термосопротивление 50" + suffix, ""}))
        << type;
  }
}

TEST(SettingsReport, OrificeSectionOfAGasChannel) {
  ImageBuilder b = ImageBuilder::GasOrifice("1");
  b.Cutoff(1, true, 0.01f);
  const Lines lines = Report(b);
  EXPECT_TRUE(HasRun(lines, {"Канал  1:   ГАЗ (СУ)", kDash72, "", "Датчик абсолютного давления:",
                             "Контрактное значение,максимальное...490.3325 кПа"}));
  EXPECT_TRUE(HasRun(lines, {"Количество дифманометров:   1", "", "Дифманометр"}));
  EXPECT_TRUE(
      HasRun(lines, {
                        "Диаметр диафрагмы при 20гр.C........50 мм",
                        "Диаметр трубопровода при 20гр.C.....100 мм",
                        "Относительный диаметр при 20гр.C....0.5",
                        "Коэффициент расхода.................0.6",
                        "К-нт тепл. расширения диафрагмы.....1.6E-005 мм/гр.С",
                        "К-нт тепл. расширения трубопровода..1.2E-005 мм/гр.С",
                        "Дрейф нуля датчика перепада давл....0.1% макс.",
                        "Нижняя уставка перепада давления....2% макс.",
                        "Минимально допустимый перепад ДД1...5% макс.",
                        "Вариант учета при НУ................Штрафное значение перепада давл.",
                        "Штрафное значение перепада  давл.....0.980665 кПа",
                    }));
}

// Channel 1 of the flowmeter preset has a flowmeter section with a flow setpoint and a penalty
// flow, not a differential-pressure section. Channel 3 gets the compressed-air wording.
TEST(SettingsReport, FlowmeterSectionOfAGasChannel) {
  const Lines lines = Report(ImageBuilder::GasFlowmeter("1"));
  EXPECT_TRUE(HasRun(
      lines, {"Канал  1:   ГАЗ (С РАСХОДОМЕРОМ)", kDash72, "", "Датчик объемного расхода:"}));
  EXPECT_TRUE(
      HasRun(lines, {"", "Нижняя уставка расхода при р.у......0.5 м3/ч",
                     "Вариант учета при НУ................Штрафное значение расхода при р.у.",
                     "Штрафное значение расхода при р.у...0.5 м3/ч"}));
  EXPECT_NE(Find(lines, "Канал  3:   СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)"), -1);
}

// Pressure 4-20 mA over 0..10, differential pressure 0..0.25 (small) and
// 0..1 (large), thermometer T = 2.6 (R - 100) + 273.15.
TEST(SettingsReport, AirCheckTableSwitchesToTheLargeRangeSensorAtRowFour) {
  // The head row is preceded by a blank line and a 69-dash ruler. It is followed by the marker for
  // the small-range sensor, because row 8 is printed first.
  const Lines lines = Report(ImageBuilder::AirOrifice("1"));
  const int head = Find(lines, "             Pизб         dP             T                    Qм");
  ASSERT_GT(head, 1) << Joined(lines);
  EXPECT_EQ(lines[static_cast<size_t>(head - 1)], kDash69);
  EXPECT_EQ(lines[static_cast<size_t>(head - 2)], "");
  EXPECT_EQ(lines[static_cast<size_t>(head + 1)], "Перепад с датчика ДД2 (малые перепады)");

  // qm recomputes the mass flow of a row from the same orifice data: pa adds 1.0332 to the gauge
  // pressure in kgf/cm2, and kt scales the diameters from 293.15 K. The result goes through
  // FormatWidth with width 10 and 1 decimal, so the test does not depend on how the report rounds.
  auto qm = [](double p, double dp, double t) {
    const double pa = p + 1.0332;
    const double tt = 373.15 - t;
    const double z = 1 - (-5.599e-6 * tt + 9.955e-8 * tt * tt) * pa;
    const double kt = 1 + 1.65e-5 * (t - 293.15);
    const double beta = 0.5;
    const double eps = 1 - (0.41 + 0.35 * std::pow(beta * beta * kt, 2)) * dp / (pa * 1.4);
    const double d = 50;
    return 21.09 * d * d * 0.6 * kt * kt * std::sqrt(dp * pa / (t * z)) * eps;
  };
  // Row 8: every signal at 20 mA; the thermometer at -20 C.
  const int row8 = head + 2;
  // Every row takes three lines: a ruler, the signals, and the values. Row 8 starts right after
  // the marker line.
  EXPECT_EQ(lines[static_cast<size_t>(row8)], kDash69);
  // Resistance at -20 C: (253.15 - 273.15) / 2.6 + 100 = 92.308 Ohm. Pressure at 20 mA: 10 ×
  // 98.0665 = 980.67 kPa. Small-range dP: 0.25 × 98.0665 = 24.52 kPa.
  EXPECT_EQ(lines[static_cast<size_t>(row8 + 1)],
            "   20.0000   [мА]   20.0000   [мА]    92.308   [Ом]");
  EXPECT_EQ(lines[static_cast<size_t>(row8 + 2)],
            "    980.67  [кПа]     24.52  [кПа]    -20.00 [гр.C]" +
                FormatWidth(qm(10, 0.25, 253.15), 10, 1) + " [кГ/ч]");
  // Row 4 comes from the large-range sensor: 8 mA above 4 of 0..1.
  const int marker = Find(lines, "Перепад с датчика ДД1 (большие перепады)");
  // Rows 8, 7, 6 and 5 take 3 lines each, so the large-range marker sits 12 lines after row 8 and
  // comes just before row 4.
  ASSERT_EQ(marker, row8 + 3 * 4) << Joined(lines);
  // At 12 mA the pressure is 5 kgf/cm2, or 490.33 kPa. The large sensor gives 0.5 of 0..1, or
  // 49.03 kPa. At 5 C the resistance is 5 / 2.6 + 100 = 101.923 Ohm.
  EXPECT_EQ(lines[static_cast<size_t>(marker + 2)],
            "   12.0000   [мА]   12.0000   [мА]   101.923   [Ом]");
  EXPECT_EQ(lines[static_cast<size_t>(marker + 3)],
            "    490.33  [кПа]     49.03  [кПа]      5.00 [гр.C]" +
                FormatWidth(qm(5, 0.5, 278.15), 10, 1) + " [кГ/ч]");
  // With one sensor there are no markers and row 4 stays on the small one.
  ImageBuilder one = ImageBuilder::AirOrifice("1");
  // Removing the sensor of slot 3 leaves only the small-range sensor. With no second sensor there
  // is no switch and no marker.
  one.NoSensor(1, 3);
  const Lines single = Report(one);
  EXPECT_EQ(Find(single, "Перепад с датчика ДД1 (большие перепады)"), -1);
  const int row4 = Find(single, "   12.0000   [мА]   12.0000   [мА]   101.923   [Ом]");
  ASSERT_NE(row4, -1) << Joined(single);
  // rfind(prefix, 0) == 0 is a starts-with check, so the Qm column is not compared. With only the
  // small sensor, 12 mA is 0.125 of 0..0.25, or 12.26 kPa.
  EXPECT_EQ(single[static_cast<size_t>(row4 + 1)].rfind(
                "    490.33  [кПа]     12.26  [кПа]      5.00 [гр.C]", 0),
            0u);
}

// A 0-5 Hz frequency sensor with value = 2 f + 1 on channel 2, which has been switched to cold
// water.
TEST(SettingsReport, ColdWaterCheckTableOfASlowFrequencySensor) {
  ImageBuilder b = ImageBuilder::GasOrifice("1");
  b.Medium(2, 'W');
  ASSERT_TRUE(b.Sensor(2, 0, SensorSetup{'F', 5, 1, 10, 'L', {2.0f, 1.0f, 0, 0, 0}}));
  const Lines lines = Report(b);
  const int title = Find(lines, "Канал  2:   ХОЛОДНАЯ ВОДА");
  ASSERT_NE(title, -1) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {"Датчик V:", "Контрактное значение,максимальное...10 м3/ч"}));
  // The check table starts at the top signal, 2 × 5 + 1 = 11 m3. The next row is 7/8 of it: 5 × 7
  // / 8 = 4.375 Hz, and 2 × 4.375 + 1 = 9.75 m3. Each row is framed by a 19-dash ruler.
  EXPECT_TRUE(HasRun(lines, {"", kDash69, "Таблица проверки", "         V", std::string(19, '-'),
                             "    5.0000   [Гц]", "     11.00[м3]", std::string(19, '-'),
                             "    4.3750   [Гц]", "      9.75[м3]"}));
}

TEST(CheckTablePoint, CurrentSensorAtANominalTemperature) {
  // A hand-made 32-byte record: byte 0 is the signal letter, byte 11 the conversion letter, and
  // floats from offset 12 are the coefficients. Offset 2 holds the pulse period in the pulse case.
  uint8_t bytes[32] = {};
  auto put = [&](size_t at, float v) { std::memcpy(bytes + at, &v, 4); };
  bytes[0] = 'I';
  bytes[11] = 'L';
  put(12, 60.0f / 16);
  put(16, 253.15f);
  const TSensorRecord s(0, bytes);
  // 20 C = 293.15 K: (293.15 - 253.15) / 3.75 = 10.6667 mA above 4.
  auto pt = CheckTablePoint(s, nullptr, 2, 293.15);
  ASSERT_TRUE(pt);
  // The value is checked back against the nominal temperature, so the signal was inverted through
  // c0 × (I - 4) + c1.
  EXPECT_EQ(FormatFixed(pt->signal, 4), "14.6667");
  EXPECT_NEAR(pt->value, 293.15, 1e-9);
  // A nominal temperature beyond the range falls back to 2p.
  pt = CheckTablePoint(s, nullptr, 2, 400);
  // 400 K lies above the top of the range, 253.15 + 3.75 × 16 = 313.15 K, so the point falls back
  // to 4 + 2 × 2 = 8 mA.
  EXPECT_EQ(FormatFixed(pt->signal, 4), "8.0000");
  // 0-5 mA falls back to 0.625 p and adds nothing.
  bytes[0] = 'J';
  // p = 8 with the 0-5 mA rule gives 0.625 × 8 = 5 mA, the top of the range.
  pt = CheckTablePoint(TSensorRecord(0, bytes), nullptr, 8, std::nullopt);
  EXPECT_EQ(FormatFixed(pt->signal, 4), "5.0000");
  // Pulses: the period and c0 over it.
  bytes[0] = 'P';
  put(2, 0.1f);
  put(12, 36.0f);
  pt = CheckTablePoint(TSensorRecord(0, bytes), nullptr, 4, std::nullopt);
  // 8 x 0.1 s lies below 100 by three factors of ten.
  EXPECT_EQ(pt->decimals, 5);
  // The expected numbers fit a signal of 0.1 × 8 / 4 = 0.2 s and a value of 36 / 0.2 = 180.
  EXPECT_NEAR(pt->signal, 0.2, 1e-6);
  EXPECT_NEAR(pt->value, 180, 1e-3);
}

// The five floats make a resistance curve that is not linear, so the point must be found by
// inversion. Each case checks that the value lands back on the nominal temperature within 1e-6,
// including 273.15 itself.
TEST(CheckTablePoint, ThermometerInversionOfACurvedPolynomial) {
  uint8_t bytes[32] = {};
  auto put = [&](size_t at, float v) { std::memcpy(bytes + at, &v, 4); };
  bytes[0] = '1';
  bytes[11] = 'P';
  put(12, -100.0f);
  put(16, 0.0f);
  put(20, 0.001f);
  put(24, 2.5f);
  put(28, 273.15f);
  const TSensorRecord s(0, bytes);
  for (double t : {253.15, 273.15, 303.15}) {
    const auto pt = CheckTablePoint(s, nullptr, 1, t);
    ASSERT_TRUE(pt);
    EXPECT_NEAR(pt->value, t, 1e-6) << t;
  }
}

// The heat variant prints no contract-hour line and shows its start time with no hour shift. Its
// captions and units follow the heat wording, with no space before the unit in some lines.
TEST(SettingsReport, HeatVariant) {
  ImageBuilder b = ImageBuilder::Heat("5");
  // Channel 2's outside-air thermometer: the top is 6.25 × 16 + 223 = 323 K, printed as 49.85 C.
  // The bottom is 223 K, printed as -50.15 C. The contract value 283.5 K is printed as 10.35 C.
  b.Sensor(2, 0, SensorSetup{'I', 0, 0, 283.5f, 'L', {100.0f / 16, 223.0f, 0, 0, 0}});
  const Lines lines = Report(b);
  EXPECT_EQ(Find(lines, "Контрактный час:             10"), -1);
  EXPECT_NE(Find(lines, "Начало работы:      09:00  01-02-2023"), -1) << Joined(lines);
  EXPECT_TRUE(HasRun(lines, {kDash72, "", "КАНАЛ 1: Учет тепла (СУ)", kDash72, "",
                             "Датчики абсолютного давления P1/P2:",
                             "Контрактное значение,максимальное...490.3325КПа",
                             "Сигнал датчика......................Ток 4-20 мА",
                             "Функция преобразования..............Линейная",
                             "Верхний  предел датчика.............980.665 КПа",
                             "Нижний   предел датчика.............0 КПа",
                             "Подключение датчика на под. труб....XI1.3(J+), XI1.11(J-)",
                             "Подключение датчика на обр. труб....XI2.3(J+), XI2.11(J-)", "",
                             "Количество дифманометров:   1", "", "Дифманометры Pдиф1/Pдиф2:"}));
  EXPECT_TRUE(HasRun(lines, {"Диаметр диафрагмы - под. при 20гр.C....80 мм",
                             "Коэффициент расхода - под..............0.61"}));
  // Aligned with the section's own captions, not the other media's.
  const auto drop = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Минимально допустимый перепад ДД1......", 0) == 0;
  });
  ASSERT_TRUE(drop != lines.end() && drop + 1 != lines.end()) << Joined(lines);
  const std::string variant = *(drop + 1);
  EXPECT_TRUE(variant ==
                  "Вариант учета при НУ...................Измеренное значение перепада давл." ||
              variant == "Вариант учета при НУ...................Штрафное значение перепада давл.")
      << variant;
  // Channel 1 of the heat report ends with a 78-dash line, then the 72-dash ruler before channel
  // 2.
  EXPECT_TRUE(HasRun(lines, {std::string(78, '-'), "", kDash72, "",
                             "КАНАЛ 2: Регистрация температуры наружного воздуха:", "",
                             "Датчик температуры:", "Контрактное значение,максимальное...10.35гр.C",
                             "Сигнал датчика......................Ток 4-20 мА",
                             "Функция преобразования..............Линейная",
                             "Верхний  предел датчика.............49.85 гр.C",
                             "Нижний   предел датчика.............-50.15 гр.C"}));
  EXPECT_TRUE(
      HasRun(lines, {"Подключение датчика на под. труб....XI3.4(J+), XI3.12(J-)", kDash72}));
  EXPECT_EQ(Find(lines, "Канал  3:   Не рабочий"), -1);
}

// A device whose last channel measures liquid is of the liquid kind; its
// gas, air and steam channels are still described by their own medium.
TEST(SettingsReport, MixedDeviceDescribesEveryChannelByItsMedium) {
  // Channel 4 as liquid makes the whole image liquid-kind, yet channels 1 to 3 must keep their
  // gas, air and steam titles.
  ImageBuilder b = ImageBuilder::GasFlowmeter("12345");
  b.Medium(1, 'V').Medium(2, 'A').Medium(3, 'S').Medium(4, 'L');
  ASSERT_EQ(DeviceKindOfImage(b.Bytes()), DeviceKind::Liquid);
  const Lines lines = Report(b);
  for (const char* line : {"Канал  1:   ГАЗ (С РАСХОДОМЕРОМ)", "Канал  2:   СЖАТЫЙ ВОЗДУХ (СУ)",
                           "Канал  3:   ПАР (СУ)", "Канал  4:   Учет расхода жидкости"}) {
    EXPECT_NE(Find(lines, line), -1) << line << "\n" << Joined(lines);
  }
  // No line anywhere may contain the not-working text, because all four channels are configured.
  for (const std::string& l : lines) EXPECT_EQ(l.find("Не рабочий"), std::string::npos) << l;
}

TEST(SettingsReport, SteamVariant) {
  // The steam preset adds an output parameter line, a cold-water thermometer heading with trailing
  // spaces, and no compressibility option.
  const Lines lines = Report(ImageBuilder::Steam("7"));
  EXPECT_TRUE(HasRun(lines, {"Выходной сигнал:             Частотный, форм. для канала 1",
                             "                             Параметр: Qм, т/ч",
                             "                             Кпр.= 10.000000 Гц/т/ч"}));
  EXPECT_TRUE(HasRun(lines, {"", "", "Датчик Тхв:    ",
                             "Сигнал датчика......................Термосопротивление 100П, "
                             "W100/W0=1.3850"}));
  EXPECT_EQ(Find(lines, "Коэффициент сжимаемости:     По \"п.4 ГОСТ 30319.2-2015\""), -1);
  EXPECT_TRUE(HasRun(lines, {"Канал  1:   ПАР (СУ)", kDash72}));
  EXPECT_NE(Find(lines, "Диаметр диафрагмы при 20гр.C........50 мм"), -1);
  EXPECT_NE(Find(lines, "Сигнал датчика......................Ток 4-20 mA"), -1);
  EXPECT_TRUE(HasRun(
      lines, {"", "Датчик расхода конденсата:", "Контрактное значение,максимальное...0.5куб.м/ч"}));
  EXPECT_NE(Find(lines, "Канал  2:   ПАР (С РАСХОДОМЕРОМ)"), -1);
  EXPECT_NE(Find(lines, "Нижняя уставка расхода при р.у......0.5 куб./ч"), -1);
  EXPECT_NE(Find(lines, "Штрафное значение расхода при р.у...0.5 куб/ч"), -1);
  // The air check-table header must not appear in a steam report.
  EXPECT_EQ(Find(lines, "             Pизб         dP             T                    Qм"), -1);
}

TEST(SettingsReport, LiquidVariant) {
  ImageBuilder b = ImageBuilder::Liquid("8");
  // The kg/h flow unit and two channel bytes of channel 2 leave that channel without the pressure
  // and temperature blocks that channel 1 has.
  b.FlowUnit('K').ChannelByte(2, 3, 'F').ChannelByte(2, 5, 'I');
  const Lines lines = Report(b);
  EXPECT_NE(Find(lines, "Прибор:             Ворн-2 (2-х канальный)"), -1);
  EXPECT_EQ(Find(lines, "Сигнализация НС (светодиод): При всех НС кроме НУ"), -1);
  EXPECT_TRUE(HasRun(lines, {"Единицы регистрации показаний", "датчика расхода, Qр:         кГ/ч",
                             "Плотность жидкости при р.у.  998.200012 кГ/м3"}));
  EXPECT_NE(Find(lines, "Выходной сигнал:             Частотный, форм. для канала 1"), -1);
  EXPECT_NE(Find(lines, "                             Кпр.= 10.000000 Гц/кГ/ч"), -1);
  const int ch1 = Find(lines, "Канал  1:   Учет расхода жидкости");
  const int ch2 = Find(lines, "Канал  2:   Учет расхода жидкости");
  ASSERT_GT(ch1, 0);
  ASSERT_GT(ch2, ch1);
  const Lines first(lines.begin() + ch1, lines.begin() + ch2);
  const Lines second(lines.begin() + ch2, lines.end());
  EXPECT_NE(Find(first, "Датчик абсолютного давления:"), -1);
  EXPECT_NE(Find(first, "Датчик температуры:"), -1);
  // The contract temperature is printed with its full float digits, not rounded to two decimals.
  EXPECT_TRUE(
      HasRun(first, {"Датчик температуры:", "Контрактное значение,максимальное...19.99999гр.С"}));
  EXPECT_EQ(Find(second, "Датчик абсолютного давления:"), -1);
  EXPECT_EQ(Find(second, "Датчик температуры:"), -1);
  EXPECT_NE(Find(lines, "Канал  3:   Не рабочий"), -1);
}

TEST(SettingsReport, PropaneVariant) {
  ImageBuilder b = ImageBuilder::Propane("9");
  // The channel-count character '4' only changes the suffix after the device name.
  b.ChannelCount('4');
  const Lines lines = Report(b);
  EXPECT_NE(Find(lines, "Прибор:             Ворн-2 (4-х канальный)"), -1);
  EXPECT_TRUE(HasRun(lines, {"Коррекция датчиков давления: Используется",
                             "Коррекция датч. температуры: Используется"}));
  // The units block ends with a blank line directly before channel 1's title.
  EXPECT_TRUE(
      HasRun(lines, {"", "", "Единицы регистрации показаний", "датчика расхода, Qр:         л/ч",
                     "Единицы регистрации массового", "расхода, Qm:                 т/ч", "",
                     "Канал  1:   Сжиженый пропан"}));
  EXPECT_NE(Find(lines, "                             Кпр.= 10.000000 Гц/т/ч"), -1);
  EXPECT_NE(Find(lines, "Контрактное значение,максимальное...490.3325КПа"), -1);
}

TEST(SettingsReport, HistoryBlocksGoWhereTheBuilderPutsThem) {
  // The kind is given explicitly here and the hooks are passed to the three-argument
  // BuildSettingsReport.
  ImageBuilder b = ImageBuilder::GasOrifice("1");
  auto obj = NewSettingsObject(DeviceKind::Gas);
  obj->LoadImage(b.Bytes());
  SettingsReportHooks hooks;
  hooks.contractValues = [] { return Lines{"Контрактные значения:"}; };
  hooks.channelMode = [](int n) { return Lines{"channel " + std::to_string(n)}; };
  const Lines lines = BuildSettingsReport(*obj, DeviceKind::Gas, hooks);
  // The contract-values lines are placed between the units block and the blank line before channel
  // 1.
  EXPECT_TRUE(HasRun(lines, {"расхода, Qc/Qm:              м3/ч", "Контрактные значения:", "",
                             "Канал  1:   ГАЗ (СУ)"}));
  // The channel-mode lines for channel 1 sit two lines above channel 2's title. Nothing is printed
  // for channel 2, which is not working.
  EXPECT_EQ(lines[static_cast<size_t>(Find(lines, "Канал  2:   Не рабочий") - 2)], "channel 1");
  EXPECT_EQ(Find(lines, "channel 2"), -1);
}

TEST(SettingsReportFile, Cp1251WithCrLfReplacingTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("DEVPROG.REP");
  { std::ofstream(path) << "old content that is longer than the new one\n"; }
  const Lines lines{"", "Прибор:             Ворн-2", "Зав. N:"};
  ASSERT_TRUE(WriteSettingsReportFile(path, lines).ok());
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every line, the first empty one included, ends in CR LF, and the padding spaces are written as
  // they are. The bytes are compared exactly.
  const std::string expected = std::string("\r\n") +
                               "\xCF\xF0\xE8\xE1\xEE\xF0:" + std::string(13, ' ') +
                               "\xC2\xEE\xF0\xED-2\r\n" + "\xC7\xE0\xE2. N:\r\n";
  EXPECT_EQ(bytes, expected);
  Lines back;
  // Reading the file back must give the original strings, without any line ends.
  ASSERT_TRUE(ReadSettingsReportFile(path, back));
  EXPECT_EQ(back, lines);

  // A missing directory makes the write fail with WriteFailed, and the error text includes the
  // path. Reading that path returns false.
  const SettingsReportStatus st = WriteSettingsReportFile(dir.File("missing/DEVPROG.REP"), lines);
  EXPECT_EQ(st.code, SettingsReportError::WriteFailed);
  EXPECT_NE(st.text.find("missing/DEVPROG.REP"), std::string::npos);
  EXPECT_FALSE(ReadSettingsReportFile(dir.File("missing/DEVPROG.REP"), back));
}

TEST(SettingsReport, ImageOfTheSimulatorDescribesItsScenario) {
  // Every simulator scenario is built with the same serial and start time, then described through
  // the kind its image reports.
  for (const std::string& name : sim::Scenario::Names()) {
    const sim::Scenario scenario = sim::Scenario::Fixed(name, "0004321", "15.03.2024 12:00:00");
    const DevImage::Image image = sim::BuildScenarioImage(scenario);
    const DeviceKind kind = DeviceKindOfImage(image);
    EXPECT_EQ(KindLetter(kind), scenario.DeviceKind()) << name;
    auto obj = NewSettingsObject(kind);
    obj->LoadImage(image);
    const Lines lines = BuildSettingsReport(*obj, kind);
    EXPECT_EQ(lines[2], "Зав. N:             0004321") << name;
    EXPECT_EQ(lines[3], "Владелец программы: НПО Ворн") << name;
    EXPECT_EQ(lines[8].rfind("Запись программы:   14:00  ", 0), 0u) << name;
    // Accounting starts at the contract hour of the start day.
    const sim::SimDate& start = scenario.Start();
    char text[32];
    // The expected start is the scenario's start day at its contract hour, or at 00:00 for the
    // heat kind.
    std::snprintf(text, sizeof text, "%02d:00  %02d-%02d-%04d",
                  kind == DeviceKind::Heat ? 0 : scenario.ContractHour(), start.day, start.month,
                  start.year);
    EXPECT_EQ(lines[9], std::string("Начало работы:      ") + text) << name;
    // Every channel is described by its own medium, also beside a channel
    // of another kind (the gas scenario's liquid channel 4).
    for (int n = 1; n <= 4; ++n) {
      std::string title = "Не рабочий";
      // Media with no case keep the not-working title. The heat kind skips this check because its
      // channel titles use other wording.
      switch (scenario.Medium(n)) {
        case 'V':
          title = "ГАЗ (С РАСХОДОМЕРОМ)";
          break;
        case 'A':
          title = "СЖАТЫЙ ВОЗДУХ (СУ)";
          break;
        case 'S':
          title = "ПАР (СУ)";
          break;
        case 'L':
          title = "Учет расхода жидкости";
          break;
        case 'P':
          title = "Сжиженый пропан";
          break;
        default:
          break;
      }
      if (kind != DeviceKind::Heat) {
        EXPECT_NE(Find(lines, "Канал  " + std::to_string(n) + ":   " + title), -1) << name << n;
      }
    }
    // 784.532 is 8 × 98.0665 and 1569.064 is 16 × 98.0665: half the range and the top of a 0..16
    // kgf/cm2 sensor.
    if (kind == DeviceKind::Heat) {
      // Pressure 4-20 mA over 0..16 kgf/cm2, contract value half of it.
      EXPECT_TRUE(HasRun(lines, {"Датчики абсолютного давления P1/P2:",
                                 "Контрактное значение,максимальное...784.532КПа",
                                 "Сигнал датчика......................Ток 4-20 мА",
                                 "Функция преобразования..............Линейная",
                                 "Верхний  предел датчика.............1569.064 КПа"}))
          << name;
      EXPECT_NE(Find(lines, "Диаметр диафрагмы - под. при 20гр.C....62.5 мм"), -1);
    } else {
      EXPECT_NE(
          Find(lines, "Контрактный час:             " + std::to_string(scenario.ContractHour())),
          -1)
          << name;
    }
  }
}

}  // namespace
}  // namespace vorn
