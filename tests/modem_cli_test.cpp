// vorn2ctl over the simulated modem on a pseudo-terminal: a download that
// dials, reads and hangs up, and an unattended polling run over a list with
// a busy line among the devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

struct Home {
  fs::path dir =
      fs::temp_directory_path() / ("vorn_modem_cli_" + std::to_string(std::random_device{}()));
  Home() { fs::create_directories(dir); }
  ~Home() { fs::remove_all(dir); }
  int Run(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {VORN2CTL_PATH, "--home", dir.string(), "--yes"});
    return RunProgram(args, out, err, 120000);
  }
};

TEST(ModemCli, DownloadDialsReadsAndHangsUp) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", "15.03.2026 12:20:00", "--modem",
                         "--connect-delay", "1500", "--verbose"}))
      << sim.Error();
  Home home;
  std::string out, err;
  EXPECT_EQ(home.Run({"download", "--port", sim.Link(), "--depth", "2", "--modem", "84951234567"},
                     &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("serial 12345"), std::string::npos) << out;
  sim.Stop();
  // The simulator traced the dial (pulse: a new settings record's rule) and
  // the hang-up of the call.
  EXPECT_NE(sim.Stderr().find("command ATP"), std::string::npos) << sim.Stderr();
  EXPECT_NE(sim.Stderr().find("dialling 84951234567 (pulse)"), std::string::npos) << sim.Stderr();
  EXPECT_NE(sim.Stderr().find("hang up"), std::string::npos) << sim.Stderr();
}

TEST(ModemCli, PollingRunWithABusyLine) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", "15.03.2026 12:20:00", "--modem",
                         "--connect-delay", "1500", "--modem-number", "222=busy"}))
      << sim.Error();
  Home home;
  std::string out, err;
  ASSERT_EQ(home.Run({"polling-list", "add", "0000", "Котельная", "111"}, &out, &err), 0) << err;
  ASSERT_EQ(home.Run({"polling-list", "add", "54321", "Насосная", "222"}, &out, &err), 0) << err;
  ASSERT_EQ(home.Run({"polling-list", "add", "777", "Склад", "333"}, &out, &err), 0) << err;
  ASSERT_EQ(home.Run({"polling-list", "off", "3"}, &out, &err), 0) << err;

  EXPECT_EQ(home.Run({"poll", "--port", sim.Link(), "--link", "modem", "--depth", "2"}, &out, &err),
            1)
      << err;
  EXPECT_NE(out.find("  1 12345      Опрошен      "), std::string::npos) << out;
  EXPECT_NE(out.find("  2 54321      Не опрошен   "), std::string::npos) << out;
  EXPECT_NE(out.find("  3 777        Пропущен     "), std::string::npos) << out;
  EXPECT_NE(out.find("polled 1, not polled 1"), std::string::npos) << out;
  EXPECT_NE(err.find("Внимение по адресу 111 находится прибор:12345 ,а не 0000"), std::string::npos)
      << err;

  // The poll stored the archives: the settings record the list command made
  // first keeps its download boxes.
  ASSERT_EQ(
      home.Run({"dump", (home.dir / "Data" / "V2_12345" / "V123451d.dbf").string()}, &out, &err), 0)
      << err;
  EXPECT_GE(std::count(out.begin(), out.end(), '\n'), 2) << out;

  // The list keeps the serial learnt and the date of the poll.
  ASSERT_EQ(home.Run({"polling-list"}, &out, &err), 0) << err;
  EXPECT_NE(out.find("1   12345      Котельная"), std::string::npos) << out;
  EXPECT_EQ(fs::file_size(home.dir / "Data" / "Dev" / "ListInterrogation.list"), 42075u);

  // Only the polled entry again: it succeeds, so the run does.
  EXPECT_EQ(
      home.Run({"poll", "--only", "1", "--port", sim.Link(), "--link", "modem", "--depth", "1"},
               &out, &err),
      0)
      << err;
}

}  // namespace
}  // namespace vorn::e2e
