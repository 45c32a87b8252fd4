// vorn2ctl settings-report: the settings description of a device from its
// stored settings image.
#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/ProgramFolder.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"
#include "main/reports/SettingsHistory.h"
#include "main/reports/SettingsReport.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {
namespace {

int SettingsReport(CliContext& ctx) {
  const char* me = "vorn2ctl settings-report";
  bool missing = false;
  const std::optional<std::string> serial = TakeValue(ctx.args, "--serial", &missing);
  bool outMissing = false;
  std::optional<std::string> out = TakeValue(ctx.args, "-o", &outMissing);
  // -o is tried first, then --output, and both report a missing value through outMissing.
  if (!out) out = TakeValue(ctx.args, "--output", &outMissing);
  const bool force = TakeFlag(ctx.args, "--force");
  if (!ctx.args.empty()) {
    std::fprintf(stderr, "%s: unexpected argument %s\n", me, ctx.args[0].c_str());
    return 2;
  }
  // The serial is checked before the program folder is read, so a bad serial fails with exit code
  // 2 without touching any file.
  if (!serial || !DeviceIdentity::IsValidSerial(*serial)) {
    std::fprintf(stderr, "%s: --serial S takes the device's serial, 1 to 10 digits\n", me);
    return 2;
  }
  // -o given with no value, or with an empty one, is refused.
  if (outMissing || (out && out->empty())) {
    std::fprintf(stderr, "%s: -o needs a file name\n", me);
    return 2;
  }
  std::string dir;
  TIniRecord ini;
  if (!ReadProgramFolder(ctx, me, dir, ini)) return 2;
  const std::string devDir = ini.DevDir();
  // The overwrite check applies only when a file was named; without one, output goes to stdout.
  if (out && !OutputAllowed(me, *out, dir, ini, force)) return 2;

  // All file names below use the canonical serial, not the text as typed.
  const std::string canonical = DeviceIdentity::CanonicalSerial(*serial);
  SettingsImage image{};
  const DeviceFileStatus usd = LoadDeviceUsd(devDir, canonical, image);
  if (!usd.ok()) {
    std::fprintf(stderr, "%s: Информация о настройке вычислителя отсутствует (номер:%s) %s\n", me,
                 canonical.c_str(), usd.text.c_str());
    return 1;
  }
  // The device kind is read from the image itself and picks the settings object that decodes it.
  const DeviceKind kind = DeviceKindOfImage(image);
  auto obj = NewSettingsObject(kind);
  obj->LoadImage(image);
  // The history blocks come from the device's parameter-change table and
  // the channel totals of its ".vc", as the main window's description has.
  SettingsHistorySource source;
  source.image = obj.get();
  source.startText = DeviceIdentity::StartText(*obj, kind);
  const std::string dataDir = ini.DataDir();
  source.paramTable = ParamTablePath(DeviceTableDir(dataDir, canonical), canonical);
  VolumeRecord vc;
  // Volume totals and their date are filled in only for Gas devices whose ".vc" loads; otherwise
  // the source keeps its default values.
  if (kind == DeviceKind::Gas && LoadDeviceVc(devDir, canonical, vc).ok()) {
    for (size_t i = 0; i < 4; ++i) source.vcTotal[i] = vc.VcTotal[i];
    source.volumeDate = vc.LatestDate;
  }
  const std::vector<std::string> lines =
      BuildSettingsReport(*obj, kind, SettingsHistoryHooks([source] { return source; }));
  if (out) {
    const SettingsReportStatus st = WriteSettingsReportFile(*out, lines);
    if (!st.ok()) {
      std::fprintf(stderr, "%s: %s\n", me, st.text.c_str());
      return 1;
    }
    // When writing a file, nothing is printed on stdout.
    return 0;
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  // The flush result turns a failed write to stdout into exit code 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

RegisterCommand reg(
    "settings-report",
    "settings-report --serial S [-o FILE [--force]]   the settings description of a "
    "registered device (FILE in code page 1251)",
    SettingsReport);

}  // namespace
}  // namespace vorn::cli
