/*
 * Builds a program folder under the temporary directory with a Data/Dev subfolder, then fills it
 * through EnsureTemplates; ok records whether that worked. Add then appends one registry record
 * per call. Unless withUsd is false, it also writes a settings image built for that serial, device
 * name and owner. The destructor removes the whole folder.
 */
#pragma once
// Test helper of the window tests: a program directory in a temporary
// folder with an empty registry, rows added as the download would leave
// them, and saved settings images for the devices that have one.
#include <filesystem>
#include <random>
#include <string>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "testing/ImageBuilder.h"

namespace vorn {

struct TestRegistry {
  std::filesystem::path home = std::filesystem::temp_directory_path() /
                               ("vorn_ui_registry_" + std::to_string(std::random_device{}()));
  std::filesystem::path dev = home / "Data" / "Dev";
  bool ok = false;

  TestRegistry() {
    std::filesystem::create_directories(dev);
    ok = EnsureTemplates(home, dev).ok();
  }
  ~TestRegistry() {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  // The trailing slash gives the folder form that callers expect as a directory prefix.
  std::string DevDir() const { return dev.string() + "/"; }
  std::filesystem::path File() const { return dev / std::string(kRegistryFileName); }

  struct Row {
    std::string id, serial, ident, owner, us, start, po, data, telefon;
    bool withUsd = true;
  };

  // Fails as soon as any of the nine columns is missing from the table. Numeric columns are parsed
  // with std::stod, an empty value counts as 0, and a non-numeric value makes std::stod throw.
  // Other columns are stored as text.
  bool Add(const Row& r) {
    DbfTable t;
    if (!t.Open(File().string()).ok()) return false;
    DbfRecord rec = t.NewRecord();
    const std::pair<const char*, const std::string*> cells[] = {
        {"ID", &r.id},       {"SERIAL", &r.serial}, {"IDENT", &r.ident},
        {"OWNER", &r.owner}, {"US", &r.us},         {"START", &r.start},
        {"PO", &r.po},       {"DATA", &r.data},     {"TELEFON", &r.telefon}};
    for (const auto& [name, value] : cells) {
      const int f = t.FieldIndex(name);
      if (f < 0) return false;
      const bool number = t.Fields()[static_cast<size_t>(f)].type == DbfType::Numeric;
      if (number ? !rec.SetNumber(name, std::stod(value->empty() ? "0" : *value)).ok()
                 : !rec.SetText(name, *value).ok()) {
        return false;
      }
    }
    // The record is flushed to the table before the settings image is written, so a false result
    // can follow a record that is already saved.
    if (!t.Append(rec).ok() || !t.Flush().ok()) return false;
    if (!r.withUsd) return true;
    auto img = ImageBuilder::GasOrifice(r.serial).DeviceName(r.ident).Owner(r.owner).Build();
    SettingsImage usd;
    std::copy(img.begin(), img.end(), usd.begin());
    return WriteUsd(UsdPath(dev, r.serial), usd).ok();
  }
};

}  // namespace vorn
