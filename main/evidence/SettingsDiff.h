#pragma once
// Differences between two settings images in the words of the settings
// description: each image is described as the program describes it, the
// lines are read as fields ("label....value") under their channel and
// sensor headings, and fields whose values differ are listed old → new.
#include <memory>
#include <string>
#include <vector>

#include "main/archive/DeviceFiles.h"
#include "main/device/DevImage.h"

namespace vorn {

struct SettingsChange {
  std::string where;  // "Канал 1 / Датчик температуры:"; empty for general fields
  std::string field;   // the description's label, blanks collapsed
  std::string before;  // "—" when the field was not there
  std::string after;   // "—" when the field is gone
};

// The settings object of a raw image's own device kind, image loaded.
std::unique_ptr<DevImage> MakeSettingsObject(const SettingsImage& image);
// The settings description of a raw image by its own device kind.
std::vector<std::string> DescribeSettingsImage(const SettingsImage& image);
// Field-level differences of two descriptions, in the order of `after`
// (fields that disappeared follow at the end).
std::vector<SettingsChange> DiffSettingsLines(const std::vector<std::string>& before,
                                              const std::vector<std::string>& after);
std::vector<SettingsChange> DiffSettingsImages(const SettingsImage& before,
                                               const SettingsImage& after);
// "Канал 1 / Датчик температуры: Верхний предел датчика: 10 → 16".
std::string FormatSettingsChange(const SettingsChange& c);

}  // namespace vorn
