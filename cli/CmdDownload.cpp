// vorn2ctl download: the whole "Скачать" command without windows: settings,
// parameter changes, every selected archive of every channel into the
// program directory's tables, then the device registry.
#include <chrono>
#include <cstdio>
#include <sstream>

#include "cli/CliLink.h"
#include "common/Numbers.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceRegistry.h"
#include "main/archive/TVorn2s.h"
#include "main/shell/PrepareProgramDirectory.h"
#include "main/shell/ProgramDir.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {
namespace {

// "m1,d1,h1,...": m/d/h = monthly/daily/hourly box of channel 1..4.
bool ParseKinds(const std::string& text, std::array<bool, 12>& kinds) {
  kinds.fill(false);
  std::stringstream in(text);
  std::string item;
  bool any = false;
  while (std::getline(in, item, ',')) {
    if (item.size() != 2 || item[1] < '1' || item[1] > '4') return false;
    int box = item[0] == 'm' ? 0 : item[0] == 'd' ? 1 : item[0] == 'h' ? 2 : -1;
    if (box < 0) return false;
    kinds[3 * (item[1] - '1') + box] = true;
    any = true;
  }
  return any;
}

bool HasOption(const std::vector<std::string>& args, const std::string& name) {
  for (const auto& a : args) {
    if (a == name || a.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "vorn2ctl download: %s\n", text.c_str());
  return 2;
}

int Download(CliContext& ctx) {
  const auto started = std::chrono::steady_clock::now();
  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (dir.ok()) dir = PrepareProgramDirectory(dir.dir);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  bool created = false;
  const std::string iniPath = ProgramDir::IniPath(dir.dir);
  IniResult loaded = ini.LoadOrCreate(iniPath, dir.dir, created);
  if (!loaded.ok()) return Fail(loaded.message);
  if (created) ini.SetOtherDefaults();
  ini.FillEmptyDirectories(dir.dir);

  DownloadOptions options;
  options.dataDir = ini.DataDir();
  options.devDir = ini.DevDir();
  options.progDir = ini.ProgDir();
  options.updateExisting = ini.UpdateExisting();
  options.depth = ini.DownloadDays();
  for (int n = 1; n <= 4; ++n) {
    options.kinds[3 * (n - 1)] = ini.DownloadKindChecked(n, DownloadKind::Monthly);
    options.kinds[3 * (n - 1) + 1] = ini.DownloadKindChecked(n, DownloadKind::Daily);
    options.kinds[3 * (n - 1) + 2] = ini.DownloadKindChecked(n, DownloadKind::Hourly);
  }
  options.readParamArchive = ini.ReadParamArchive();
  options.modem = ini.LinkType() == 2;

  const std::string depth = TakeOption(ctx.args, "--depth");
  if (!depth.empty()) {
    long long d = 0;
    if (!TryStrToInt(depth, d) || d < 1 || d > 60) return Fail("--depth takes 1 to 60 days");
    options.depth = static_cast<int>(d);
  }
  if (options.depth < 1 || options.depth > 60) options.depth = 59;
  const std::string kinds = TakeOption(ctx.args, "--kinds");
  if (!kinds.empty() && !ParseKinds(kinds, options.kinds)) {
    return Fail(
        "--kinds takes a list like m1,d1,h1,m2 (m/d/h = monthly/daily/hourly, channel 1-4)");
  }
  if (TakeFlag(ctx.args, "--param-archive")) options.readParamArchive = true;
  // Port and timeout default to the settings record.
  if (!HasOption(ctx.args, "--port")) {
    int com = ini.ComPortNo() < 1 ? 1 : ini.ComPortNo();
    ctx.args.insert(ctx.args.end(), {"--port", "COM" + std::to_string(com)});
  }
  if (!HasOption(ctx.args, "--timeout") && ini.ResponseTimeout() >= 1 &&
      ini.ResponseTimeout() <= 1000) {
    ctx.args.insert(ctx.args.end(), {"--timeout", std::to_string(ini.ResponseTimeout())});
  }
  CliLink cl(ctx);
  if (!cl.OptionError().empty()) return Fail(cl.OptionError());

  TemplateStatus templates = EnsureTemplates(options.progDir, options.devDir);
  if (!templates.ok()) return Fail(templates.text);

  if (!cl.Open()) return 1;
  DeviceLink& link = cl.Link();
  Host& host = cl.GetHost();
  link.RepeatConnectDevice = 0;
  CurrentDevice current;
  TVorn2s acq(host, link, link.Fields(), current);
  acq.SetOptions(options);
  acq.HandshakeSerial = [&link] { return link.CurrentDeviceNumber; };
  acq.RequestCurrentValues = [&link](int limit, CurrentValuesRecord& rec,
                                     const CurrentValuesWait& wait) {
    return link.RequestCurrentValues(limit, rec, wait);
  };
  acq.StartPoll();
  acq.DowArch();
  const int abortCode = host.AbortCode;

  DeviceRegistry registry(host, options.devDir);
  RegisterRequest request;
  registry.RegisterDevice(acq, request, current);
  cl.Close();
  if (!acq.Serial.empty()) {
    ini.SetLastSerial(acq.Serial);
    ini.Save(iniPath);
  }

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string tables;
  for (const auto& [name, rows] : acq.RowsWritten) {
    tables += (tables.empty() ? "" : ", ") + name + " " + std::to_string(rows);
  }
  if (options.readParamArchive && !acq.Serial.empty()) {
    tables += (tables.empty() ? "" : ", ") + ParamTableName(acq.Serial) + " " +
              std::to_string(acq.ParamRows.size());
  }
  std::printf("serial %s: %s; %s s\n", acq.Serial.empty() ? "-" : acq.Serial.c_str(),
              tables.empty() ? "no rows" : tables.c_str(), FormatFixed(seconds, 1).c_str());
  if (abortCode != 0) {
    std::fprintf(stderr, "vorn2ctl download: the transfer stopped (AbortCode %d)\n", abortCode);
    return 1;
  }
  if (acq.Serial.empty()) {
    std::fprintf(stderr, "vorn2ctl download: the device settings were not read\n");
    return 1;
  }
  std::printf("tables in %s\n", DeviceTableDir(options.dataDir, acq.Serial).c_str());
  return 0;
}

RegisterCommand reg("download",
                    "download --port P [--depth N] [--kinds m1,d1,h1,...,m4,d4,h4] "
                    "[--param-archive] [--timeout TICKS] [--verbose]   download a device's "
                    "archives into the program directory",
                    Download);

}  // namespace
}  // namespace vorn::cli
