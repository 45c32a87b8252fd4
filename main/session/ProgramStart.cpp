#include "main/session/ProgramStart.h"

#include <filesystem>

#include "common/AtomicFile.h"
#include "common/Log.h"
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

}  // namespace

ProgramStart StartProgram(const std::string& programDir, TIniRecord& ini, bool tidy) {
  ProgramStart out;
  ProgramDirResult prep = PrepareProgramDirectory(programDir);
  if (!prep.ok()) {
    out.directoryFailed = true;
    out.messages.push_back(prep.message);
  }

  bool created = false;
  IniResult r = ini.LoadOrCreate(ProgramDir::IniPath(programDir), programDir, created);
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

  if (tidy) {
    RemoveLeftovers(programDir, ini);
    if (auto repaired = DeviceRegistry::RepairIfDamaged(ini.DevDir(), ini.DataDir())) {
      out.messages.push_back(*repaired);
    }
  }
  TemplateStatus templates = EnsureTemplates(ini.ProgDir(), ini.DevDir());
  if (!templates.ok()) {
    out.templatesFailed = true;
    out.messages.push_back(templates.text);
  }
  return out;
}

}  // namespace vorn
