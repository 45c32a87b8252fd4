#include "cli/EvidenceArgs.h"

#include <cstdio>

#include "main/archive/DeviceFiles.h"
#include "main/shell/ProgramDir.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {

bool EvidenceArgs::Take(CliContext& ctx, const char* me, bool serialRequired) {
  bool missing = false;
  const std::optional<std::string> s = TakeValue(ctx.args, "--serial", &missing);
  if (missing || (s && !IsValidSerial(*s)) || (!s && serialRequired)) {
    std::fprintf(stderr, "%s: --serial S takes the device's serial, 1 to 10 digits\n", me);
    return false;
  }
  if (s) serial = CanonicalSerial(*s);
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
  if (from > 0 && to > 0 && to < from) {
    std::fprintf(stderr, "%s: --to is earlier than --from\n", me);
    return false;
  }
  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) {
    std::fprintf(stderr, "%s: %s\n", me, dir.message.c_str());
    return false;
  }
  TIniRecord ini;
  dataDir = TIniRecord::DefaultDataDir(dir.dir);
  devDir = TIniRecord::DefaultDevDir(dir.dir);
  if (ini.Load(ProgramDir::IniPath(dir.dir)).ok()) {
    if (!ini.DataDir().empty()) dataDir = ini.DataDir();
    if (!ini.DevDir().empty()) devDir = ini.DevDir();
  }
  return true;
}

}  // namespace vorn::cli
