// vorn2ctl settings-report over a program directory with a stored image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "main/archive/DeviceFiles.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"
#include "main/reports/SettingsHistory.h"
#include "main/reports/SettingsReport.h"
#include "main/shell/TIniRecord.h"
#include "testing/ImageBuilder.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

TEST(SettingsReportCli, PrintsOrWritesTheDescriptionOfAStoredImage) {
  const fs::path home =
      fs::temp_directory_path() / ("vorn_cli_settings_" + std::to_string(std::random_device{}()));
  const std::string devDir = TIniRecord::DefaultDevDir(home.string());
  fs::create_directories(devDir);
  const auto image = ImageBuilder::AirOrifice("0004242").Build();
  ASSERT_TRUE(SaveDeviceUsd(devDir, "4242", image).ok());
  auto obj = NewSettingsObject(DeviceKind::Gas);
  obj->LoadImage(image);
  // The contract values come from the history builder; this device has no
  // parameter-change table yet.
  const std::vector<std::string> lines =
      BuildSettingsReport(*obj, DeviceKind::Gas, SettingsHistoryHooks([&obj] {
        SettingsHistorySource s;
        s.image = obj.get();
        s.startText = DeviceIdentity::StartText(*obj, DeviceKind::Gas);
        return s;
      }));

  std::string out, err;
  ASSERT_EQ(
      RunProgram({VORN2CTL_PATH, "--home", home.string(), "settings-report", "--serial", "04242"},
                 &out, &err),
      0)
      << err;
  std::string expected;
  for (const auto& l : lines) expected += l + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_NE(out.find("Перепад с датчика ДД1 (большие перепады)"), std::string::npos);
  EXPECT_NE(out.find("Контрактные значения:"), std::string::npos);
  EXPECT_NE(out.find("  Текущие значения"), std::string::npos);

  const fs::path file = home / "report.rep";
  ASSERT_EQ(RunProgram({VORN2CTL_PATH, "--home", home.string(), "settings-report", "--serial",
                        "4242", "-o", file.string()},
                       &out, &err),
            0)
      << err;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, SettingsReportBytes(lines));

  EXPECT_EQ(
      RunProgram({VORN2CTL_PATH, "--home", home.string(), "settings-report", "--serial", "555"},
                 &out, &err),
      1);
  EXPECT_NE(err.find("Информация о настройке вычислителя отсутствует (номер:555)"),
            std::string::npos)
      << err;
  EXPECT_EQ(
      RunProgram({VORN2CTL_PATH, "--home", home.string(), "settings-report", "--serial", "12a"},
                 &out, &err),
      2);
  fs::remove_all(home);
}

}  // namespace
}  // namespace vorn::e2e
