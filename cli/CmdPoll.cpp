// vorn2ctl poll: runs the polling list unattended, as the polling window's
// "с начала", "с выбранного" and "выбранного" do, over the link of the
// settings record or the one given here, on one line or on several at once
// (--ports): each line takes the next entry not polled yet. One line per
// entry with the line that served it, a summary (or --json), the list saved
// after every entry; exit 0 when every polled entry was polled, 1 when some
// were not, 2 on bad usage, 3 when a device clock was beyond the threshold.
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>

#include "cli/CliLink.h"
#include "cli/JournalLog.h"
#include "cli/PollLineSession.h"
#include "common/Numbers.h"
#include "main/session/PollingLines.h"
#include "main/session/PollingList.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"poll"};

// Empty items are dropped, so "COM1,,COM2," gives two ports and "," gives none.
std::vector<std::string> SplitPorts(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// An hour: a depth-60 download over a 9600-baud modem or an RS-485 tunnel
// takes a fraction of it.
constexpr int kDefaultDownloadLimitSeconds = 3600;

// Pairs one finished entry with the entry's object name, read from the list when the entry
// finished, for the JSON report.
struct EntryLine {
  PolledEntry polled;
  std::string object;
};

int Poll(CliContext& ctx) {
  // A steady clock measures the run's total seconds, unaffected by changes to the system clock.
  const auto started = std::chrono::steady_clock::now();
  bool missing = false;
  PollMode mode = PollMode::FromStart;
  int selected = 0;
  // Both options are read so that giving both can be refused. An absent option leaves value empty,
  // and the loop moves on. --start picks FromSelected and --only picks SelectedOnly.
  for (const char* opt : {"--start", "--only"}) {
    const IntOption entry = TakeInt(ctx.args, opt, 1, PollingList::kCapacity);
    // missing means the option was given without a value.
    if (entry.missing) return Fail(std::string(opt) + " needs an entry number");
    if (!entry.ok()) return Fail(std::string(opt) + " takes an entry number 1 to 255");
    if (!entry.value) continue;
    if (selected) return Fail("--start and --only exclude each other");
    selected = static_cast<int>(*entry.value);
    mode = std::string(opt) == "--start" ? PollMode::FromSelected : PollMode::SelectedOnly;
  }
  PollLineOptions lineOptions;
  const IntOption depth = TakeInt(ctx.args, "--depth", 1, 60, "days");
  if (!depth.ok()) return Fail(depth.error);
  if (depth.value) lineOptions.depth = static_cast<int>(*depth.value);
  lineOptions.missingOnly = TakeFlag(ctx.args, "--missing-only");
  lineOptions.checkClock = TakeFlag(ctx.args, "--check-clock");
  const IntOption threshold = TakeInt(ctx.args, "--clock-threshold", 1, 86400, "seconds");
  if (!threshold.ok()) return Fail(threshold.error);
  if (threshold.value) lineOptions.clockThreshold = static_cast<int>(*threshold.value);
  const IntOption wait = TakeInt(ctx.args, "--connect-wait", 40, 150, "seconds");
  if (!wait.ok()) return Fail(wait.error);
  if (wait.value) lineOptions.link.connectWaitSeconds = static_cast<int>(*wait.value);
  // A stalled device must not hold its line, and so the run, for ever.
  lineOptions.downloadLimitSeconds = kDefaultDownloadLimitSeconds;
  const IntOption limit = TakeInt(ctx.args, "--download-limit", 1, 86400, "seconds");
  if (!limit.ok()) return Fail(limit.error);
  if (limit.value) lineOptions.downloadLimitSeconds = static_cast<int>(*limit.value);
  const bool json = TakeFlag(ctx.args, "--json");
  const std::optional<std::string> kind = TakeValue(ctx.args, "--link", &missing);
  // A --link without a value sets missing and is refused like an unknown kind.
  if (missing || (kind && *kind != "modem" && *kind != "rs485" && *kind != "cable")) {
    return Fail("--link takes modem, cable or rs485");
  }
  if (kind) {
    // modem maps to RS232M, rs485 to RS485 and cable to RS232.
    lineOptions.link.type = *kind == "modem"   ? LinkKind::RS232M
                            : *kind == "rs485" ? LinkKind::RS485
                                               : LinkKind::RS232;
  }
  const std::optional<std::string> portsText = TakeValue(ctx.args, "--ports", &missing);
  std::vector<std::string> ports;
  // A bare --ports with no value yields an empty list and fails with the usage text.
  if (portsText || missing) {
    ports = missing ? std::vector<std::string>{} : SplitPorts(*portsText);
    if (ports.empty()) return Fail("--ports takes a list of ports: COM1,COM2,/dev/ttyUSB0");
    // Each port is compared with every earlier one, so a name repeated anywhere in the list is
    // refused.
    for (size_t i = 0; i < ports.size(); ++i) {
      for (size_t k = 0; k < i; ++k) {
        if (ports[i] == ports[k]) return Fail("--ports names " + ports[i] + " twice");
      }
    }
  }
  const bool several = ports.size() > 1;
  // --port stays in the arguments for CliLink to parse, so a clash is found by scanning what is
  // left.
  if (portsText) {
    for (const std::string& a : ctx.args) {
      if (a == "--port" || a.rfind("--port=", 0) == 0)
        return Fail("--port and --ports exclude each other");
    }
  }

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  CliLink cl(ctx, &ini, dir.dir);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());
  // Another run holding the folder lock makes this one fail with exit 1 before the list is loaded.
  if (const std::string busy = cl.LockProgramFolder(); !busy.empty()) return Fail(busy, 1);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);

  const auto file = PollingList::FilePath(ini.DevDir());
  PollingList list;
  if (PollingListStatus st = list.Load(file); !st.ok()) return Fail(st.text, 1);

  DeviceSession& base = cl.Session();
  // The override goes in before PortSettings is read, so type already reflects --link.
  base.SetLinkOverride(lineOptions.link);
  const LinkKind type = base.PortSettings().Type;
  if (type == LinkKind::RS485 && several) {
    return Fail(
        "an RS-485 network is polled through its one network monitor: --ports takes "
        "modem or cable lines");
  }
  // The port and timeout CliLink took from the command line.
  lineOptions.port = base.PortSettings().PortName;
  lineOptions.timeoutTicks = base.PortSettings().ResponseTimeout;
  lineOptions.presetAnswer = ctx.assumeYes ? 1 : 0;
  // Several lines never ask at the terminal: their questions would mix.
  lineOptions.askTerminal = !several;
  // Without --ports, a single line runs on the port CliLink took.
  if (ports.empty()) ports.push_back(lineOptions.port);

  std::mutex writes;
  std::vector<std::unique_ptr<PollLineSession>> sessions;
  std::vector<PollLine> lines;
  for (const std::string& port : ports) {
    PollLineOptions o = lineOptions;
    o.port = port;
    // An empty port names the line after the settings record's COM port number.
    const std::string name = port.empty() ? "COM" + std::to_string(ini.ComPortNo()) : port;
    // Sessions are held by unique_ptr so each one stays at its address while the vector grows,
    // because the download lambdas keep raw pointers to them. Every session shares the writes
    // mutex with the run.
    sessions.push_back(std::make_unique<PollLineSession>(name, ini, dir.dir, o, writes));
    PollLineSession* s = sessions.back().get();
    PollLine line;
    line.name = name;
    line.download = [s](const PollTarget& t) { return s->Download(t); };
    lines.push_back(std::move(line));
  }

  std::vector<EntryLine> done;
  int polled = 0, failed = 0;
  bool saveFailed = false;
  PollingLinesHooks hooks;
  hooks.started = [&](int n, int line) {
    LogLine(LogPriority::Info, "Ведется опрос прибора:" + list.Entry(n).SerialNo + " (" +
                                   lines[static_cast<size_t>(line)].name + ")");
  };
  hooks.skipped = [&](int n) {
    if (json) return;
    // A skipped entry prints zero seconds and "-" for its line.
    std::printf("%3d %s %s 0.0 s -\n", n, PadRight(list.Entry(n).SerialNo, 10).c_str(),
                PadRight(PollStatusText(PollStatus::Skipped), 13).c_str());
    std::fflush(stdout);
  };
  hooks.finished = [&](const PolledEntry& e) {
    const PollingEntry& entry = list.Entry(e.entry);
    // A negative line means the entry finished without being given a line.
    const std::string lineName = e.line >= 0 ? lines[static_cast<size_t>(e.line)].name : "-";
    if (e.status == PollStatus::Polled) {
      ++polled;
    } else {
      ++failed;
      LogLine(LogPriority::Error, "Прибор " + entry.SerialNo + " не опрошен (" + lineName + ")");
    }
    // Another device at a known entry's number is a warning; an entry added
    // by hand learning its serial is news.
    if (!e.warning.empty()) {
      LogLine(e.learnt ? LogPriority::Info : LogPriority::Warning, e.warning);
    }
    // A learnt serial is logged as news but not marked in the output line.
    const std::string mark = e.learnt || e.warning.empty() ? "" : " ! " + e.warning;
    // The list on disk follows every entry: a run cut short keeps its dates.
    if (const PollingListStatus st = list.Save(file); !st.ok()) {
      // A failed save is logged only the first time, but it still makes the exit code 1.
      if (!saveFailed) LogLine(LogPriority::Error, "vorn2ctl poll: " + st.text);
      saveFailed = true;
    }
    done.push_back({e, entry.ObjectName});
    if (json) return;
    std::printf("%3d %s %s %s s %s%s\n", e.entry, PadRight(entry.SerialNo, 10).c_str(),
                PadRight(PollStatusText(e.status), 13).c_str(), FormatFixed(e.seconds, 1).c_str(),
                lineName.c_str(), mark.c_str());
    std::fflush(stdout);
  };
  // Holds a line index and the reason that line was given up.
  std::vector<std::pair<int, std::string>> deadLines;
  hooks.lineFailed = [&](int line, const std::string& why) {
    deadLines.emplace_back(line, why);
    LogLine(LogPriority::Error,
            "vorn2ctl poll: line " + lines[static_cast<size_t>(line)].name + " given up: " + why);
  };
  bool refused = false;
  hooks.refused = [&](const std::string& text) {
    refused = true;
    LogLine(LogPriority::Error, text);
  };

  // The run fills done, the counters and deadLines through the hooks before the sessions are
  // closed below.
  PollingLines run(SystemClock::Instance(), list, writes);
  run.Run(mode, selected, type, lines, hooks);
  bool clockExceeded = false;
  for (auto& s : sessions) {
    s->Close();
    // Each session is closed before its clock flag is read. A clock beyond the threshold on any
    // line sets clockExceeded.
    clockExceeded = clockExceeded || s->ClockExceeded();
  }
  cl.Close();
  // The end of polling is logged only when some entry finished.
  if (!done.empty()) LogLine(LogPriority::Info, "Опрос окончен");

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  int code = 0;
  // A failure outranks the clock, so exit 3 is given only when nothing failed. Skipped entries
  // count as neither polled nor failed.
  if (refused || failed > 0 || saveFailed) {
    code = 1;
  } else if (clockExceeded) {
    code = 3;
  }
  if (json) {
    std::string out = "{\"entries\":[";
    for (size_t i = 0; i < done.size(); ++i) {
      const PolledEntry& e = done[i].polled;
      out += i ? "," : "";
      out += "{\"entry\":" + std::to_string(e.entry) + ",\"serial\":" + JsonString(e.serial) +
             ",\"object\":" + JsonString(done[i].object) +
             ",\"status\":" + JsonString(std::string(PollStatusText(e.status))) +
             ",\"polled\":" + (e.status == PollStatus::Polled ? "true" : "false") +
             ",\"rows\":" + std::to_string(e.rowsWritten) +
             ",\"seconds\":" + FormatFixed(e.seconds, 1) + ",\"line\":" +
             (e.line >= 0 ? JsonString(lines[static_cast<size_t>(e.line)].name) : "null");
      if (!e.warning.empty() && !e.learnt) out += ",\"warning\":" + JsonString(e.warning);
      out += "}";
    }
    int rows = 0;
    // rows sums the rows written by every finished entry.
    for (const EntryLine& d : done) rows += d.polled.rowsWritten;
    out += "],\"lines\":[";
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string why;
      // When a line has several reasons, the last one recorded is reported.
      for (const auto& [l, w] : deadLines) {
        if (static_cast<size_t>(l) == i) why = w;
      }
      out += i ? "," : "";
      out += "{\"line\":" + JsonString(lines[i].name) + ",\"given_up\":" +
             (why.empty() ? std::string("false") : "true,\"reason\":" + JsonString(why)) + "}";
    }
    out += "],\"polled\":" + std::to_string(polled) + ",\"not_polled\":" + std::to_string(failed) +
           ",\"rows\":" + std::to_string(rows) + ",\"seconds\":" + FormatFixed(seconds, 1) +
           ",\"clock_exceeded\":" + (clockExceeded ? "true" : "false") +
           ",\"exit\":" + std::to_string(code) + "}\n";
    // The assembled document goes out in one call, with its length known, so no format string
    // touches its text.
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else {
    std::printf("polled %d, not polled %d; %s s\n", polled, failed,
                FormatFixed(seconds, 1).c_str());
  }
  return code;
}

RegisterCommand reg(
    "poll",
    "poll [--start N | --only N] [--link modem|cable|rs485] [--depth N] "
    "[--port P | --ports P1,P2,...] [--connect-wait S] [--missing-only] [--check-clock] "
    "[--clock-threshold S] [--download-limit S] [--json] [--timeout TICKS] [--verbose]   "
    "download every device of the polling list, over several lines at once with --ports; "
    "a download still running after --download-limit seconds (default 3600) is given up (exit 0 "
    "all polled, 1 some not, 2 bad usage, 3 a clock beyond the threshold)",
    Poll);

}  // namespace
}  // namespace vorn::cli
