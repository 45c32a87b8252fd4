// vorn2ctl export: one stored table of a registered device as CSV or JSON
// (UTF-8), for spreadsheets, pandas or a database import. Archive rows carry
// the values the grids show, in the grid's units; "*****" is an empty value.
#include <cstdio>
#include <filesystem>

#include "cli/CliCommand.h"
#include "cli/CliLink.h"
#include "cli/OpenDevice.h"
#include "cli/OutputSink.h"
#include "cli/ProgramFolder.h"
#include "common/Numbers.h"
#include "main/archive/ArchiveView.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/ParamArchiveView.h"
#include "main/session/ReportRun.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

// Fail reports an error under the command's name, and Export returns its result as the exit code.
constexpr CommandFail Fail{"export"};

// "P(МПа)" is column "P" in "МПа".
void SplitTitle(const std::string& title, std::string& name, std::string& unit) {
  // A title is split only when it has a '(' and ends in ')'; the unit is everything between the
  // first '(' and the final ')'. For "T(C)", open is 1, the name is "T" and the unit is substr(2,
  // 4 - 1 - 2) = "C". An empty title stops at the npos test, so back() is never reached on it.
  const size_t open = title.find('(');
  if (open == std::string::npos || title.back() != ')') {
    name = title;
    unit.clear();
    return;
  }
  name = title.substr(0, open);
  unit = title.substr(open + 1, title.size() - open - 2);
}

// "07.03.2009" as "2009-03-07"; other texts unchanged.
std::string IsoDate(const std::string& text) {
  // Only the exact ten-character DD.MM.YYYY shape that StrToDate also accepts is rearranged, so a
  // date with a time, or a text StrToDate rejects, passes through untouched.
  if (text.size() == 10 && text[2] == '.' && text[5] == '.' && StrToDate(text)) {
    return text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2);
  }
  return text;
}

std::string CsvField(const std::string& s) {
  // Quoting is needed only for a comma, a double quote or a line break. Then the field is wrapped
  // in quotes and each inner quote is doubled, so a"b becomes "a""b".
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Writes the table as CSV or JSON row by row as it is read.
struct TableWriter {
  explicit TableWriter(OutputSink& sink) : out(sink) {}
  OutputSink& out;
  // The caller sets this before Begin, and every method switches on it.
  bool json = false;
  // names, units and text run in parallel, one entry per column, and must be filled before Begin.
  // Row indexes names and text by each cell's column, so a row must not be wider than names.
  std::vector<std::string> names, units;
  std::vector<bool> text;  // columns kept as text
  // Counts the rows written so far. JSON uses it to put a comma before every row but the first,
  // and End uses it to close an empty array.
  size_t rows = 0;
  // A reused buffer for one header or row, which goes to the sink in a single Write.
  std::string line;

  void Begin(const CurrentDevice& d, const std::string& table) {
    line.clear();
    // The CSV header joins each name with its unit again, so "P" and "МПа" give "P(МПа)", the
    // grid's own title.
    if (!json) {
      for (size_t c = 0; c < names.size(); ++c) {
        std::string h = units[c].empty() ? names[c] : names[c] + "(" + units[c] + ")";
        line += (c ? "," : "") + CsvField(h);
      }
      line += "\n";
    } else {
      // The JSON document is left open at the rows array. Row appends objects to it and End closes
      // it, so Begin, Row and End must run in that order.
      line = "{\n  \"device\": {\"serial\": " + JsonString(d.serial) +
             ", \"name\": " + JsonString(d.name) + ", \"owner\": " + JsonString(d.owner) +
             ", \"object\": " + JsonString(d.object) + "},\n  \"table\": " + JsonString(table) +
             ",\n  \"columns\": [";
      for (size_t c = 0; c < names.size(); ++c) {
        line += std::string(c ? ", " : "") + "{\"name\": " + JsonString(names[c]) +
                ", \"unit\": " + (units[c].empty() ? "null" : JsonString(units[c])) + "}";
      }
      line += "],\n  \"rows\": [";
    }
    out.Write(line);
  }

  // Cell texts: dates ISO, "" = no value.
  void Row(const std::vector<std::string>& r) {
    line.clear();
    if (!json) {
      for (size_t c = 0; c < r.size(); ++c) {
        if (c) line += ',';
        line += CsvField(r[c]);
      }
      line += '\n';
    } else {
      // The separator goes before each row, so no row needs to know whether another follows.
      line += rows ? ",\n    {" : "\n    {";
      for (size_t c = 0; c < r.size(); ++c) {
        const std::string& v = r[c];
        if (c) line += ", ";
        line += JsonString(names[c]);
        line += ": ";
        double num = 0;
        if (v.empty()) {
          line += "null";
        } else if (!text[c] && TryStrToFloat(v, num)) {
          line += FloatToStr(num);
        } else {
          line += JsonString(v);
        }
      }
      line += '}';
    }
    ++rows;
    out.Write(line);
  }

  void End() {
    // CSV needs no trailer. With no rows, the array Begin opened is closed at once, giving "rows":
    // [].
    if (json) out.Write(rows == 0 ? "]\n}\n" : "\n  ]\n}\n");
  }
};

int Export(CliContext& ctx) {
  auto& a = ctx.args;
  const std::string serial = TakeOption(a, "--serial");
  const std::string tableName = TakeOption(a, "--table");
  const std::string format = TakeOption(a, "--format");
  const std::string from = TakeOption(a, "--from");
  const std::string to = TakeOption(a, "--to");
  const std::string out = TakeOption(a, "-o");
  const bool force = TakeFlag(a, "--force");
  // TakeOption and TakeFlag remove what they match, so any argument still left is unknown.
  // --format has no default and must be given.
  if (!a.empty()) return Fail("unexpected argument " + a[0]);
  if (serial.empty()) return Fail("--serial S is required");
  if (format != "csv" && format != "json") return Fail("--format is csv or json");
  const bool params = tableName == "params";
  // Any table name that is neither "params" nor a parsable archive table is refused on the next
  // line.
  const std::optional<ArchiveTableArg> archive = ParseArchiveTable(tableName);
  if (!params && !archive) return Fail("--table is m1..m4, d1..d4, h1..h4 or params");
  std::optional<TDateTime> begin, end;
  // The assignment inside the test both stores the parsed date and fails when StrToDate rejects
  // the text.
  if (!from.empty() && !(begin = StrToDate(from))) return Fail("--from is DD.MM.YYYY");
  if (!to.empty() && !(end = StrToDate(to))) return Fail("--to is DD.MM.YYYY");
  if (begin && end && *end < *begin) return Fail("--to is before --from");

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  CliLink cl(ctx, &ini, dir.dir);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);
  // Refusing the output file returns 2 without a message of its own from Export.
  if (!out.empty() && !OutputAllowed("vorn2ctl export", out, dir.dir, ini, force)) return 2;
  if (const OpenedDevice d = OpenDevice(cl, serial); !d.ok()) return Fail(d.text, d.ExitCode());
  const CurrentDevice& current = cl.Session().Current();

  OutputSink sink;
  std::string why;
  TableWriter w(sink);
  w.json = format == "json";
  std::string label;
  if (archive) {
    const int channel = archive->channel;
    const ArchivePeriod kind = archive->period;
    label = ArchiveTableName(current.serial, channel, kind);
    ReportRun run(ini, current, cl.Session().Snapshot());
    // A missing --from or --to falls back to fixed outer bounds, so the request always carries
    // both ends.
    const ArchiveViewRequest request =
        run.StoredRequest(channel, kind, false, begin.value_or(-693593), end.value_or(2958465));
    ArchiveGrid head;
    bool started = false;
    // The header goes out with the first row, or after the read when there
    // are none: a missing table writes nothing.
    auto start = [&] {
      // started is set before any check, so the header decision runs only once, even when it
      // fails. Callers therefore test started before calling.
      if (started) return true;
      started = true;
      // A grid whose first title is not "Дата" counts as no table, and the output file is never
      // opened.
      if (head.cells.empty() || head.cells[0].empty() || head.cells[0][0] != "Дата") return false;
      if (!sink.Open(out, &why)) return false;
      for (const std::string& title : head.cells[0]) {
        std::string n, u;
        SplitTitle(title, n, u);
        w.names.push_back(n);
        w.units.push_back(u);
        w.text.push_back(false);
      }
      // The first column holds the dates, which are kept as JSON strings.
      w.text[0] = true;
      w.Begin(current, label);
      return true;
    };
    bool opened = true;
    std::vector<std::string> row;
    ArchiveView::Stream(request, head, [&](std::vector<std::string>& cells) {
      // Returning false stops the stream. opened records whether the header could be written.
      if (!started && !(opened = start())) return false;
      row.resize(cells.size());
      for (size_t c = 0; c < cells.size(); ++c) {
        const std::string& v = cells[c];
        if (c == 0) {
          row[c] = IsoDate(v);
        } else if (v.empty() || v[0] == '*') {
          row[c].clear();
        } else {
          row[c] = v;
        }
      }
      w.Row(row);
      return true;
    });
    if (!head.message.empty()) Fail(head.message, 1);
    // With no rows, the header is still written when the grid has one, so an existing empty table
    // gives a header-only output.
    if (!started) opened = start();
    // A non-empty why means the sink failed to open. Otherwise the table is missing or lacks the
    // date header.
    if (!opened && !why.empty()) return Fail(out + ": " + why, 1);
    if (!opened) return Fail("no table " + label, 1);
  } else {
    label = ParamTableName(current.serial);
    const auto path = ParamTablePath(DeviceTableDir(ini.DataDir(), current.serial), current.serial);
    const ParamListResult p = ParamArchiveView::Build(path);
    for (const std::string& m : p.messages) Fail(m, 1);
    if (!sink.Open(out, &why)) return Fail(out + ": " + why, 1);
    // The parameter list has fixed columns. "type" is the only one not kept as text, so numeric
    // types become JSON numbers.
    w.names = {"date", "time", "type", "heading", "description"};
    w.units.assign(5, "");
    w.text = {true, true, false, true, true};
    w.Begin(current, label);
    for (const ParamListRow& r : p.rows) {
      const std::optional<TDateTime> d = StrToDate(r[0]);
      // When either bound is given, a row whose date text does not parse is dropped. Without
      // bounds, every row is kept.
      if ((begin && (!d || *d < *begin)) || (end && (!d || *d > *end))) continue;
      w.Row({IsoDate(r[0]), r[1], r[2], r[3], r[4]});
    }
  }
  w.End();
  // Finish reports write failures after the last row. An empty -o is named "standard output" in
  // the message.
  if (!sink.Finish(&why)) return Fail((out.empty() ? "standard output" : out) + ": " + why, 1);
  return 0;
}

RegisterCommand reg("export",
                    "export     --serial S --table m1..h4|params --format csv|json "
                    "[--from D] [--to D] [-o FILE [--force]]",
                    Export);

}  // namespace
}  // namespace vorn::cli
