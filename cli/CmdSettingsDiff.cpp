// vorn2ctl settings-diff: what changed in a device's settings between the
// dated copies of a period, field by field, with the intervention history
// of the same days.
#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/EvidenceArgs.h"
#include "main/evidence/SettingsHistoryDiff.h"

namespace vorn::cli {
namespace {

int SettingsDiff(CliContext& ctx) {
  const char* me = "vorn2ctl settings-diff";
  EvidenceArgs a;
  if (!a.Take(ctx, me)) return 2;
  SettingsHistoryRequest r{a.devDir, a.dataDir, a.serial, a.from, a.to};
  const SettingsHistory h = BuildSettingsHistory(r);
  if (h.code != SettingsHistoryError::None) {
    std::fprintf(stderr, "%s: %s\n", me, h.text.c_str());
    return 1;
  }
  for (const std::string& line : SettingsHistoryLines(h)) std::printf("%s\n", line.c_str());
  return 0;
}

RegisterCommand reg("settings-diff",
                    "settings-diff --serial S [--from dd.mm.yyyy] [--to dd.mm.yyyy]   changes of "
                    "a device's settings between the dated copies of the period, with the "
                    "intervention history of the same days",
                    SettingsDiff);

}  // namespace
}  // namespace vorn::cli
