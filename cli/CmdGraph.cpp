// vorn2ctl graph: the graph window's workbook without windows: the chosen
// columns of one archive table of a device as a .xlsx with a line chart.
// The console tool has no drawing library, so pictures (pdf, png) are left
// to the graph window's printing.
#include <cstdio>
#include <sstream>

#include "cli/CliLink.h"
#include "cli/OpenDevice.h"
#include "cli/ProgramFolder.h"
#include "main/archive/ArchiveView.h"
#include "main/archive/DeviceFiles.h"
#include "main/monitor/GraphBuilder.h"
#include "main/shell/ProgramDir.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"graph"};

// True when s ends with tail; the size test keeps compare from starting before the beginning of s.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int Graph(CliContext& ctx) {
  const std::string serial = TakeOption(ctx.args, "--serial");
  const std::string table = TakeOption(ctx.args, "--table");
  const std::string columnsText = TakeOption(ctx.args, "--columns");
  const std::string fromText = TakeOption(ctx.args, "--from");
  const std::string toText = TakeOption(ctx.args, "--to");
  const std::string output = TakeOption(ctx.args, "-o");
  const bool force = TakeFlag(ctx.args, "--force");
  // All argument checks come before the program folder is resolved, so bad usage fails before any
  // file is read.
  if (const std::string bad = SerialProblem(serial); !bad.empty()) return Fail(bad);
  const std::optional<ArchiveTableArg> tableArg = ParseArchiveTable(table);
  if (!tableArg) {
    return Fail("--table takes m, d or h and a channel 1-4 (d1 = daily archive of channel 1)");
  }
  if (output.empty()) return Fail("-o FILE.xlsx is needed");
  // Picture extensions get their own message; any other name without .xlsx is refused on the next
  // check.
  if (EndsWith(output, ".pdf") || EndsWith(output, ".png")) {
    return Fail("pictures are drawn by the graph window (print to PDF); here only .xlsx");
  }
  if (!EndsWith(output, ".xlsx")) return Fail("-o takes a .xlsx file name");
  std::optional<TDateTime> from, to;
  if (!fromText.empty() && !(from = StrToDate(fromText))) return Fail("--from takes DD.MM.YYYY");
  if (!toText.empty() && !(to = StrToDate(toText))) return Fail("--to takes DD.MM.YYYY");
  if (from && to && *to < *from) return Fail("--to is before --from");
  // Every known option has been taken by now, so any argument left over is unknown.
  if (!ctx.args.empty()) return Fail("unknown argument " + ctx.args.front());

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  // The caller's arguments are all consumed at this point, so CliLink is handed exactly this list
  // and nothing else the user typed.
  ctx.args = {"--port", "unused"};
  CliLink cl(ctx, &ini, dir.dir);
  if (const std::string why = cl.StartProgram(); !why.empty()) return Fail(why);
  if (!OutputAllowed("vorn2ctl graph", output, dir.dir, ini, force)) return 2;
  DeviceSession& session = cl.Session();
  if (const OpenedDevice d = OpenDevice(cl, serial); !d.ok()) return Fail(d.text, d.ExitCode());
  const DeviceSnapshot& device = session.Snapshot();
  const int channel = tableArg->channel;
  ArchiveViewRequest r;
  r.dataDir = ini.DataDir();
  // The canonical serial names the files and the chart's device line. The "no table" message keeps
  // the serial as typed.
  r.serial = CanonicalSerial(serial);
  r.imageSerial = r.serial;
  r.deviceKind = device.Kind();
  r.channel = channel;
  r.period = tableArg->period;
  r.info = ArchiveView::ChannelInfo(device.Settings(), channel);
  // The date filter is on only when a bound was given. The open ends become 0 and 31.12.9999.
  r.rangeFilter = from || to;
  r.begin = from.value_or(0);
  r.end = to.value_or(EncodeDate(9999, 12, 31));
  const ArchiveGrid grid = ArchiveView::Build(r);
  // Only a missing table or family stops here; every other status goes on to the workbook.
  if (grid.status == ArchiveViewStatus::NoTable || grid.status == ArchiveViewStatus::NoFamily) {
    return Fail(grid.message.empty() ? "no table " + table + " of device " + serial : grid.message,
                1);
  }
  GraphSource src;
  src.cells = grid.cells;
  src.kind = tableArg->period;
  src.deviceLine = "Ворн-2 №" + r.serial;
  src.channelCaption = ArchiveView::TabCaption(device.Kind(), channel, r.info.medium);
  src.periodOn = r.rangeFilter;
  src.fromDate = from ? FormatDate(*from) : "";
  src.toDate = to ? FormatDate(*to) : "";

  // Columns by their headers (with or without the unit), in the order given.
  const auto boxes = GraphBoxes(src);
  std::vector<int> columns;
  std::stringstream names(columnsText);
  // Each comma-separated name is looked up among the boxes. An empty --columns gives no names and
  // fails after the loop.
  for (std::string name; std::getline(names, name, ',');) {
    int found = -1;
    for (int k = 0; k < kGraphBoxes; ++k) {
      // "P" names the column "P(МПа)": the header without its unit.
      const auto& b = boxes[static_cast<size_t>(k)];
      // The loop does not stop at a match, so when several headers fit, the last box wins.
      // FirstGraphColumn shifts the box index k to a grid column.
      if (b && (*b == name || b->rfind(name + "(", 0) == 0)) found = FirstGraphColumn(src.kind) + k;
    }
    // The error lists every offered header so the name can be corrected.
    if (found < 0) {
      std::string offered;
      for (const auto& b : boxes) {
        if (b) offered += (offered.empty() ? "" : ",") + *b;
      }
      return Fail("no column \"" + name + "\" (columns: " + offered + ")");
    }
    // Duplicates are not rejected; each name adds a series, in the order given.
    columns.push_back(found);
  }
  if (columns.empty()) return Fail("--columns takes one to 11 column headers, comma separated");
  if (columns.size() > static_cast<size_t>(kGraphBoxes)) return Fail("at most 11 columns");
  std::string error;
  // The report lines of DEVPROG.REP in the program folder go into the workbook along with the
  // grid.
  const std::vector<std::string> report = ReadReportLines(ini.ProgDir() + "DEVPROG.REP");
  if (WriteGraphWorkbook(output, src, columns, report, &error) != GraphExportError::Ok) {
    return Fail(error, 1);
  }
  std::printf("%s: %d rows, %zu series\n", output.c_str(), grid.DataRows(), columns.size());
  return 0;
}

RegisterCommand reg(
    "graph",
    "graph --serial S --table d1 --columns P,T,VC [--from DD.MM.YYYY] "
    "[--to DD.MM.YYYY] -o FILE.xlsx [--force]   archive columns as a workbook with a chart",
    Graph);

}  // namespace
}  // namespace vorn::cli
