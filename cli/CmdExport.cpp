// vorn2ctl export: one stored table of a registered device as CSV or JSON
// (UTF-8), for spreadsheets, pandas or a database import. Archive rows carry
// the values the grids show, in the grid's units; "*****" is an empty value.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "cli/CliCommand.h"
#include "cli/CliLink.h"
#include "cli/CmdReportDevice.h"
#include "cli/ProgramFolder.h"
#include "common/AtomicFile.h"
#include "common/Numbers.h"
#include "main/archive/ArchiveView.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/ParamArchiveView.h"
#include "main/session/ReportRun.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

int Fail(const std::string& why, int code = 2) {
  std::fprintf(stderr, "vorn2ctl export: %s\n", why.c_str());
  return code;
}

// "P(МПа)" is column "P" in "МПа".
void SplitTitle(const std::string& title, std::string& name, std::string& unit) {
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
  if (text.size() == 10 && text[2] == '.' && text[5] == '.' && StrToDate(text)) {
    return text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2);
  }
  return text;
}

std::string CsvField(const std::string& s) {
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

struct Table {
  std::vector<std::string> names, units;
  std::vector<std::vector<std::string>> rows;  // cell texts (dates ISO, "" = no value)
  std::vector<bool> text;                      // columns kept as text
};

std::string Csv(const Table& t) {
  std::string out;
  for (size_t c = 0; c < t.names.size(); ++c) {
    std::string h = t.units[c].empty() ? t.names[c] : t.names[c] + "(" + t.units[c] + ")";
    out += (c ? "," : "") + CsvField(h);
  }
  out += "\n";
  for (const auto& r : t.rows) {
    for (size_t c = 0; c < r.size(); ++c) out += (c ? "," : "") + CsvField(r[c]);
    out += "\n";
  }
  return out;
}

std::string Json(const Table& t, const CurrentDevice& d, const std::string& table) {
  std::string out = "{\n  \"device\": {\"serial\": " + JsonString(d.serial) +
                    ", \"name\": " + JsonString(d.name) + ", \"owner\": " + JsonString(d.owner) +
                    ", \"object\": " + JsonString(d.object) +
                    "},\n  \"table\": " + JsonString(table) + ",\n  \"columns\": [";
  for (size_t c = 0; c < t.names.size(); ++c) {
    out += std::string(c ? ", " : "") + "{\"name\": " + JsonString(t.names[c]) +
           ", \"unit\": " + (t.units[c].empty() ? "null" : JsonString(t.units[c])) + "}";
  }
  out += "],\n  \"rows\": [";
  for (size_t r = 0; r < t.rows.size(); ++r) {
    out += r ? ",\n    {" : "\n    {";
    for (size_t c = 0; c < t.rows[r].size(); ++c) {
      const std::string& v = t.rows[r][c];
      double num = 0;
      std::string value;
      if (v.empty()) {
        value = "null";
      } else if (!t.text[c] && TryStrToFloat(v, num)) {
        value = FloatToStr(num);
      } else {
        value = JsonString(v);
      }
      out += std::string(c ? ", " : "") + JsonString(t.names[c]) + ": " + value;
    }
    out += "}";
  }
  out += t.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

int Export(CliContext& ctx) {
  auto& a = ctx.args;
  const std::string serial = TakeOption(a, "--serial");
  const std::string tableName = TakeOption(a, "--table");
  const std::string format = TakeOption(a, "--format");
  const std::string from = TakeOption(a, "--from");
  const std::string to = TakeOption(a, "--to");
  const std::string out = TakeOption(a, "-o");
  const bool force = TakeFlag(a, "--force");
  if (!a.empty()) return Fail("unexpected argument " + a[0]);
  if (serial.empty()) return Fail("--serial S is required");
  if (format != "csv" && format != "json") return Fail("--format is csv or json");
  const bool params = tableName == "params";
  const bool archive = tableName.size() == 2 &&
                       std::string("mdh").find(tableName[0]) != std::string::npos &&
                       tableName[1] >= '1' && tableName[1] <= '4';
  if (!params && !archive) return Fail("--table is m1..m4, d1..d4, h1..h4 or params");
  std::optional<TDateTime> begin, end;
  if (!from.empty() && !(begin = StrToDate(from))) return Fail("--from is DD.MM.YYYY");
  if (!to.empty() && !(end = StrToDate(to))) return Fail("--to is DD.MM.YYYY");
  if (begin && end && *end < *begin) return Fail("--to is before --from");

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  CliLink cl(ctx, &ini, dir.dir);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);
  if (!out.empty() && !OutputAllowed("vorn2ctl export", out, dir.dir, ini, force)) return 2;
  if (const std::string why = SelectReportDevice(cl, serial); !why.empty()) return Fail(why, 1);
  const CurrentDevice& current = cl.Session().Current();

  Table t;
  std::string label;
  if (archive) {
    const int channel = tableName[1] - '0';
    const char kind = tableName[0];
    label = ArchiveTableName(current.serial, channel, kind);
    ReportRun run(ini, current, cl.Session().Snapshot());
    const GridCells g =
        run.StoredGrid(channel, kind, false, begin.value_or(-693593), end.value_or(2958465));
    for (const std::string& m : run.Messages()) Fail(m, 1);
    if (g.empty() || g[0].empty() || g[0][0] != "Дата") return Fail("no table " + label, 1);
    for (const std::string& title : g[0]) {
      std::string n, u;
      SplitTitle(title, n, u);
      t.names.push_back(n);
      t.units.push_back(u);
      t.text.push_back(false);
    }
    t.text[0] = true;
    for (size_t r = 1; r < g.size(); ++r) {
      std::vector<std::string> row;
      for (size_t c = 0; c < g[r].size(); ++c) {
        const std::string& v = g[r][c];
        row.push_back(c == 0 ? IsoDate(v) : (v.empty() || v[0] == '*') ? "" : v);
      }
      t.rows.push_back(std::move(row));
    }
  } else {
    label = ParamTableName(current.serial);
    const auto path = ParamTablePath(DeviceTableDir(ini.DataDir(), current.serial), current.serial);
    const ParamListResult p = ParamArchiveView::Build(path);
    for (const std::string& m : p.messages) Fail(m, 1);
    t.names = {"date", "time", "type", "heading", "description"};
    t.units.assign(5, "");
    t.text = {true, true, false, true, true};
    for (const ParamListRow& r : p.rows) {
      const std::optional<TDateTime> d = StrToDate(r[0]);
      if ((begin && (!d || *d < *begin)) || (end && (!d || *d > *end))) continue;
      t.rows.push_back({IsoDate(r[0]), r[1], r[2], r[3], r[4]});
    }
  }
  const std::string text = format == "csv" ? Csv(t) : Json(t, current, label);
  if (out.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::string why;
  if (!WriteFileWhole(out, text, Existing::Replace, &why)) return Fail(out + ": " + why, 1);
  return 0;
}

RegisterCommand reg("export",
                    "export     --serial S --table m1..h4|params --format csv|json "
                    "[--from D] [--to D] [-o FILE [--force]]",
                    Export);

}  // namespace
}  // namespace vorn::cli
