// The commands that read one registered device refuse a serial that is not
// one, a device the folder does not know and a device without saved
// settings with the same words and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

struct Home {
  Home() { fs::create_directories(dir); }
  ~Home() { fs::remove_all(dir); }
  int Run(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {VORN2CTL_PATH, "--home", dir.string(), "--yes"});
    return RunProgram(args, out, err);
  }
  fs::path dir =
      fs::temp_directory_path() / ("vorn_open_device_" + std::to_string(std::random_device{}()));
};

TEST(OpenDeviceCli, EveryDeviceReaderRefusesAlike) {
  Home home;
  std::string out, err;
  {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", "gas"})) << sim.Error();
    ASSERT_EQ(
        home.Run({"download", "--port", sim.Link(), "--depth", "1", "--kinds", "d1"}, &out, &err),
        0)
        << err;
  }
  const std::string xlsx = (home.dir / "g.xlsx").string();
  const std::string shared = (home.dir / "TavloData.list").string();
  // Each command with the serial put in place of S.
  const std::vector<std::vector<std::string>> commands = {
      {"report", "--serial", "S", "--archive", "d", "--from", "01.01.2020", "--to", "01.01.2030",
       "--format", "txt", "-o", (home.dir / "r.txt").string()},
      {"export", "--serial", "S", "--table", "d1", "--format", "csv"},
      {"graph", "--serial", "S", "--table", "d1", "--columns", "P", "-o", xlsx},
      {"monitor", "--rs485", "12", "--serial", "S", "--shared-file", shared, "--count", "1"},
  };
  const auto with = [](std::vector<std::string> args, const std::string& serial) {
    for (std::string& a : args) {
      if (a == "S") a = serial;
    }
    return args;
  };
  struct Case {
    std::string serial;
    bool removeSettings;
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"12a", false, 2, "the serial is 1 to 10 digits: 12a"},
      {"999", false, 1, "device 999 is not in the registry (download it once)"},
      {"12345", true, 1, "Информация о настройке вычислителя отсутствует (номер:12345)"},
  };
  for (const Case& c : cases) {
    if (c.removeSettings) fs::remove(home.dir / "Data" / "Dev" / "V2_12345.usd");
    for (const auto& command : commands) {
      SCOPED_TRACE(command.front() + " " + c.serial);
      EXPECT_EQ(home.Run(with(command, c.serial), &out, &err), c.code) << err;
      EXPECT_NE(err.find(c.text), std::string::npos) << err;
      // An unknown device is told once, in these words only.
      if (c.serial == "999") {
        EXPECT_EQ(err.find("Информация"), std::string::npos) << err;
      }
    }
  }
  // Trend files are read without the device: the reason is a warning only.
  EXPECT_EQ(home.Run({"trends", "--serial", "999", "--from", "01.01.2020", "--to", "01.01.2030"},
                     &out, &err),
            0)
      << err;
  EXPECT_NE(err.find("device 999 is not in the registry"), std::string::npos) << err;
}

}  // namespace
}  // namespace vorn::e2e
