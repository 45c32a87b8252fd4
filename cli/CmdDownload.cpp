// vorn2ctl download: the "Скачать" command of the program without windows:
// settings, parameter changes, every selected archive of every channel into
// the program directory's tables, then the device registry.
#include <chrono>
#include <cstdio>
#include <sstream>

#include "cli/CliLink.h"
#include "common/Numbers.h"
#include "common/serial/PortNames.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DownloadOptions.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

// "m1,d1,h1,...": m/d/h = monthly/daily/hourly box of channel 1..4.
bool ParseKinds(const std::string& text, std::array<bool, 12>& kinds) {
  // kinds is cleared first, so only the listed tables are selected. One unparsable item refuses
  // the whole list: ",m1" fails on its empty first item. An empty text gives false, and a repeated
  // item sets the same box again.
  kinds.fill(false);
  std::stringstream in(text);
  std::string item;
  bool any = false;
  while (std::getline(in, item, ',')) {
    const std::optional<ArchiveTableArg> t = ParseArchiveTable(item);
    if (!t) return false;
    // KindIndex maps the channel and period to one of the twelve boxes.
    kinds[DownloadOptions::KindIndex(t->channel, t->period)] = true;
    any = true;
  }
  return any;
}

constexpr CommandFail Fail{"download"};

int Report(CliLink& cl, DeviceSession& session, const DownloadOptions& options,
           const DownloadOutcome& out, std::chrono::steady_clock::time_point started,
           bool checkClock, const EvidenceSettings& evidence);

// After the options are checked, the program directory is resolved and the link is built on its
// settings record. The folder is then locked and the program started, the overrides are applied to
// the session, and the download runs. Report gives the exit status, which becomes 4 when a file
// could not be saved.
int Download(CliContext& ctx) {
  const auto started = std::chrono::steady_clock::now();
  // The command line is checked before anything is written.
  bool missing = false;
  std::optional<int> depth;
  const IntOption depthOption = TakeInt(ctx.args, "--depth", 1, 60, "days");
  // A trailing --depth gets its own message before the general range check, which would also fail.
  if (depthOption.missing) return Fail("--depth needs a number of days (1 to 60)");
  if (!depthOption.ok()) return Fail(depthOption.error);
  if (depthOption.value) depth = static_cast<int>(*depthOption.value);
  std::optional<std::array<bool, 12>> kinds;
  const std::optional<std::string> kindsText = TakeValue(ctx.args, "--kinds", &missing);
  // When missing is set, kindsText is empty, and the short-circuit in the next test keeps
  // *kindsText from being read.
  if (kindsText || missing) {
    kinds.emplace();
    if (missing || !ParseKinds(*kindsText, *kinds)) {
      return Fail(
          "--kinds takes a list like m1,d1,h1,m2 (m/d/h = monthly/daily/hourly, channel 1-4)");
    }
  }
  const bool paramArchive = TakeFlag(ctx.args, "--param-archive");
  const bool missingOnly = TakeFlag(ctx.args, "--missing-only");
  // missing is false here, because the --kinds check returned when it was set.
  const std::optional<std::string> phone = TakeValue(ctx.args, "--modem", &missing);
  if (missing || (phone && phone->empty()))
    return Fail("--modem needs the telephone number to dial");
  LinkOverride dial;
  // pulse is set only when the flag is given; otherwise it stays unset.
  dial.pulse = TakeFlag(ctx.args, "--pulse") ? std::optional<bool>(true) : std::nullopt;
  const IntOption wait = TakeInt(ctx.args, "--connect-wait", 40, 150, "seconds");
  if (wait.missing) return Fail("--connect-wait needs a number of seconds (40 to 150)");
  if (!wait.ok()) return Fail(wait.error);
  if (wait.value) dial.connectWaitSeconds = static_cast<int>(*wait.value);
  // Dial options without --modem are refused.
  if (!phone && (dial.pulse || dial.connectWaitSeconds)) {
    return Fail("--pulse and --connect-wait go with --modem PHONE");
  }
  if (phone) dial.type = LinkKind::RS232M;
  // RS-485: through the network monitor, to the device of this address.
  const IntOption address = TakeInt(ctx.args, "--rs485", 1, 247);
  // Only ok() is tested, so a trailing --rs485 gets the same message as an address outside 1..247.
  if (!address.ok()) return Fail("--rs485 takes the device's network address (1 to 247)");
  if (address.value && phone) return Fail("--rs485 and --modem exclude each other");
  if (address.value) dial.type = LinkKind::RS485;
  const bool checkClock = TakeFlag(ctx.args, "--check-clock");
  const IntOption limit = TakeInt(ctx.args, "--clock-threshold", 1, 86400, "seconds");
  if (!limit.ok()) return Fail(limit.error);
  std::optional<int> clockLimit;
  if (limit.value) clockLimit = static_cast<int>(*limit.value);

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  // Port and timeout default to the settings record.
  CliLink cl(ctx, &ini, dir.dir);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());

  // The folder is locked before the program starts, so a busy folder ends the run with exit 1
  // before anything is tidied or written.
  if (const std::string busy = cl.LockProgramFolder(); !busy.empty()) return Fail(busy, 1);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);

  DeviceSession& session = cl.Session();
  session.SetLinkOverride(dial);
  // --check-clock turns the clock check on for this run whatever the
  // options file says; its threshold stays the file's unless given here.
  EvidenceSettings evidence = session.Evidence().Settings();
  if (checkClock) evidence.clockCheck = true;
  if (clockLimit) evidence.clockThresholdSeconds = *clockLimit;
  session.Evidence().SetSettings(evidence);
  if (const DirectPortSettings s = session.PortSettings(); s.PortName.empty() && !address.value) {
    // The port comes from the settings record: say which one it is.
    std::fprintf(stderr, "vorn2ctl download: port COM%d = %s\n", s.ComPortNo,
                 ResolveComPort(s.ComPortNo, s.ProgramDir).c_str());
  }
  // The options start from the settings record; only the values given on the command line replace
  // fields.
  DownloadOptions options = session.OptionsFromSettings();
  if (depth) options.depth = *depth;
  if (kinds) options.kinds = *kinds;
  if (paramArchive) options.readParamArchive = true;
  if (missingOnly) options.missingOnly = true;

  DownloadSteps steps;
  // Called with the result of opening the link, this prints one reason: a modem abort code, an
  // unreachable network monitor for any link kind other than RS232, or the port's own error. It
  // returns the result unchanged.
  steps.linkOpened = [&cl](bool opened) {
    const AbortCode abort = cl.GetHost().AbortCode;
    if (!opened && (abort == AbortCode::NoTelephone || abort == AbortCode::ModemFailed)) {
      std::fprintf(stderr, "vorn2ctl download: no modem connection (AbortCode %d)\n",
                   static_cast<int>(abort));
    } else if (!opened && cl.Fields().LinkKind != LinkKind::RS232) {
      std::fprintf(stderr, "vorn2ctl download: the network monitor Tavlo could not be reached\n");
    } else if (!opened) {
      cl.ReportOpenFailure();
    }
    return opened;
  };
  // The number to dial is the one given here, as the connection window's
  // own number field would give it.
  RegisterRequest request;
  if (phone) {
    request.usePhone = true;
    request.phone = *phone;
  }
  // The address is the one given here, as the connection window's address
  // field would give it.
  if (address.value) {
    request.useAddress = true;
    request.address = std::to_string(*address.value);
  }
  const DownloadOutcome out = session.Download(options, request, steps);
  // A download that did not start prints no summary and exits 1.
  if (!out.started) return 1;
  // A central database that is down never fails the download.
  if (!out.store.ok) std::fprintf(stderr, "%s\n", out.store.message.c_str());
  for (const std::string& w : out.store.warnings) {
    std::fprintf(stderr, "vorn2ctl download: central database: %s\n", w.c_str());
  }
  // The link is closed before the settings record is saved and the report is printed.
  cl.Close();
  const TVorn2s& acq = session.Acquisition();
  // The files the acquisition could not write are collected here; a failed save of the settings
  // record joins the same list.
  std::vector<std::string> notSaved = acq.NotSaved();
  if (!out.serial.empty()) {
    // The last serial is saved only when the device settings were read.
    ini.SetLastSerial(out.serial);
    const IniResult saved = ini.Save(ProgramDir::IniPath(dir.dir));
    if (!saved.ok()) notSaved.push_back(saved.message);
  }
  // Report runs even when files were not saved, so the summary and any failure reason come before
  // the not-saved lines.
  const int rc = Report(cl, session, options, out, started, checkClock, evidence);
  if (notSaved.empty()) return rc;
  // Whatever else happened, the last line says what is not on the disk.
  for (const std::string& text : notSaved) {
    std::fprintf(stderr, "vorn2ctl download: %s\n", text.c_str());
  }
  std::string files;
  for (const std::string& text : notSaved) files += (files.empty() ? "" : "; ") + text;
  std::fprintf(stderr, "vorn2ctl download: не сохранено: %s\n", files.c_str());
  // A run that would otherwise exit 0 exits 4; a non-zero status from Report, such as 3 for clock
  // drift, is kept.
  return rc == 0 ? 4 : rc;
}

// The run's summary on stdout and the reason of a failure on stderr; the
// exit status.
int Report(CliLink& cl, DeviceSession& session, const DownloadOptions& options,
           const DownloadOutcome& out, std::chrono::steady_clock::time_point started,
           bool checkClock, const EvidenceSettings& evidence) {
  const TVorn2s& acq = session.Acquisition();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string tables;
  // Each written table appears as its name and row count, comma-separated.
  for (const auto& [name, rows] : acq.RowsWritten()) {
    tables += (tables.empty() ? "" : ", ") + name + " " + std::to_string(rows);
  }
  // The parameter archive is counted from the snapshot's rows, under the name ParamTableName gives
  // for the serial.
  if (options.readParamArchive && !out.serial.empty()) {
    tables += (tables.empty() ? "" : ", ") + ParamTableName(out.serial) + " " +
              std::to_string(session.Snapshot().ParamRows.size());
  }
  for (const ClockReading& r : session.Evidence().Readings()) {
    std::printf("clock: %s\n", ClockCheckLine(r).c_str());
  }
  // The summary is printed before any failure check, so it appears on every path, with "-" for an
  // unknown serial and the elapsed time to one decimal.
  std::printf("serial %s: %s; %s s\n", out.serial.empty() ? "-" : out.serial.c_str(),
              tables.empty() ? "no rows" : tables.c_str(), FormatFixed(seconds, 1).c_str());
  // Failures are checked in order: abort, no serial, failed registration, each with exit 1. Clock
  // drift follows with exit 3, and only when --check-clock was given, so a check turned on by the
  // options file alone never changes the status.
  if (out.abort != AbortCode::None) {
    std::fprintf(stderr, "vorn2ctl download: the transfer stopped (AbortCode %d)\n",
                 static_cast<int>(out.abort));
    return 1;
  }
  if (out.serial.empty()) {
    std::fprintf(stderr, "vorn2ctl download: the device settings were not read\n");
    return 1;
  }
  if (out.registration != RegistryStatus::Ok) {
    std::fprintf(stderr, "vorn2ctl download: the device could not be registered in %s\n",
                 DeviceRegistry(cl.GetHost(), options.devDir).Path().c_str());
    return 1;
  }
  std::printf("tables in %s\n", DeviceTableDir(options.dataDir, out.serial).c_str());
  if (checkClock && session.Evidence().DriftExceeded()) {
    std::fprintf(stderr,
                 "vorn2ctl download: the device clock differs from the computer's by more than "
                 "%d s; the device clock was not changed\n",
                 evidence.clockThresholdSeconds);
    return 3;
  }
  return 0;
}

// The usage line lists exit 3 and exit 4 next to the options that can produce them.
RegisterCommand reg(
    "download",
    "download [--port P] [--depth N] [--kinds m1,d1,h1,...,m4,d4,h4] "
    "[--param-archive] [--missing-only] [--modem PHONE [--pulse] [--connect-wait S] | --rs485 "
    "ADDRESS] [--check-clock [--clock-threshold S]] [--timeout TICKS] [--verbose]   download a "
    "device's archives into the program directory (over a modem: dial, download, hang up; over "
    "RS-485: through the running network monitor Tavlo, started when it is not running; "
    "--missing-only: only the records not stored yet and the last stored day again; "
    "--check-clock: exit 3 when the device clock is off by more than the threshold; exit 4 when "
    "the download went through but a file could not be saved, named on the last line)",
    Download);

}  // namespace
}  // namespace vorn::cli
