// A download the command line refuses writes nothing: no settings record, no
// registry, no template folder in the program directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

// Each refused option must exit with status 2, print its message on stderr and leave a freshly
// made home folder empty.
TEST(CliDownloadOptions, ARefusedCommandLeavesAnEmptyDirectoryEmpty) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--depth", "0"}, "--depth takes 1 to 60 days"},
      {{"--depth", "x"}, "--depth takes 1 to 60 days"},
      {{"--kinds", "zz"}, "--kinds takes a list"},
      {{"--timeout", "0"}, "--timeout takes 1 to 1000"},
      {{"--bogus"}, "unexpected argument --bogus"},
      {{"--kinds", ""}, "--kinds takes a list"},
      {{"--depth"}, "--depth needs a number of days"},
      {{"--port", "COM0"}, "COM numbers are 1 to 256"},
      {{"--port", "com999"}, "COM numbers are 1 to 256"},
      {{"--port"}, "--port P is required"},
      {{"--modem"}, "--modem needs the telephone number"},
      {{"--pulse"}, "--pulse and --connect-wait go with --modem PHONE"},
      {{"--modem", "123", "--connect-wait", "10"}, "--connect-wait takes 40 to 150 seconds"},
  };
  for (const Case& c : cases) {
    // A random suffix keeps each case's home folder apart from earlier runs and other cases.
    const fs::path home =
        fs::temp_directory_path() / ("vorn_cli_refused_" + std::to_string(std::random_device{}()));
    fs::create_directories(home);
    std::vector<std::string> argv = {VORN2CTL_PATH, "--home", home.string(), "download"};
    // Cases without a --port get one naming a file that does not exist, so the refusal comes from
    // the option under test; cases that test --port itself get none added.
    if (std::find(c.args.begin(), c.args.end(), "--port") == c.args.end()) {
      argv.insert(argv.end(), {"--port", (home / "nothing").string()});
    }
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out, err;
    // RunProgram returns -1 on a timeout or kill, so only a real exit with status 2 passes.
    EXPECT_EQ(RunProgram(argv, &out, &err), 2) << c.says;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // Any settings record, registry or template folder written before the refusal would make the
    // folder non-empty.
    EXPECT_TRUE(fs::is_empty(home)) << c.says;
    fs::remove_all(home);
  }
}

}  // namespace
}  // namespace vorn::e2e
