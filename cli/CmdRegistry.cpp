// vorn2ctl registry: the devices the program has talked to.
#include <cstdio>

#include "cli/CliCommand.h"
#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleTransferView.h"
#include "cli/ProgramFolder.h"
#include "main/archive/DeviceRegistry.h"
#include "main/shell/TIniRecord.h"

namespace vorn::cli {
namespace {

constexpr CommandFail Fail{"registry"};

int Registry(CliContext& ctx) {
  // The command takes no arguments at all.
  if (!ctx.args.empty()) return Fail("unexpected argument " + ctx.args[0]);
  std::string dir;
  TIniRecord ini;
  // A folder that cannot be read gives exit code 2.
  if (!ReadProgramFolder(ctx, "vorn2ctl registry", dir, ini)) return 2;
  const std::string devDir = ini.DevDir();
  ConsoleDialogs dialogs(2);
  ConsoleTransferView view;
  NullEventPump pump;
  // The registry is built on a Host made of console dialogs, a console transfer view and a pump
  // that does nothing.
  Host host{SystemClock::Instance(), pump, dialogs, view};
  DeviceRegistry registry(host, devDir);
  if (!registry.Exists()) return Fail("no registry in " + devDir, 1);
  // Tab-separated output: this header, then one line per row in the order List returns them, with
  // the fields printed unescaped.
  std::printf("ID\tSERIAL\tIDENT\tOWNER\tUS\tSTART\tPO\tDATA\tTELEFON\n");
  for (const RegistryRow& r : registry.List()) {
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", r.id.c_str(), r.serial.c_str(),
                r.ident.c_str(), r.owner.c_str(), r.us.c_str(), r.start.c_str(), r.po.c_str(),
                r.data.c_str(), r.telefon.c_str());
  }
  return 0;
}

RegisterCommand reg("registry", "registry   list the devices of the registry", Registry);

}  // namespace
}  // namespace vorn::cli
