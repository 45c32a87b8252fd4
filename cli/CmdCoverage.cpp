// vorn2ctl coverage: which archive records of a device are stored, per
// table, and the missing ranges, read from the tables themselves.
#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/ProgramFolder.h"
#include "main/archive/ArchiveCoverage.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/TDevObj.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"coverage"};

// Returns none with no error when the option is absent. A trailing name, or text StrToDate
// rejects, sets *error and also returns none, so callers must test error rather than the result.
std::optional<TDateTime> DateOption(CliContext& ctx, const char* name, std::string* error) {
  bool missing = false;
  const std::optional<std::string> text = TakeValue(ctx.args, name, &missing);
  if (!text && !missing) return std::nullopt;
  std::optional<TDateTime> d = missing ? std::nullopt : StrToDate(*text);
  if (!d) *error = std::string(name) + " takes a date dd.mm.yyyy";
  return d;
}

int Coverage(CliContext& ctx) {
  bool missing = false;
  const std::optional<std::string> serialText = TakeValue(ctx.args, "--serial", &missing);
  // A trailing --serial with no value counts as absent.
  if (!serialText || missing) return Fail("--serial S is needed");
  if (!IsValidSerial(*serialText)) return Fail("the serial is 1 to 10 digits");
  // The canonical serial is used for every file and folder name below.
  const std::string serial = CanonicalSerial(*serialText);

  std::vector<std::pair<int, ArchivePeriod>> tables;
  const std::optional<std::string> table = TakeValue(ctx.args, "--table", &missing);
  if (missing) return Fail("--table needs a table like h1 (m/d/h, channel 1-4)");
  // A single named table, or all twelve: channels 1..4, each with an hourly, a daily and a monthly
  // table.
  if (table) {
    const std::optional<ArchiveTableArg> t = ParseArchiveTable(*table);
    if (!t) return Fail("--table takes h1..h4, d1..d4 or m1..m4");
    tables.push_back({t->channel, t->period});
  } else {
    for (int n = 1; n <= 4; ++n) {
      for (ArchivePeriod kind :
           {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly})
        tables.push_back({n, kind});
    }
  }
  std::string error;
  const std::optional<TDateTime> from = DateOption(ctx, "--from", &error);
  if (!error.empty()) return Fail(error);
  const std::optional<TDateTime> to = DateOption(ctx, "--to", &error);
  if (!error.empty()) return Fail(error);
  // Equal dates are allowed and cover one day.
  if (from && to && *to < *from) return Fail("--to is before --from");
  if (!ctx.args.empty()) return Fail("unexpected argument " + ctx.args[0]);

  std::string dir;
  TIniRecord ini;
  // ReadProgramFolder fills dir and ini; a false return ends with exit 2.
  if (!ReadProgramFolder(ctx, "vorn2ctl coverage", dir, ini)) return 2;
  const std::string dataDir = ini.DataDir();
  const std::string devDir = ini.DevDir();
  // The contract hour orders an accounting day's hours; without the saved
  // settings image the day is taken from hour 0.
  int D = 0;
  SettingsImage image{};
  if (LoadDeviceUsd(devDir, serial, image).ok()) {
    TDevObj obj;
    obj.LoadImage(image);
    // A contract hour above 23 is taken as 0.
    D = obj.ContractHour() <= 23 ? obj.ContractHour() : 0;
  }
  const auto tableDir = DeviceTableDir(dataDir, serial);
  // A missing table folder for the serial is an error with exit 1, unlike a single missing table,
  // which is skipped.
  if (!std::filesystem::is_directory(tableDir)) {
    return Fail("no tables of " + serial + " in " + dataDir, 1);
  }

  int shown = 0;
  for (const auto& [channel, kind] : tables) {
    StoredArchive a;
    const auto path = ArchiveTablePath(tableDir, serial, channel, kind);
    CoverageStatus st = ArchiveCoverage::Load(path, kind, D, a);
    const std::string name = PeriodLetter(kind) + std::to_string(channel);
    // A missing table is named only when one table was asked for; in the full scan it is skipped
    // and not counted.
    if (st.code == CoverageError::NoTable) {
      if (table) std::printf("%s: no table\n", name.c_str());
      continue;
    }
    // shown counts every table that exists, even one that fails to load, so "no archive tables"
    // appears only when none exist.
    ++shown;
    if (!st.ok()) {
      std::printf("%s: %s\n", name.c_str(), st.text.c_str());
      continue;
    }
    // --from and --to set the range to whole days. Without them the table's own first and last
    // slots are used, and an empty table has none.
    const std::optional<int64_t> first =
        from ? std::optional(ArchiveCoverage::FirstSlotOfDay(kind, *from)) : a.FirstSlot();
    const std::optional<int64_t> last =
        to ? std::optional(ArchiveCoverage::LastSlotOfDay(kind, *to, D)) : a.LastSlot();
    if (!first || !last) {
      std::printf("%s: no records\n", name.c_str());
      continue;
    }
    int stored = 0, erased = 0, zero = 0, lacking = 0;
    // Per-day counts are summed over the range: two days with 20 and 24 stored hourly records give
    // 44 stored.
    for (const DayCoverage& d : ArchiveCoverage::Days(a, *first, *last)) {
      stored += d.stored;
      erased += d.erased;
      zero += d.zero;
      lacking += d.missing;
    }
    std::printf("%s: %s - %s: %d stored, %d erased, %d zero, %d missing\n", name.c_str(),
                ArchiveCoverage::SlotText(kind, *first, D).c_str(),
                ArchiveCoverage::SlotText(kind, *last, D).c_str(), stored, erased, zero, lacking);
    // Each gap prints its first and last slot and the slot count from g.Count().
    for (const CoverageGap& g : ArchiveCoverage::Gaps(a, *first, *last)) {
      std::printf("  missing %s - %s (%lld)\n", ArchiveCoverage::SlotText(kind, g.from, D).c_str(),
                  ArchiveCoverage::SlotText(kind, g.to, D).c_str(),
                  static_cast<long long>(g.Count()));
    }
  }
  if (shown == 0 && !table) std::printf("no archive tables\n");
  return 0;
}

RegisterCommand reg("coverage",
                    "coverage --serial S [--table h1] [--from dd.mm.yyyy] [--to dd.mm.yyyy]   "
                    "stored and missing archive records per table (hours of hourly tables are "
                    "the table's DT and H)",
                    Coverage);

}  // namespace
}  // namespace vorn::cli
