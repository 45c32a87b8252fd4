// vorn2ctl's evidence commands against vorn2sim: the clock check's exit
// status, the settings differences after the simulated device's settings
// changed, and a bundle that fails its check once a file in it is edited.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "common/AtomicFile.h"
#include "main/reports/ZipPackage.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

// Each Home is a fresh temporary directory with a random suffix. It is created on construction and
// removed with everything in it on destruction. Run puts the program, --home and --yes before the
// given arguments.
struct Home {
  Home() { fs::create_directories(path); }
  ~Home() { fs::remove_all(path); }
  int Run(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {VORN2CTL_PATH, "--home", path.string(), "--yes"});
    return RunProgram(args, out, err);
  }
  // Reads only channel 1's daily archive at depth 1. The caller's options are appended.
  int Download(SimProcess& sim, std::vector<std::string> extra, std::string* out,
               std::string* err) {
    std::vector<std::string> args = {"download", "--port",  sim.Link(), "--depth",
                                     "1",        "--kinds", "d1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args, out, err);
  }
  fs::path path =
      fs::temp_directory_path() / ("vorn_evidence_cli_" + std::to_string(std::random_device{}()));
};

// The computer's local time moved by `seconds`, as vorn2sim's --clock takes it.
std::string LocalClock(int seconds) {
  const std::time_t t = std::time(nullptr) + seconds;
  std::tm tm{};
  // The local time is used here, so the simulated device's clock is offset from the same local
  // time the host sees.
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tm);
  return buf;
}

TEST(EvidenceCli, ClockCheckFailsTheDownloadOnlyBeyondTheThreshold) {
  struct Case {
    int deviceOffset;
    std::vector<std::string> options;
    int wantExit;
  } cases[] = {
      {-300, {"--check-clock"}, 3},
      {-300, {"--check-clock", "--clock-threshold", "600"}, 0},
      {+30, {"--check-clock"}, 0},
      {-300, {}, 0},  // not asked for: the download is as before
  };
  for (const Case& c : cases) {
    Home home;
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", "gas", "--clock", LocalClock(c.deviceOffset)}))
        << sim.Error();
    std::string out, err;
    EXPECT_EQ(home.Download(sim, c.options, &out, &err), c.wantExit) << out << err;
    // The clock line is printed exactly when the check was asked for.
    EXPECT_EQ(out.find("clock: Время прибора") != std::string::npos, !c.options.empty()) << out;
    // The note that the device clock was left alone must appear only when the download exits with
    // 3.
    EXPECT_EQ(err.find("the device clock was not changed") != std::string::npos, c.wantExit == 3)
        << err;
  }
}

TEST(EvidenceCli, SettingsDiffAndBundleAfterTheDeviceWasReconfigured) {
  Home home;
  // The options file turns on settings history and the clock check for every run in this home.
  std::ofstream(home.path / "Vorn2a.options") << "settings.history=1\nclock.check=1\n";
  std::string out, err;
  // Two downloads are made: a default gas device, then the same device with pressure range 16 and
  // contract hour 7. The second one's settings copy therefore differs from the first.
  for (std::vector<std::string> sim_args :
       {std::vector<std::string>{"--scenario", "gas"},
        std::vector<std::string>{"--scenario", "gas", "--pressure-range", "16", "--contract-hour",
                                 "7"}}) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(sim_args)) << sim.Error();
    ASSERT_EQ(home.Download(sim, {"--param-archive"}, &out, &err), 0) << err;
    sim.Stop();
    // Copies are named to the second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  ASSERT_EQ(home.Run({"settings-diff", "--serial", "12345"}, &out, &err), 0) << err;
  // The contract hour from the first copy and the one from the second are shown.
  EXPECT_NE(out.find("  Контрактный час: 10 → 7\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Канал 4 / Датчик абсолютного давления: Верхний предел датчика: "
                     "588.399 КПа → 1569.064 КПа\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Журнал вмешательств с "), std::string::npos) << out;
  // A period before any copy has nothing to show.
  EXPECT_EQ(home.Run({"settings-diff", "--serial", "12345", "--to", "01.01.2001"}, &out, &err), 1);

  const std::string zip = (home.path / "b.zip").string();
  // The bundle's listing must include the clock table.
  ASSERT_EQ(home.Run({"bundle", "--serial", "12345", "-o", zip}, &out, &err), 0) << err;
  EXPECT_NE(out.find("clock/V123450C.dbf"), std::string::npos) << out;
  // An untouched bundle must pass verification.
  ASSERT_EQ(home.Run({"bundle", "--verify", zip}, &out, &err), 0) << err;

  // The same bundle with one table edited in place.
  ZipParts parts;
  std::string why;
  ASSERT_TRUE(ReadZipParts(zip, parts, &why)) << why;
  for (auto& [name, data] : parts) {
    // One bit in the second-to-last byte of the channel 1 daily table is flipped. The zip is then
    // rewritten, and verification must name exactly that file.
    if (name == "archive/V123451d.dbf") data[data.size() - 2] ^= 1;
  }
  const std::string edited = (home.path / "edited.zip").string();
  ASSERT_TRUE(WriteFileWhole(edited, ZipBytes(parts, &why), Existing::Replace));
  EXPECT_EQ(home.Run({"bundle", "--verify", edited}, &out, &err), 1);
  EXPECT_NE(out.find("файл изменен: archive/V123451d.dbf"), std::string::npos) << out;
  EXPECT_NE(err.find("изменен после создания"), std::string::npos) << err;
}

}  // namespace
}  // namespace vorn::e2e
