/*
 * Parses and checks the options the evidence commands share. It then reads the program folder for
 * its settings, and from them the data and device folders.
 */
#include "cli/EvidenceArgs.h"

#include <cstdio>

#include "cli/ProgramFolder.h"
#include "main/archive/DeviceFiles.h"

namespace vorn::cli {

bool EvidenceArgs::Take(CliContext& ctx, const char* me, bool serialRequired) {
  bool missing = false;
  const std::optional<std::string> s = TakeValue(ctx.args, "--serial", &missing);
  if (missing || (s && !IsValidSerial(*s)) || (!s && serialRequired)) {
    std::fprintf(stderr, "%s: --serial S takes the device's serial, 1 to 10 digits\n", me);
    return false;
  }
  if (s) serial = CanonicalSerial(*s);
  // --from and --to are handled alike, each written through a pointer to its own field. An absent
  // option leaves its field at 0.
  for (auto [name, target] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
    const std::optional<std::string> v = TakeValue(ctx.args, name, &missing);
    if (!v && !missing) continue;
    const std::optional<TDateTime> d = missing ? std::nullopt : StrToDate(*v);
    if (!d) {
      std::fprintf(stderr, "%s: %s takes a date dd.mm.yyyy\n", me, name);
      return false;
    }
    *target = *d;
  }
  // 0 means not given, so the order check applies only when both dates are set.
  if (from > 0 && to > 0 && to < from) {
    std::fprintf(stderr, "%s: --to is earlier than --from\n", me);
    return false;
  }
  if (!ReadProgramFolder(ctx, me, programDir, settings)) return false;
  dataDir = settings.DataDir();
  devDir = settings.DevDir();
  return true;
}

}  // namespace vorn::cli
