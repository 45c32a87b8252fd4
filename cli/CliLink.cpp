/*
 * Builds what a device command needs on the console. The constructor takes --port, --timeout and
 * --verbose from the arguments, records a usage problem and creates a DeviceSession wired to a
 * console host. A later check overwrites an earlier message, except the unexpected-argument check,
 * which runs only when nothing else was found. Open, ReportOpenFailure and Close wrap the
 * session's link. LockProgramFolder and StartProgram prepare the program folder, and the object
 * keeps the lock it takes. The destructor calls Close, which acts only once.
 */
#include "cli/CliLink.h"

#include <cstdio>
#include <filesystem>

#include "common/Numbers.h"
#include "common/serial/PortNames.h"
#include "main/session/ProgramStart.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {

namespace {

bool TakeVerbose(CliContext& ctx) { return TakeFlag(ctx.args, "--verbose"); }

// "COM0", "COM999" or "0" would otherwise open a file of that name.
bool IsUsablePortText(const std::string& text) {
  // Returns false only for a COM prefix followed by digits, or for bare digits, whose number is
  // outside 1..256 or longer than three digits. "COM7" and "7" pass; "COM0", "COM999" and "0000"
  // fail. "COM" alone, "COMx" and an empty text pass.
  std::string t = text;
  if (t.size() > 3 && (t[0] == 'C' || t[0] == 'c') && (t[1] == 'O' || t[1] == 'o') &&
      (t[2] == 'M' || t[2] == 'm')) {
    t = t.substr(3);
  } else if (t.find_first_not_of("0123456789") != std::string::npos) {
    return true;  // a device path or tcp://host:port
  }
  if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return true;
  // The size check runs before stoi, so a long digit string never reaches it.
  return t.size() <= 3 && std::stoi(t) >= 1 && std::stoi(t) <= 256;
}

}  // namespace

// Members are built in declaration order. view_ therefore removes --verbose before the body takes
// the other options, and host_ receives dialogs_, pump_ and view_ already built; dialogs_ gets 1
// when --yes was given.
CliLink::CliLink(CliContext& ctx, TIniRecord* settings, const std::string& programDir)
    : dialogs_(ctx.assumeYes ? 1 : 0),
      view_(stderr, TakeVerbose(ctx)),
      host_{SystemClock::Instance(), pump_, dialogs_, view_},
      settings_(settings),
      programDir_(programDir) {
  bool noPort = false, noTimeout = false;
  port_ = TakeValue(ctx.args, "--port", &noPort).value_or("");
  const std::string timeout = TakeValue(ctx.args, "--timeout", &noTimeout).value_or("");
  std::optional<int> ticks;
  // --port is required only without a settings record, but a trailing "--port" with no value is an
  // error either way.
  if ((port_.empty() && !settings) || noPort)
    optionError_ = "--port P is required (COM number, device path or tcp://host:port)";
  if (!port_.empty() && !IsUsablePortText(port_))
    optionError_ = "COM numbers are 1 to 256 (" + port_ + ")";
  if (noTimeout) optionError_ = "--timeout needs a number of ticks of 55 ms";
  // A given timeout must parse within 1..1000, e.g. "20" gives 20 ticks; a refused value leaves
  // ticks empty.
  if (!timeout.empty()) {
    long long t = 0;
    if (!TryStrToInt(timeout, t) || t < 1 || t > 1000) {
      optionError_ = "--timeout takes 1 to 1000 ticks of 55 ms";
    } else {
      ticks = static_cast<int>(t);
    }
  }
  // Leftover arguments are reported only when no option problem was found, so an option message
  // takes precedence.
  if (!ctx.args.empty() && optionError_.empty())
    optionError_ = "unexpected argument " + ctx.args[0];
  // A COM number is bound through ports.ini in the program directory.
  std::string dir = programDir;
  // Without a directory from the caller, one is resolved from --home; if that fails, --home itself
  // or the current directory is used.
  if (dir.empty()) {
    const ProgramDirResult resolved = ProgramDir::Resolve(ctx.home);
    dir = resolved.ok() ? resolved.dir : (ctx.home.empty() ? std::string(".") : ctx.home);
  }
  session_ =
      std::make_unique<DeviceSession>(host_, settings ? *settings : blank_, fields_, current_, dir);
  // The override is set before ApplyLinkSettings; port_ is empty when --port was not given.
  session_->SetPortOverride(port_, ticks);
  session_->ApplyLinkSettings();
}

CliLink::~CliLink() { Close(); }

bool CliLink::Open() {
  if (session_->OpenLink()) return true;
  ReportOpenFailure();
  return false;
}

void CliLink::ReportOpenFailure() {
  // The progress line is ended first, so the error message starts on a line of its own.
  view_.Finish();
  const DirectPortSettings& s = Link().PortSettings();
  // A named port and a COM number are each resolved against the program directory held in the port
  // settings.
  const std::string name = s.PortName.empty() ? ResolveComPort(s.ComPortNo, s.ProgramDir)
                                              : ResolvePortName(s.PortName, s.ProgramDir);
  const std::string& why = Link().LastOpenError;
  std::fprintf(stderr, "vorn2ctl: cannot use port %s: %s\n", name.c_str(),
               why.empty() ? "the port could not be configured" : why.c_str());
}

bool SaveNewSettings(const ProgramStart& start, const TIniRecord& ini, const std::string& dir) {
  // A record that was loaded rather than created by this start needs no save, and that counts as
  // success.
  if (!start.settingsCreated) return true;
  const IniResult saved = ini.Save(ProgramDir::IniPath(dir));
  if (!saved.ok()) std::fprintf(stderr, "vorn2ctl: %s\n", saved.message.c_str());
  return saved.ok();
}

std::string CliLink::LockProgramFolder() {
  // When the lock is already held, a second call succeeds without another attempt.
  if (folderLock_.Held()) return "";
  // A first start makes the folder; its lock file goes in first.
  std::error_code ec;
  // The error from create_directories is not checked; the lock attempt that follows decides the
  // result.
  std::filesystem::create_directories(programDir_, ec);
  const FolderLock::Attempt a = folderLock_.TryAcquire(programDir_);
  return a.result == FolderLock::Result::Taken ? "" : FolderLock::FailureText(programDir_, a);
}

std::string CliLink::StartProgram() {
  if (!settings_) return "no settings record";
  // A reader tidies only a folder nobody writes; the lock is not kept.
  FolderLock probe;
  // Any probe result other than Busy counts as a free folder.
  const bool tidy =
      folderLock_.Held() || probe.TryAcquire(programDir_).result != FolderLock::Result::Busy;
  const ProgramStart start = vorn::StartProgram(programDir_, *settings_, tidy);
  probe.Release();
  // On failure only the first message is returned; on success every message is printed as a note.
  if (!start.ok()) return start.messages.front();
  for (const std::string& m : start.messages) std::fprintf(stderr, "vorn2ctl: %s\n", m.c_str());
  if (!SaveNewSettings(start, *settings_, programDir_)) return "the settings record was not saved";
  return "";
}

void CliLink::Close() {
  // closed_ makes a second Close, such as the destructor's after an explicit call, do nothing.
  if (closed_) return;
  closed_ = true;
  view_.Finish();
  session_->CloseLink();
}

}  // namespace vorn::cli
