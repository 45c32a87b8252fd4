#include "main/session/ProgramStart.h"

#include "common/Log.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/shell/PrepareProgramDirectory.h"
#include "main/shell/ProgramDir.h"

namespace vorn {

ProgramStart StartProgram(const std::string& programDir, TIniRecord& ini) {
  ProgramStart out;
  ProgramDirResult prep = PrepareProgramDirectory(programDir);
  if (!prep.ok()) {
    out.directoryFailed = true;
    out.messages.push_back(prep.message);
  }

  bool created = false;
  IniResult r = ini.LoadOrCreate(ProgramDir::IniPath(programDir), programDir, created);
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

  TemplateStatus templates = EnsureTemplates(ini.ProgDir(), ini.DevDir());
  if (!templates.ok()) {
    out.templatesFailed = true;
    out.messages.push_back(templates.text);
  }
  return out;
}

}  // namespace vorn
