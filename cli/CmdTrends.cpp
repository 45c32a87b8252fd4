// vorn2ctl trends: the records of a device's trend files inside a range, as
// CSV or JSON, decoded with the device's saved settings image.
#include <cstdio>
#include <memory>

#include "cli/CliLink.h"
#include "cli/OpenDevice.h"
#include "cli/OutputSink.h"
#include "cli/ProgramFolder.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceRegistry.h"
#include "main/monitor/TrendView.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"trends"};

// A date with a time is tried first, then a plain date.
std::optional<TDateTime> ParseMoment(const std::string& text) {
  if (auto dt = StrToDateTime(text)) return dt;
  return StrToDate(text);
}

// Quotes the field only when it holds a comma, a quote or a newline, doubling inner quotes: a"b,c
// becomes "a""b,c".
std::string Csv(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Escapes quotes and backslashes. Control characters become a space, except a newline, which
// becomes \n; a tab, for example, turns into one space.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      out += c == '\n' ? "\\n" : " ";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

int Trends(CliContext& ctx) {
  const std::string serial = TakeOption(ctx.args, "--serial");
  const std::string fromText = TakeOption(ctx.args, "--from");
  const std::string toText = TakeOption(ctx.args, "--to");
  // The format defaults to csv.
  const std::string format = TakeOption(ctx.args, "--format", "csv");
  const std::string output = TakeOption(ctx.args, "-o");
  const bool force = TakeFlag(ctx.args, "--force");
  if (const std::string bad = SerialProblem(serial); !bad.empty()) return Fail(bad);
  const auto from = ParseMoment(fromText), to = ParseMoment(toText);
  if (!from || !to) return Fail("--from and --to take DD.MM.YYYY or \"DD.MM.YYYY HH:MM\"");
  if (*to < *from) return Fail("--to is before --from");
  if (format != "csv" && format != "json") return Fail("--format takes csv or json");
  if (!ctx.args.empty()) return Fail("unknown argument " + ctx.args.front());

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  // The arguments are replaced with a dummy port, since this command never calls Open; all of its
  // options were already taken out above.
  ctx.args = {"--port", "unused"};
  CliLink cl(ctx, &ini, dir.dir);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);
  if (!output.empty() && !OutputAllowed("vorn2ctl trends", output, dir.dir, ini, force)) return 2;
  DeviceSession& session = cl.Session();
  // Trend files are read without the settings too: only the decoding of
  // their records needs them.
  if (const OpenedDevice d = OpenDevice(cl, serial); !d.ok()) {
    std::fprintf(stderr, "vorn2ctl trends: %s; its records cannot be decoded\n", d.text.c_str());
  }
  const TrendSource source = TrendSource::Of(session.Snapshot());

  // A file gets its name only once it is whole: a failed or killed run
  // leaves an older file as it was.
  OutputSink out;
  std::string why;
  // An empty name writes to standard output, as the error text at the end shows.
  if (!out.Open(output, &why)) return Fail(output + ": " + why, 1);
  TrendView view;
  view.KeepTables = false;
  long long rows = 0;
  if (format == "json") out.Write("[");
  if (format == "csv") out.Write("channel,time,name,value,unit,status\n");
  std::string line;
  const TrendFileError e =
      ReadTrendRange(ini.DataDir(), serial, *from, *to, [&](const StampedRecord& r) {
        view.Chart(1).Clear();  // only the decoded state is needed here
        const int n = view.Show(r, source);
        // A record that gives channel 0 is skipped and not counted.
        if (n == 0) return;
        view.Chart(n).Clear();
        const MonitorChannelState& st = view.Channel(n);
        const std::vector<std::string> header = TrendView::HeaderOf(st);
        const std::vector<std::string> row = TrendView::RowOf(st);
        line.clear();
        if (format == "csv") {
          // One line per value: channel, time, name, value, unit, status.
          for (int i = 0; i < st.ParamCount; ++i) {
            const MonitorParam& p = st.Params[static_cast<size_t>(i)];
            line += std::to_string(n) + "," + Csv(row[0]) + "," + Csv(p.Name) + "," +
                    Csv(row[static_cast<size_t>(i) + 1]) + "," + Csv(p.Unit) + "," +
                    Csv(row.back()) + "\n";
          }
        } else {
          // rows counts the objects already written, so a comma goes before every object except
          // the first.
          line += std::string(rows ? "," : "") + "\n  {\"channel\": " + std::to_string(n);
          for (size_t i = 0; i < row.size(); ++i) {
            line += ", " + Json(header[i]) + ": " + Json(row[i]);
          }
          line += "}";
        }
        out.Write(line);
        ++rows;
      });
  // With no records, the output is just "[]" followed by a newline.
  if (format == "json") out.Write(rows ? "\n]\n" : "]\n");
  // A read failure returns before Finish, so the output is never completed under its name.
  if (e == TrendFileError::ReadFailed) return Fail(kTrendReadError, 1);
  if (!out.Finish(&why)) {
    return Fail((output.empty() ? std::string("standard output") : output) + ": " + why, 1);
  }
  // The count goes to stderr so that stdout carries only the data.
  std::fprintf(stderr, "vorn2ctl trends: %lld records\n", rows);
  return 0;
}

RegisterCommand reg("trends",
                    "trends --serial S --from DD.MM.YYYY[ HH:MM] --to ... [--format csv|json] "
                    "[-o FILE [--force]]   records of the trend files",
                    Trends);

}  // namespace
}  // namespace vorn::cli
