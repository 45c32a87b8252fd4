// vorn2ctl report: the archive report of a registered device into a .txt,
// .docx or .xlsx file.
#include <cstdio>
#include <filesystem>

#include "cli/CliCommand.h"
#include "cli/CliLink.h"
#include "cli/OpenDevice.h"
#include "cli/ProgramFolder.h"
#include "common/Clock.h"
#include "main/reports/ReportPeriod.h"
#include "main/session/ReportRun.h"
#include "main/session/SettingsReportSession.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"report"};

// Reads a comma-separated list of single digits 1 to 4 into on. "1,3" gives {true, false, true,
// false}. An empty text, "12", "5" or a trailing comma as in "1," yields a bad item and returns
// false. Repeated digits are accepted.
bool ParseChannels(const std::string& text, std::array<bool, 4>& on) {
  on = {};
  size_t from = 0;
  while (from <= text.size()) {
    const size_t comma = text.find(',', from);
    // Without a further comma, npos as the length takes the rest of the text.
    const std::string item = text.substr(from, comma == std::string::npos ? comma : comma - from);
    if (item.size() != 1 || item[0] < '1' || item[0] > '4') return false;
    on[item[0] - '1'] = true;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

// Monthly leaves the switch, so it shares the final return with any value the cases do not match.
const char* ArchiveTypeText(ArchivePeriod kind) {
  switch (kind) {
    case ArchivePeriod::Daily:
      return "Суточные архивы";
    case ArchivePeriod::Hourly:
      return "Часовые архивы";
    case ArchivePeriod::Monthly:
      break;
  }
  return "Месячные архивы";
}

int Report(CliContext& ctx) {
  auto& a = ctx.args;
  // Each option is taken out of the arguments; anything left over is reported as unexpected.
  const std::string serial = TakeOption(a, "--serial");
  const std::optional<std::string> channels = TakeValue(a, "--channels");
  const std::optional<std::string> archive = TakeValue(a, "--archive");
  const std::string from = TakeOption(a, "--from");
  const std::string to = TakeOption(a, "--to");
  const std::optional<std::string> contract = TakeValue(a, "--contract");
  const std::string date = TakeOption(a, "--date");
  const bool settings = TakeFlag(a, "--settings");
  const bool noParams = TakeFlag(a, "--no-param-archive");
  const std::string format = TakeOption(a, "--format");
  const std::string out = TakeOption(a, "-o");
  const bool force = TakeFlag(a, "--force");
  if (!a.empty()) return Fail("unexpected argument " + a[0]);
  if (serial.empty()) return Fail("--serial S is required");
  if (out.empty()) return Fail("-o FILE is required");
  // pdf gets its own message before the general format check.
  if (format == "pdf") return Fail("pdf is printed by the program's window, not by vorn2ctl");
  if (format != "txt" && format != "docx" && format != "xlsx") {
    return Fail("--format is txt, docx or xlsx");
  }
  // Exactly one of --archive and --contract must be given; both, or neither, fail.
  if (archive.has_value() == contract.has_value()) {
    return Fail("give either --archive m|d|h --from --to or --contract day|month --date");
  }

  ReportJob job;
  const TDateTime now = SystemClock::Instance().Now();
  job.today = DateOf(now);
  job.printParamArchive = !noParams;
  job.pr.PrintSettings = settings;
  job.outputPath = out;
  job.pr.Target = format == "txt"    ? ReportTarget::TextFile
                  : format == "docx" ? ReportTarget::Word
                                     : ReportTarget::Excel;
  if (archive) {
    const std::optional<ArchivePeriod> kind =
        archive->size() == 1 ? PeriodFromLetter((*archive)[0]) : std::nullopt;
    if (!kind) return Fail("--archive is m, d or h");
    const std::optional<TDateTime> b = StrToDate(from), e = StrToDate(to);
    if (!b || !e) return Fail("--from and --to are DD.MM.YYYY");
    // Equal dates are allowed, giving a one-day range.
    if (*e < *b) return Fail("--to is before --from");
    job.pr.Kind = *kind;
    job.pr.BeginDate = *b;
    job.pr.EndDate = *e;
    job.typeText = ArchiveTypeText(*kind);
  } else {
    if (*contract != "day" && *contract != "month") return Fail("--contract is day or month");
    // A day contract reads the hourly archive and a month contract the daily one.
    const ArchivePeriod kind = *contract == "day" ? ArchivePeriod::Hourly : ArchivePeriod::Daily;
    // DD.MM.YYYY as the three selectors of the window.
    const size_t p1 = date.find('.'), p2 = date.find('.', p1 == std::string::npos ? 0 : p1 + 1);
    // With fewer than two dots the date fails here; extra dots stay in the year piece for
    // ComputeContractPeriod to judge.
    if (p1 == std::string::npos || p2 == std::string::npos) return Fail(ReportPeriod::kBadDateText);
    const ContractPeriod p = ReportPeriod::ComputeContractPeriod(
        kind, date.substr(0, p1), date.substr(p1 + 1, p2 - p1 - 1), date.substr(p2 + 1), now);
    if (!p.ok) return Fail(p.message);
    job.reportMode = true;
    job.pr.Kind = kind;
    job.pr.BeginDate = p.range.begin;
    job.pr.EndDate = p.range.end;
    job.typeText =
        kind == ArchivePeriod::Hourly ? "Отчет за сутки по часам" : "Отчет за месяц по суткам";
  }

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  CliLink cl(ctx, &ini, dir.dir);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);
  // The output file is checked before the device is opened; a refusal gives exit code 2.
  if (!OutputAllowed("vorn2ctl report", out, dir.dir, ini, force)) return 2;
  if (const OpenedDevice d = OpenDevice(cl, serial); !d.ok()) return Fail(d.text, d.ExitCode());
  DeviceSnapshot& device = cl.Session().Snapshot();

  // Channels whose medium keeps an archive, unless a list is given.
  std::array<bool, 4> wanted{true, true, true, true};
  if (channels && !ParseChannels(*channels, wanted)) return Fail("--channels is a list of 1..4");
  static const std::string kMedia = "ABDHLPQSV";
  for (int ch = 1; ch <= 4; ++ch) {
    const uint8_t m = device.MediumOf(ch);
    // A channel is usable only when its medium code is non-zero and is one of the letters in
    // kMedia.
    const bool usable = m != 0 && kMedia.find(static_cast<char>(m)) != std::string::npos;
    job.pr.ChannelOn[ch - 1] = wanted[ch - 1] && usable;
    // The warning appears only for channels named explicitly; the default set drops unusable ones
    // silently.
    if (channels && wanted[ch - 1] && !usable) {
      std::fprintf(stderr, "vorn2ctl report: channel %d keeps no archive\n", ch);
    }
  }
  if (settings) {
    // Described afresh from the stored image, as the main window's "Печать"
    // does; the console's message window tells what is missing.
    DeviceSession& session = cl.Session();
    // The description lines are built only when --settings is given, and are handed to the report
    // through job.settingsLines.
    const SettingsDescription d = DescribeStoredSettings(
        device, session.Current(), ini, session.GetHost().dialogs, false, session.ReportHooks());
    job.settingsLines = d.lines;
  }

  ReportRun run(ini, cl.Session().Current(), device);
  const ReportStatus st = run.Output(job);
  // Messages are printed whether or not the output succeeded.
  for (const std::string& m : run.Messages())
    std::fprintf(stderr, "vorn2ctl report: %s\n", m.c_str());
  if (!st.ok()) return Fail(st.text, 1);
  // On success stdout holds just the output path.
  std::printf("%s\n", out.c_str());
  return 0;
}

RegisterCommand reg("report",
                    "report     --serial S [--channels 1,2] (--archive m|d|h --from D --to D | "
                    "--contract day|month --date D) [--settings] [--no-param-archive] "
                    "--format txt|docx|xlsx -o FILE [--force]",
                    Report);

}  // namespace
}  // namespace vorn::cli
