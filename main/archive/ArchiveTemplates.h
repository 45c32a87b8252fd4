#pragma once
// Schemas of the archive, parameter-change and registry tables; the
// templates in "<program dir>/sourse/" built from them at first start, and
// the preparation of a device's tables as byte copies of those templates.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/dbf/DbfField.h"
#include "main/archive/TableFamily.h"
#include "main/device/DeviceKind.h"

namespace vorn {

// Columns of an archive table of the family's template (C3H8 uses GVRas).
std::vector<DbfField> ArchiveTableSchema(TableFamily family);
// "ArhParam": F_1BAIT C2, F_2BAIT C6, F_3 C2, F_4..F_6 C20, F_7 C120.
std::vector<DbfField> ParamTableSchema();
// "Vorn2dev.dbf": ID, SERIAL, IDENT, US, OWNER, START, PO, DATA, TELEFON.
std::vector<DbfField> RegistryTableSchema();

// "GVSU.DBF", "GVRas.DBF", "Par.DBF", "Heat.DBF", "Fluid.DBF".
std::string TemplateFileName(TableFamily family);
inline constexpr std::string_view kParamTemplateName = "ArhParam.DBF";
inline constexpr std::string_view kRegistryFileName = "Vorn2dev.dbf";
inline constexpr std::string_view kTemplateDirName = "sourse";

enum class TemplateError {
  Ok = 0,
  BadSerial,        // serial is not 1..10 digits: nothing is created
  TemplateMissing,  // a template file is not there
  Io,               // a directory or file could not be created
};

struct TemplateStatus {
  TemplateError code = TemplateError::Ok;
  std::string text;  // user text, empty when ok
  // Damaged tables that were set aside and made anew, one user text each.
  std::vector<std::string> repaired;
  bool ok() const { return code == TemplateError::Ok; }
};

// First start: creates `progDir`/sourse/ with the six templates and
// `devDir`/Vorn2dev.dbf (empty), each only when missing. Existing files are
// never touched.
TemplateStatus EnsureTemplates(const std::filesystem::path& progDir,
                               const std::filesystem::path& devDir);

// Creates DataDir/V2_<serial>/ when missing, then for each channel whose
// medium has a template the hourly, daily and monthly tables, then the
// parameter-change table "0A", each only when missing (an existing table is
// never replaced). A table that is there but is no dBase table any more (cut
// short or zeroed by a full disk or a copy gone wrong) is renamed to
// "NAME.damaged-YYYYMMDD-HHMMSS" and made anew, so that the download fills
// it again; `repaired` says so. `media` are the medium codes of channels
// 1..4.
TemplateStatus PrepareDeviceTables(const std::filesystem::path& dataDir,
                                   const std::filesystem::path& progDir, std::string_view serial,
                                   DeviceKind deviceKind, const std::array<char, 4>& media);

}  // namespace vorn
