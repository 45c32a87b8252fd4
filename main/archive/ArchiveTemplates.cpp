/*
 * Builds empty dBase tables: one template per table family plus a parameter template in the
 * program's template directory, a device registry, and for each device a directory with hourly,
 * daily and monthly copies of its channels' templates and a parameter table. ArchiveTableSchema
 * fixes the column order: SERIAL, DT and H first, then the family's values, then the NPIT, NDAT
 * and VIZD counters, the order in which the writer's INSERT lists them. EnsureTemplates must run
 * before PrepareDeviceTables, which copies the templates' bytes instead of building schemas. An
 * existing table is never overwritten; a device table whose header is not a dBase header is
 * renamed aside and copied anew, with a note in the status.
 */
#include "main/archive/ArchiveTemplates.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {
namespace fs = std::filesystem;
namespace {

// Wide enough for 10^12 with six decimals and a sign.
constexpr int kNumWidth = 20;
// Ten characters hold -999999999 but not INT_MIN, which needs eleven.
constexpr int kIntWidth = 10;

// Every real column is 20 wide; only the number of decimals differs between columns.
DbfField Real(const char* name, int decimals) { return DbfField::Num(name, kNumWidth, decimals); }
DbfField Whole(const char* name) { return DbfField::Num(name, kIntWidth, 0); }

// Key columns open every archive table; H is 4 wide and holds the hour.
std::vector<DbfField> KeyColumns() {
  return {DbfField::Char("SERIAL", 16), DbfField::DateField("DT"), DbfField::Num("H", 4, 0)};
}

// Appended after the family's columns, so every family ends with the same three counters.
std::vector<DbfField> WithCounters(std::vector<DbfField> f) {
  f.push_back(Whole("NPIT"));
  f.push_back(Whole("NDAT"));
  f.push_back(Whole("VIZD"));
  return f;
}

TemplateStatus Fail(TemplateError code, std::string text) {
  TemplateStatus st;
  st.code = code;
  st.text = std::move(text);
  return st;
}

// Existence is tested case-insensitively, so a template already present under other letter case is
// kept. AlreadyExists from Create counts as success for a table made between the check and Create.
// The schema of an existing table is never compared.
TemplateStatus CreateTable(const fs::path& path, const std::vector<DbfField>& fields) {
  std::error_code ec;
  if (fs::exists(fs::path(FindPathNoCase(path.string())), ec)) return {};
  DbfStatus st = DbfTable::Create(path.string(), fields);
  if (!st.ok() && st.code != DbfError::AlreadyExists) {
    return Fail(TemplateError::Io, "Ошибка создания таблицы " + path.string() + ": " + st.text);
  }
  return {};
}

// Byte copy of a template; an existing table is never replaced, and a
// half-copied file never takes the table's name.
// A table whose header is no dBase header is renamed aside; the note says
// where it went. Tables that merely cannot be read now (rights, I/O) stay.
bool SetAsideIfDamaged(const fs::path& table, std::vector<std::string>& notes) {
  DbfTable t;
  // Only BadHeader counts as damage; a table that opens, or fails for another reason, is left
  // where it is.
  if (t.Open(table.string(), DbfOpenMode::ReadOnly).code != DbfError::BadHeader) return true;
  const std::string aside = RenameAside(table.string());
  // An empty name from RenameAside means the rename failed, and the caller reports a creation
  // error.
  if (aside.empty()) return false;
  notes.push_back("Таблица " + table.string() + " повреждена и сохранена как " + aside +
                  "; таблица создана заново");
  return true;
}

// Without a notes list, an existing target is kept unchecked. With one, a damaged target is set
// aside and then replaced by a fresh copy, while a sound one is kept, which is decided by the
// second exists check.
TemplateStatus CopyTemplate(const fs::path& templ, const fs::path& target,
                            std::vector<std::string>* repaired = nullptr) {
  std::error_code ec;
  if (fs::exists(target, ec)) {
    if (!repaired) return {};
    if (!SetAsideIfDamaged(target, *repaired)) {
      return Fail(TemplateError::Io, "Ошибка создания таблицы " + target.string());
    }
    if (fs::exists(target, ec)) return {};
  }
  // Only the template is looked up case-insensitively; the target path is used as given.
  const fs::path source(FindPathNoCase(templ.string()));
  if (!fs::exists(source, ec)) {
    return Fail(TemplateError::TemplateMissing, "Не найден шаблон таблицы " + templ.string());
  }
  std::ifstream in(source, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A table created meanwhile is kept (the write then fails with EEXIST).
  // Any other failure, a failed fsync included, means the table may not be
  // on the disk even when its name is there.
  std::string why = "шаблон не читается";
  // If the template cannot be opened, why keeps its default text. EEXIST counts as success because
  // another writer made the table first.
  if (in.is_open() &&
      (WriteFileWhole(target.string(), bytes.str(), Existing::Keep, &why) || errno == EEXIST)) {
    return {};
  }
  return Fail(TemplateError::Io, "Ошибка создания таблицы " + target.string() + ": " + why);
}

}  // namespace

std::vector<DbfField> ArchiveTableSchema(TableFamily family) {
  std::vector<DbfField> f = KeyColumns();
  // C3H8 shares the GVRas columns. The switch has no default, so an unlisted family would get only
  // key and counter columns.
  switch (family) {
    case TableFamily::GVRas:
    case TableFamily::C3H8:
      f.insert(f.end(), {Real("P", 5), Whole("T"), Real("VP", 6), Real("VC", 6)});
      break;
    case TableFamily::GVSU:
      f.insert(f.end(), {Real("P", 5), Whole("T"), Real("VC", 6)});
      break;
    case TableFamily::Par:
      f.insert(f.end(),
               {Real("P", 5), Whole("T"), Whole("TX"), Real("M", 4), Real("VK", 4), Real("Q", 4)});
      break;
    case TableFamily::Heat:
      f.insert(f.end(), {Real("P1", 5), Whole("T1"), Real("M1", 4), Real("P2", 5), Whole("T2"),
                         Real("M2", 4), Real("Q", 4)});
      break;
    case TableFamily::Fluid:
      f.insert(f.end(), {Real("V", 4), Real("P", 5), Whole("T")});
      break;
  }
  return WithCounters(std::move(f));
}

std::vector<DbfField> ParamTableSchema() {
  return {DbfField::Char("F_1BAIT", 2), DbfField::Char("F_2BAIT", 6), DbfField::Char("F_3", 2),
          DbfField::Char("F_4", 20),    DbfField::Char("F_5", 20),    DbfField::Char("F_6", 20),
          DbfField::Char("F_7", 120)};
}

std::vector<DbfField> RegistryTableSchema() {
  return {DbfField::Num("ID", 6, 0), DbfField::Char("SERIAL", 10), DbfField::Char("IDENT", 10),
          DbfField::Char("US", 18),  DbfField::Char("OWNER", 18),  DbfField::Char("START", 17),
          DbfField::Char("PO", 20),  DbfField::Char("DATA", 11),   DbfField::Char("TELEFON", 30)};
}

std::string TemplateFileName(TableFamily family) {
  // C3H8 has no template file of its own, which is why EnsureTemplates creates five templates and
  // not six.
  if (family == TableFamily::C3H8) family = TableFamily::GVRas;
  return std::string(TableFamilyName(family)) + ".DBF";
}

// Stops at the first failure; templates created before it stay on the disk, and the registry goes
// in devDir.
TemplateStatus EnsureTemplates(const fs::path& progDir, const fs::path& devDir) {
  std::error_code ec;
  const fs::path templDir = progDir / kTemplateDirName;
  fs::create_directories(templDir, ec);
  if (ec) return Fail(TemplateError::Io, "Ошибка создания папки " + templDir.string());
  for (TableFamily f : {TableFamily::GVSU, TableFamily::GVRas, TableFamily::Par, TableFamily::Heat,
                        TableFamily::Fluid}) {
    TemplateStatus st = CreateTable(templDir / TemplateFileName(f), ArchiveTableSchema(f));
    if (!st.ok()) return st;
  }
  TemplateStatus st = CreateTable(templDir / kParamTemplateName, ParamTableSchema());
  if (!st.ok()) return st;
  fs::create_directories(devDir, ec);
  if (ec) return Fail(TemplateError::Io, "Ошибка создания папки " + devDir.string());
  return CreateTable(devDir / kRegistryFileName, RegistryTableSchema());
}

TemplateStatus PrepareDeviceTables(const fs::path& dataDir, const fs::path& progDir,
                                   std::string_view serial, DeviceKind deviceKind,
                                   const std::array<char, 4>& media) {
  // The serial is checked before any directory is made, so a serial with a path part never touches
  // the disk.
  if (!IsValidSerial(serial)) {
    return Fail(TemplateError::BadSerial,
                "Неправильный заводской номер прибора: \"" + std::string(serial) + "\"");
  }
  std::error_code ec;
  const fs::path dir = DeviceTableDir(dataDir, serial);
  fs::create_directories(dir, ec);
  if (ec) return Fail(TemplateError::Io, "Ошибка создания папки " + dir.string());
  const fs::path templDir = progDir / kTemplateDirName;
  std::vector<std::string> repaired;
  for (int n = 1; n <= 4; ++n) {
    // Channel n uses media[n - 1]; a medium with no family gets no tables for that channel.
    auto family = TemplateFamilyOfMedium(deviceKind, media[n - 1]);
    if (!family) continue;
    for (ArchivePeriod kind :
         {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
      TemplateStatus st = CopyTemplate(templDir / TemplateFileName(*family),
                                       ArchiveTablePath(dir, serial, n, kind), &repaired);
      if (!st.ok()) return st;
    }
  }
  TemplateStatus st =
      CopyTemplate(templDir / kParamTemplateName, ParamTablePath(dir, serial), &repaired);
  // Repair notes travel with the final status whether the parameter table copy succeeded or not.
  st.repaired = std::move(repaired);
  return st;
}

}  // namespace vorn
