#pragma once
// Start-up of the program directory as the program and the console tool
// both need it: the folder layout, the settings record (created with its
// defaults on first start), the directories of a record copied from another
// program directory taken under this one, empty directory entries filled
// in, what interrupted writes left behind removed, the table templates and
// the empty registry an installer would leave.
#include <string>
#include <vector>

#include "main/shell/TIniRecord.h"

namespace vorn {

struct ProgramStart {
  // Texts for the user, in the order the steps ran.
  std::vector<std::string> messages;
  // The folder layout could not be made.
  bool directoryFailed = false;
  // The record was there but could not be read: this run works with
  // defaults and must not overwrite what is on disk.
  bool settingsUnreadable = false;
  // The templates or the registry could not be made: nothing can be stored.
  bool templatesFailed = false;
  // The record could not be loaded or created (unreadable or not writable).
  bool settingsFailed = false;
  // The record was made on this start: on disk it holds only the
  // directories; its other defaults live in memory until it is saved.
  bool settingsCreated = false;

  bool ok() const { return !directoryFailed && !settingsFailed && !templatesFailed; }
};

// `programDir` has no trailing "/". `ini` is loaded, or cleared to the
// defaults when the record on disk cannot be read. A record whose
// directory entries are damaged is set aside as "Vorn2a.ini.damaged-…" and
// made anew with the defaults. Without `tidy` (a reader while another
// process writes the folder) this is ReadProgramSettings: nothing is made,
// moved or removed, for every file may be the writer's, still being written.
ProgramStart StartProgram(const std::string& programDir, TIniRecord& ini, bool tidy = true);

// What a command or window that only reads takes from the program
// directory: the record as a start would leave it in memory (a copied
// folder's directories under `programDir`, empty entries filled in) with
// nothing created, moved or written. A missing record gives the defaults;
// an unreadable or damaged one the defaults and a message.
ProgramStart ReadProgramSettings(const std::string& programDir, TIniRecord& ini);

}  // namespace vorn
