#include "main/session/ProgramStart.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/SystemError.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceRegistry.h"
#include "main/shell/PrepareProgramDirectory.h"
#include "main/shell/ProgramDir.h"

namespace vorn {

namespace {

// What writes cut short by a crash or a kill left behind: the program
// directory, the registry's and the tables' directories.
void RemoveLeftovers(const std::string& programDir, const TIniRecord& ini) {
  int removed = RemoveWriteLeftovers(programDir);
  removed += RemoveWriteLeftovers(ini.DevDir());
  std::error_code ec;
  for (std::filesystem::directory_iterator it(ini.DataDir(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().rfind("V2_", 0) == 0 && it->is_directory(ec)) {
      removed += RemoveWriteLeftovers(it->path().string());
    }
  }
  if (removed > 0) VORN_LOG("settings", std::to_string(removed) + " unfinished files removed");
}

std::string DamagedSettingsText(const std::string& path, const std::string& why) {
  return "Файл настроек " + path + " повреждён (" + why + ")";
}

}  // namespace

ProgramStart StartProgram(const std::string& programDir, TIniRecord& ini, bool tidy) {
  // Beside a running writer every file of the folder is the writer's: read
  // as any reader does and make, move or remove nothing.
  if (!tidy) return ReadProgramSettings(programDir, ini);
  ProgramStart out;
  ProgramDirResult prep = PrepareProgramDirectory(programDir);
  if (!prep.ok()) {
    out.directoryFailed = true;
    out.messages.push_back(prep.message);
  }

  bool created = false;
  const std::string path = ProgramDir::IniPath(programDir);
  IniResult r = ini.LoadOrCreate(path, programDir, created);
  if (r.ok() && !created) {
    if (const std::string why = ini.DirectoryProblem(); !why.empty()) {
      // Tables must never go where a damaged record points: the file is
      // kept for a look, and this start goes on as the first one would.
      const std::string aside = RenameAside(path);
      if (aside.empty()) {
        r = {IniError::ReadFailed, DamagedSettingsText(path, why) + ": " + SystemErrorText(errno)};
      } else {
        out.messages.push_back(DamagedSettingsText(path, why) + " и сохранён как " + aside +
                               "; взяты настройки по умолчанию");
        r = ini.LoadOrCreate(path, programDir, created);
      }
    }
  }
  out.settingsCreated = r.ok() && created;
  if (!r.ok()) {
    out.settingsFailed = true;
    out.messages.push_back(r.message);
    if (r.code == IniError::ReadFailed) {
      // Whatever is there stays; this run works with defaults.
      out.settingsUnreadable = true;
      ini.Clear();
      ini.SetOtherDefaults();
      out.messages.push_back("Настройки этого сеанса не будут сохранены.");
    }
  }

  for (const std::string& moved : ini.RelocateDirectories(programDir)) {
    VORN_LOG("settings", "directory of a copied program directory: " + moved);
  }
  if (!ini.FillEmptyDirectories(programDir)) {
    out.messages.push_back("Путь каталога программы не помещается в файл настроек: " + programDir);
  }

  RemoveLeftovers(programDir, ini);
  if (auto repaired = DeviceRegistry::RepairIfDamaged(ini.DevDir(), ini.DataDir())) {
    out.messages.push_back(*repaired);
  }
  TemplateStatus templates = EnsureTemplates(ini.ProgDir(), ini.DevDir());
  if (!templates.ok()) {
    out.templatesFailed = true;
    out.messages.push_back(templates.text);
  }
  return out;
}

ProgramStart ReadProgramSettings(const std::string& programDir, TIniRecord& ini) {
  ProgramStart out;
  const std::string path = ProgramDir::IniPath(programDir);
  ini.Clear();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const IniResult r = ini.Load(path);
    const std::string why = r.ok() ? ini.DirectoryProblem() : std::string();
    if (!r.ok()) out.messages.push_back(r.message);
    if (!why.empty()) {
      out.messages.push_back(DamagedSettingsText(path, why) + "; взяты настройки по умолчанию");
    }
    out.settingsUnreadable = !r.ok() || !why.empty();
  }
  if (out.settingsUnreadable || ec || !std::filesystem::exists(path, ec)) {
    ini.Clear();
    ini.SetOtherDefaults();
  }
  ini.RelocateDirectories(programDir);
  if (!ini.FillEmptyDirectories(programDir)) {
    out.messages.push_back("Путь каталога программы не помещается в файл настроек: " + programDir);
  }
  return out;
}

}  // namespace vorn
