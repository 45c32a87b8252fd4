#pragma once
// What the device commands of vorn2ctl share: a console host (messages and
// the progress line on stderr) and a device session on the port given by
// --port, or on the settings record's port when the command has one.
#include <memory>
#include <string>

#include "cli/CliCommand.h"
#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleTransferView.h"
#include "common/FolderLock.h"
#include "common/Host.h"
#include "main/session/DeviceSession.h"
#include "main/session/ProgramStart.h"

namespace vorn::cli {

// A settings record made by this start is saved with its defaults at once,
// as the program saves it when it closes: otherwise the next command would
// load a record whose download boxes are all empty. False, with the reason
// on stderr, when it could not be saved.
bool SaveNewSettings(const ProgramStart& start, const TIniRecord& ini, const std::string& dir);

class CliLink {
 public:
  // Takes --port, --timeout and --verbose from ctx.args. Without `settings`
  // (commands that need no program directory) a blank record is used and
  // --port is required; with it, its COM number and response timeout are
  // the defaults of --port and --timeout.
  explicit CliLink(CliContext& ctx, TIniRecord* settings = nullptr,
                   const std::string& programDir = "");
  ~CliLink();

  // Usage problems found in the options; empty when fine.
  const std::string& OptionError() const { return optionError_; }
  // Opens the port and starts a transfer; prints the reason and returns false
  // when the port is not usable.
  bool Open();
  // The reason the last opening failed, on stderr.
  void ReportOpenFailure();
  DeviceSession& Session() { return *session_; }
  DirectLink& Link() { return session_->Link(); }
  Host& GetHost() { return host_; }
  LinkFields& Fields() { return fields_; }
  // Ends the progress line and closes the link.
  void Close();
  // The program start on the settings record and directory given at
  // construction; its notes go to stderr. Empty when it went well, else why.
  // Without the folder lock it tidies the folder only when no other process
  // writes it.
  std::string StartProgram();
  // Commands that write take the program folder for as long as they run;
  // empty when taken, else the words for the user (another writer has it).
  std::string LockProgramFolder();

 private:
  ConsoleDialogs dialogs_;
  ConsoleTransferView view_;
  NullEventPump pump_;
  Host host_;
  TIniRecord blank_;
  TIniRecord* settings_ = nullptr;
  std::string programDir_;
  LinkFields fields_;
  CurrentDevice current_;
  std::unique_ptr<DeviceSession> session_;
  std::string port_;
  std::string optionError_;
  bool closed_ = false;
  FolderLock folderLock_;
};

}  // namespace vorn::cli
