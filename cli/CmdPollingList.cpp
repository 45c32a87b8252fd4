// vorn2ctl polling-list: shows and edits the polling list of the program
// directory ("ListInterrogation.list" in the device directory).
#include <cstdio>
#include <filesystem>

#include "cli/CliCommand.h"
#include "cli/CliLink.h"
#include "common/FolderLock.h"
#include "common/Numbers.h"
#include "main/session/PollingList.h"
#include "main/session/ProgramStart.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

// Called as Fail(text) or Fail(text, code); the code paths below pass 1 where the list, lock or
// device work fails after the arguments were accepted.
constexpr CommandFail Fail{"polling-list"};

// Parses args[at] as a 1-based entry number and fails when the argument is absent, not an integer,
// or outside 1..Count(). With three entries, "3" sets n to 3, while "0" and "4" return false and
// leave n as it was.
bool EntryNumber(const std::vector<std::string>& args, size_t at, const PollingList& list, int& n) {
  long long v = 0;
  if (args.size() <= at || !TryStrToInt(args[at], v) || v < 1 || v > list.Count()) return false;
  n = static_cast<int>(v);
  return true;
}

// Prints a title row, then every entry numbered from 1. The first five columns are padded to
// widths 3, 10, 20, 16 and 5, and the poll date ends the line unpadded.
void Show(const PollingList& list) {
  const auto row = [](const std::string& n, const PollingEntry& e) {
    std::printf("%s %s %s %s %s %s\n", PadRight(n, 3).c_str(), PadRight(e.SerialNo, 10).c_str(),
                PadRight(e.ObjectName, 20).c_str(), PadRight(e.PhoneOrAddress, 16).c_str(),
                PadRight(e.PollFlag, 5).c_str(), e.LastPollDate.c_str());
  };
  // The titles are passed as a PollingEntry so that the same lambda pads them like the data rows.
  row("№", {"Зав. №", "Объект", "Телефон (адрес)", "Опрос", "Дата опроса"});
  for (int n = 1; n <= list.Count(); ++n) row(std::to_string(n), list.Entry(n));
}

int PollingListCommand(CliContext& ctx) {
  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  // Showing the list reads it; every other verb rewrites it.
  const bool show = ctx.args.empty() || ctx.args[0] == "show";
  // Declared at function scope so that whatever it holds lasts through the load, the edit and the
  // save below.
  FolderLock lock;
  if (!show) {
    std::error_code ec;
    // The error code keeps the call from throwing; its value is not checked here.
    std::filesystem::create_directories(dir.dir, ec);  // a first start makes it
    // Any result other than Taken stops an editing verb with exit code 1 before the list is
    // touched.
    if (const FolderLock::Attempt a = lock.TryAcquire(dir.dir);
        a.result != FolderLock::Result::Taken) {
      return Fail(FolderLock::FailureText(dir.dir, a), 1);
    }
  }
  const ProgramStart start = StartProgram(dir.dir, ini, !show);
  if (!start.ok()) return Fail(start.messages.front());
  // Returns 1 with no text of its own.
  if (!SaveNewSettings(start, ini, dir.dir)) return 1;
  const auto file = PollingList::FilePath(ini.DevDir());
  PollingList list;
  if (PollingListStatus st = list.Load(file); !st.ok()) return Fail(st.text, 1);

  const std::vector<std::string>& a = ctx.args;
  const std::string verb = a.empty() ? "show" : a[0];
  int n = 0;
  PollingListStatus st;
  // "show" takes no further argument; "show x" falls through to the usage text.
  if (verb == "show" && a.size() <= 1) {
    Show(list);
    return 0;
  } else if (verb == "add" && a.size() == 4) {
    st = list.Add(a[1], a[2], a[3]);
  } else if ((verb == "remove" || verb == "on" || verb == "off") && a.size() == 2) {
    // Remove, on and off all need an existing entry number; the message repeats how many entries
    // there are.
    if (!EntryNumber(a, 1, list, n)) {
      return Fail("no entry " + a[1] + " (the list has " + std::to_string(list.Count()) + ")");
    }
    if (verb == "remove") {
      st = list.Delete(n);
    } else {
      // On and off resend the entry's own object and phone, so only the poll flag changes.
      const PollingEntry e = list.Entry(n);
      st = list.Edit(n, e.ObjectName, e.PhoneOrAddress, verb == "on");
    }
  } else {
    return Fail("usage: polling-list [show | add SERIAL OBJECT PHONE | remove N | on N | off N]");
  }
  if (!st.ok()) return Fail(st.text, 1);
  // The file is written only after the edit succeeded, and the new list is then printed.
  if (PollingListStatus saved = list.Save(file); !saved.ok()) return Fail(saved.text, 1);
  Show(list);
  return 0;
}

RegisterCommand reg("polling-list",
                    "polling-list [show | add SERIAL OBJECT PHONE | remove N | on N | off N]   "
                    "show or edit the list of devices polled one after another",
                    PollingListCommand);

}  // namespace
}  // namespace vorn::cli
