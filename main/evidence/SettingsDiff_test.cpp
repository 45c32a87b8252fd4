/*
 * Tests how settings descriptions are compared. One test diffs two whole images from simulated
 * devices. The other diffs line lists, matching labels under their channel and sensor headings.
 * Each expected change is checked by location, field, before text and after text, and All joins
 * the formatted changes so a failed assertion prints every one of them.
 */
#include "main/evidence/SettingsDiff.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim/Scenario.h"
#include "sim/ScenarioImage.h"

namespace vorn {
namespace {

// Only the contract hour and pressure range vary; every other scenario input is fixed, so two
// images differ only through those two values.
SettingsImage SimImage(int contractHour, int pressureRange) {
  sim::ScenarioConfig c;
  c.name = "gas";
  c.serial = "12345";
  c.contractHour = contractHour;
  c.pressureRange = pressureRange;
  c.start = sim::SimDate{2025, 11, 15};
  c.clock = sim::ParseDateTime("16.12.2026 12:00:00");
  std::string error;
  auto s = sim::Scenario::Make(c, &error);
  EXPECT_TRUE(s) << error;
  return sim::BuildScenarioImage(*s);
}

// True when some change matches all four strings exactly.
bool Has(const std::vector<SettingsChange>& changes, const std::string& where,
         const std::string& field, const std::string& before, const std::string& after) {
  return std::any_of(changes.begin(), changes.end(), [&](const SettingsChange& c) {
    return c.where == where && c.field == field && c.before == before && c.after == after;
  });
}

std::string All(const std::vector<SettingsChange>& changes) {
  std::string s;
  for (const auto& c : changes) s += FormatSettingsChange(c) + "\n";
  return s;
}

TEST(SettingsDiff, ASensorAndTheContractHourChangedInTheSimulator) {
  const SettingsImage before = SimImage(10, 6);
  // An image compared with itself yields no changes at all.
  EXPECT_TRUE(DiffSettingsImages(before, before).empty());

  // Moving the pressure range from 6 to 16 is reported as the upper limit of channel 4's absolute
  // pressure sensor, under that channel and sensor heading.
  const auto changes = DiffSettingsImages(before, SimImage(7, 16));
  const std::string text = All(changes);
  EXPECT_TRUE(Has(changes, "", "Контрактный час:", "10", "7")) << text;
  EXPECT_TRUE(Has(changes, "Канал 4 / Датчик абсолютного давления:", "Верхний предел датчика",
                  "588.399 КПа", "1569.064 КПа"))
      << text;
  // Fields that did not change are not listed: the flow sensor of the same
  // channel, the owner.
  EXPECT_EQ(text.find("Датчик объемного расхода"), std::string::npos) << text;
  EXPECT_EQ(text.find("Владелец"), std::string::npos) << text;
  // An empty location prints nothing: the field, a space, the old value, an arrow and the new
  // value.
  EXPECT_EQ(FormatSettingsChange({"", "Контрактный час:", "10", "7"}), "Контрактный час: 10 → 7");
}

TEST(SettingsDiff, LinesAreMatchedUnderTheirHeadings) {
  const std::vector<std::string> before = {
      "Контрактный час:             10",
      "Канал  1:   Газ",
      "Датчик температуры:",
      "Верхний  предел датчика.............100 гр.С",
      "Датчик давления:",
      "Верхний  предел датчика.............10 МПа",
      "Нет датчика",
  };
  const std::vector<std::string> after = {
      "Контрактный час:             10",
      "Канал  1:   Пар",
      "Датчик температуры:",
      "Верхний  предел датчика.............100 гр.С",
      "Датчик давления:",
      "Верхний  предел датчика.............16 МПа",
      "Канал  2:   Газ",
  };
  // Four changes: channel 1's medium, its pressure sensor limit, the new channel 2, and the
  // vanished "Нет датчика" line. The temperature limit has the same label but equal values, so it
  // is absent.
  const auto changes = DiffSettingsLines(before, after);
  const std::string text = All(changes);
  ASSERT_EQ(changes.size(), 4u) << text;
  // Runs of spaces collapse, so "Канал  1:   Газ" becomes location "Канал 1", field "Среда".
  EXPECT_TRUE(Has(changes, "Канал 1", "Среда", "Газ", "Пар")) << text;
  // The same label under another sensor heading is another field.
  EXPECT_TRUE(
      Has(changes, "Канал 1 / Датчик давления:", "Верхний предел датчика", "10 МПа", "16 МПа"))
      << text;
  // A line present on one side only shows "—" on the other side.
  EXPECT_TRUE(Has(changes, "Канал 2", "Среда", "—", "Газ")) << text;
  // A line with no label keeps an empty field and the last heading as its location.
  EXPECT_TRUE(Has(changes, "Канал 1 / Датчик давления:", "", "Нет датчика", "—")) << text;
}

}  // namespace
}  // namespace vorn
