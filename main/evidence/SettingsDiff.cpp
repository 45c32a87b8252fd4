/*
 * Finds setting changes between two settings images by comparing their text descriptions line by
 * line. DescribeSettingsImage loads an image into the settings object of its own device kind and
 * builds the report lines. Fields walks those lines, tracking the current channel and section
 * headings, and gives each field a key of heading path, label and repeat count. DiffSettingsLines
 * matches the keys of both sides: new or changed fields come in the order of `after`, fields that
 * vanished follow, and "—" stands for a missing side. FormatSettingsChange turns one change into a
 * single text line.
 */
#include "main/evidence/SettingsDiff.h"

#include <map>
#include <memory>
#include <set>

#include "main/device/DeviceKind.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"
#include "main/reports/SettingsReport.h"

namespace vorn {

namespace {

constexpr const char* kNone = "—";

// Only spaces are stripped; a line of spaces becomes empty.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Runs of inner spaces shrink to one: "Верхний   предел" becomes "Верхний предел".
std::string Collapse(const std::string& s) {
  std::string out;
  for (char c : Trim(s)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Splits "label....value", "label:   value" or "label   value"; false for
// a line that is no field (a heading or a plain text line).
bool SplitField(const std::string& line, std::string& label, std::string& value) {
  // Tries dots first, then colon plus two spaces, then three spaces: "Предел....10" gives label
  // "Предел" and value "10", and "Предел:   10" gives "Предел:" and "10".
  size_t at = line.find("...");
  size_t end = std::string::npos;
  if (at != std::string::npos) {
    end = line.find_first_not_of('.', at);
  } else if ((at = line.find(":  ")) != std::string::npos) {
    end = line.find_first_not_of(' ', at + 1);
    ++at;  // the colon stays with the label
  } else if ((at = line.find("   ")) != std::string::npos) {
    end = line.find_first_not_of(' ', at);
  }
  // A separator at the very start, or nothing after it, means the line is not a field.
  if (at == std::string::npos || end == std::string::npos || at == 0) return false;
  label = Collapse(line.substr(0, at));
  value = Collapse(line.substr(end));
  return !label.empty();
}

struct Field {
  std::string where, label, value;
};

// Fields with a key unique in the description: heading path, label and
// the how-many-th such label under that heading.
std::vector<std::pair<std::string, Field>> Fields(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, Field>> out;
  std::string channel, section;
  std::map<std::string, int> seen;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    // Skips blank lines and rule lines made only of '-' and '='.
    if (line.empty() || line.find_first_not_of("-=") == std::string::npos) continue;
    Field f;
    // "Канал 1: вода" starts channel "Канал 1", clears the section and yields field "Среда" =
    // "вода"; a channel heading with nothing after a colon only sets the channel.
    if (StartsWith(line, "Канал ") || StartsWith(line, "КАНАЛ ")) {
      const size_t colon = line.find(':');
      channel = Collapse(line.substr(0, colon));
      section.clear();
      f.label = "Среда";
      f.value = colon == std::string::npos ? "" : Collapse(line.substr(colon + 1));
      if (f.value.empty()) continue;
    } else if (line.back() == ':' && line.find("...") == std::string::npos) {
      section = Collapse(line);
      continue;
    } else if (!SplitField(line, f.label, f.value)) {
      // The label stays empty, so the whole text serves as both key and value, and an edited text
      // line shows up as one line removed and another added.
      f.value = Collapse(line);  // a text line: compared as a whole
    }
    f.where = channel.empty() ? section : section.empty() ? channel : channel + " / " + section;
    // The 0x1f separator keeps heading and label from running together into the same key.
    std::string key = f.where + "\x1f" + (f.label.empty() ? f.value : f.label);
    // Repeats get a count: the second "Предел" under one heading ends in \x1f1, so it is matched
    // with the second one on the other side.
    key += "\x1f" + std::to_string(seen[key]++);
    out.emplace_back(std::move(key), std::move(f));
  }
  return out;
}

}  // namespace

std::unique_ptr<DevImage> MakeSettingsObject(const SettingsImage& image) {
  std::unique_ptr<DevImage> obj;
  // Kinds without their own class get the base TDevObj.
  switch (DeviceKindOfImage(image)) {
    case DeviceKind::Heat:
      obj = std::make_unique<TDevObjHeat>();
      break;
    case DeviceKind::Liquid:
      obj = std::make_unique<TDevObjFluid>();
      break;
    case DeviceKind::Propane:
      obj = std::make_unique<TDevObjC3H8>();
      break;
    case DeviceKind::Steam:
      obj = std::make_unique<TDevObjSteam>();
      break;
    default:
      obj = std::make_unique<TDevObj>();
      break;
  }
  obj->LoadImage(image);
  return obj;
}

std::vector<std::string> DescribeSettingsImage(const SettingsImage& image) {
  return BuildSettingsReport(*MakeSettingsObject(image), DeviceKindOfImage(image));
}

std::vector<SettingsChange> DiffSettingsLines(const std::vector<std::string>& before,
                                              const std::vector<std::string>& after) {
  const auto oldFields = Fields(before);
  const auto newFields = Fields(after);
  std::map<std::string, const Field*> oldByKey;
  // The pointers point into oldFields, which lives until the function returns.
  for (const auto& [k, f] : oldFields) oldByKey[k] = &f;
  std::set<std::string> newKeys;
  std::vector<SettingsChange> out;
  for (const auto& [k, f] : newFields) {
    newKeys.insert(k);
    auto it = oldByKey.find(k);
    if (it == oldByKey.end()) {
      out.push_back({f.where, f.label, kNone, f.value});
    } else if (it->second->value != f.value) {
      out.push_back({f.where, f.label, it->second->value, f.value});
    }
  }
  for (const auto& [k, f] : oldFields) {
    // Removed fields are added after all fields of `after`, in their old order.
    if (!newKeys.count(k)) out.push_back({f.where, f.label, f.value, kNone});
  }
  return out;
}

std::vector<SettingsChange> DiffSettingsImages(const SettingsImage& before,
                                               const SettingsImage& after) {
  return DiffSettingsLines(DescribeSettingsImage(before), DescribeSettingsImage(after));
}

std::string FormatSettingsChange(const SettingsChange& c) {
  // {"Канал 1", "Предел", "10", "16"} becomes "Канал 1 Предел: 10 → 16"; a label that already ends
  // in ':' gets no second colon.
  std::string text = c.where.empty() ? "" : c.where + " ";
  if (!c.field.empty()) {
    text += c.field;
    if (text.back() != ':') text += ":";
    text += " ";
  }
  return text + c.before + " → " + c.after;
}

}  // namespace vorn
