/*
 * Removes the global --home and --yes options from the arguments, then handles --version and help.
 * The remaining arguments go to the command looked up by name in Commands().
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/CliCommand.h"

namespace vorn::cli {

static void Usage() {
  std::fprintf(stderr,
               "usage: vorn2ctl [--home DIR] [--yes] COMMAND [options]\n"
               "       vorn2ctl --version\n\ncommands:\n");
  for (const auto& [name, info] : Commands()) {
    std::fprintf(stderr, "  %s\n", info.usage.c_str());
  }
}

}  // namespace vorn::cli

int main(int argc, char** argv) {
  using namespace vorn::cli;
  CliContext ctx;
  std::vector<std::string> rest(argv + 1, argv + argc);
  ctx.home = TakeOption(rest, "--home");
  ctx.assumeYes = TakeFlag(rest, "--yes");
  if (rest.size() == 1 && rest[0] == "--version") {
    std::printf("vorn2ctl %s\n", VORN_VERSION);
    return 0;
  }
  if (rest.empty() || rest[0] == "help" || rest[0] == "--help") {
    Usage();
    // Asking for help exits with 0; giving no command at all is a usage error and exits with 2.
    return rest.empty() ? 2 : 0;
  }
  auto it = Commands().find(rest[0]);
  if (it == Commands().end()) {
    std::fprintf(stderr, "vorn2ctl: unknown command \"%s\"\n", rest[0].c_str());
    Usage();
    return 2;
  }
  // The command receives only its own arguments, without its name.
  ctx.args.assign(rest.begin() + 1, rest.end());
  return it->second.run(ctx);
}
