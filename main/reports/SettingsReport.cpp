/*
 * Chooses the generator kind from the object's dynamic class and builds the description lines. It
 * also converts them to code page 1251 bytes with CR LF, writes them with a whole-file replace,
 * and reads a written file back into UTF-8 lines.
 */
#include "main/reports/SettingsReport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/AtomicFile.h"
#include "common/CodePage.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"
#include "main/reports/SettingsReportGenerator.h"

namespace vorn {

namespace {

// The generator fits the object's class; the kind only breaks no tie.
DeviceKind KindOfObject(const DevImage& obj, DeviceKind wanted) {
  // The casts are tried in this order, with TDevObj last, and the first match wins; an object of
  // none of these classes keeps the requested kind.
  if (dynamic_cast<const TDevObjHeat*>(&obj) != nullptr) return DeviceKind::Heat;
  if (dynamic_cast<const TDevObjFluid*>(&obj) != nullptr) return DeviceKind::Liquid;
  if (dynamic_cast<const TDevObjSteam*>(&obj) != nullptr) return DeviceKind::Steam;
  if (dynamic_cast<const TDevObjC3H8*>(&obj) != nullptr) return DeviceKind::Propane;
  if (dynamic_cast<const TDevObj*>(&obj) != nullptr) return DeviceKind::Gas;
  return wanted;
}

}  // namespace

std::vector<std::string> BuildSettingsReport(DevImage& obj, DeviceKind kind,
                                             const SettingsReportHooks& hooks) {
  SettingsReportGenerator generator(obj, KindOfObject(obj, kind), hooks);
  return generator.Build();
}

std::string SettingsReportBytes(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += Utf8ToCp1251(line);
    out += "\r\n";
  }
  return out;
}

SettingsReportStatus WriteSettingsReportFile(const std::string& path,
                                             const std::vector<std::string>& lines) {
  std::string error;
  if (!WriteFileWhole(path, SettingsReportBytes(lines), Existing::Replace, &error)) {
    return {SettingsReportError::WriteFailed, path + ": " + error};
  }
  return {};
}

bool ReadSettingsReportFile(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  // On a failed open or read the caller's lines stay untouched, because they are cleared only
  // after the whole file is in memory.
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return false;
  lines.clear();
  std::string line;
  std::istringstream text(bytes.str());
  // Splitting on LF and dropping one trailing CR reads both CR LF and LF files; a last line with
  // no line end is still kept.
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Cp1251ToUtf8(line));
  }
  return true;
}

}  // namespace vorn
