// The settings description after a settings read of the simulated device,
// and the stored-settings steps of the main window's command.
#include "main/session/SettingsReportSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/CodePage.h"
#include "main/archive/DeviceFiles.h"
#include "testing/ImageBuilder.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SettingsReportSession, EverySettingsReadWritesTheDescription) {
  SessionWorld w;
  const std::string path = SettingsReportPath(w.ini);
  ASSERT_FALSE(fs::exists(path));
  ASSERT_TRUE(w.session.Connect(w.request));

  const std::string bytes = FileBytes(path);
  ASSERT_FALSE(bytes.empty());
  // Code page 1251 with CR LF: the serial line as the device holds it.
  EXPECT_NE(bytes.find("\r\n" + Utf8ToCp1251("Зав. N:             0012345") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.find('\n', bytes.find("\r\n") + 2) - 1, bytes.find("\r\n", 2));
  DeviceSnapshot& snapshot = w.session.Snapshot();
  EXPECT_EQ(bytes, SettingsReportBytes(BuildSettingsReport(snapshot.Settings(), snapshot.Kind(),
                                                           w.session.ReportHooks())));
  // The history builder's channel block is in it (this mixed device is
  // described by the liquid generator, which has no contract-values block).
  EXPECT_NE(bytes.find(Utf8ToCp1251("Контрактные значения\r\n  Текущие значения")),
            std::string::npos);
  // The date of the device clock becomes the latest selectable date.
  EXPECT_EQ(w.current.LatestDate, EncodeDate(2026, 3, 15));
  EXPECT_EQ(w.current.LatestDate, snapshot.ClockDate);
}

TEST(SettingsReportSession, ADescriptionThatCannotBeWrittenDoesNotStopTheRead) {
  SessionWorld w;
  // A directory in the description's place cannot be replaced by a file.
  fs::create_directories(fs::path(SettingsReportPath(w.ini)) / "x");
  ASSERT_TRUE(w.session.Connect(w.request));
  EXPECT_TRUE(w.dialogs.Saw("Ошибка 23:Исключение в процедуре Tvorn2s.Settings(Report: TMemo)"));
  EXPECT_EQ(w.dialogs.calls.back().countdown, 10);
  EXPECT_TRUE(fs::exists(UsdPath(w.ini.DevDir(), "12345")));
  EXPECT_EQ(w.Rows().size(), 1u);
}

TEST(SettingsReportSession, StoredSettingsNeedAChosenDeviceWithItsUsd) {
  SessionWorld w;
  DeviceSnapshot& snapshot = w.session.Snapshot();
  // Nothing chosen.
  auto d = DescribeStoredSettings(snapshot, w.current, w.ini, w.dialogs, true);
  EXPECT_EQ(d.outcome, SettingsDescriptionOutcome::NoDevice);
  EXPECT_EQ(w.dialogs.calls.back().text, "Прибор не выбран");
  // "Печать" is told the same and goes on (its caller decides).
  d = DescribeStoredSettings(snapshot, w.current, w.ini, w.dialogs, false);
  EXPECT_EQ(d.outcome, SettingsDescriptionOutcome::NoDevice);
  EXPECT_EQ(w.dialogs.calls.back().text, "Прибор не выбран");
  // A serial given without choosing (the console tool) is described from
  // its files, which are missing here.
  w.current.serial = "777";
  d = DescribeStoredSettings(snapshot, w.current, w.ini, w.dialogs, false);
  EXPECT_EQ(d.outcome, SettingsDescriptionOutcome::NoSettings);
  EXPECT_EQ(w.dialogs.calls.back().text,
            "Информация о настройке вычислителя отсутствует (номер:777)");
  // A chosen device whose ".usd" is gone.
  w.current.selected = true;
  w.current.serial = "777";
  d = DescribeStoredSettings(snapshot, w.current, w.ini, w.dialogs, true);
  EXPECT_EQ(d.outcome, SettingsDescriptionOutcome::NoSettings);
  EXPECT_EQ(w.dialogs.calls.back().text,
            "Информация о настройке вычислителя отсутствует (номер:777)");
  EXPECT_FALSE(fs::exists(SettingsReportPath(w.ini)));
}

TEST(SettingsReportSession, StoredSettingsOfAChosenDeviceAreDescribed) {
  SessionWorld w;
  ASSERT_EQ(w.session.Download(w.Options(1), w.request).serial, "12345");
  fs::remove(SettingsReportPath(w.ini));
  // Another run of the program: the device is chosen from the registry.
  TIniRecord ini = w.ini;
  LinkFields fields;
  CurrentDevice current;
  DeviceSession later(w.host, ini, fields, current, w.home.string());
  ASSERT_EQ(later.SelectDevice(w.Rows().at(0)), DeviceChoice::Loaded);
  VolumeRecord vc;
  ASSERT_TRUE(ReadVc(VcPath(ini.DevDir(), "12345"), vc).ok());
  current.LatestDate = 0;

  const size_t before = w.dialogs.calls.size();
  auto d = DescribeStoredSettings(later.Snapshot(), current, ini, w.dialogs, true);
  ASSERT_EQ(d.outcome, SettingsDescriptionOutcome::Written);
  EXPECT_EQ(w.dialogs.calls.size(), before);
  EXPECT_EQ(FileBytes(d.path), SettingsReportBytes(d.lines));
  ASSERT_GT(d.lines.size(), 3u);
  EXPECT_EQ(d.lines[2], "Зав. N:             0012345");
  // The scenario is a liquid-kind device; its ".vc" gives no date here.
  EXPECT_EQ(later.Snapshot().Kind(), DeviceKind::Liquid);
  EXPECT_EQ(current.LatestDate, 0);
  EXPECT_FALSE(later.Snapshot().StartText.empty());
}

TEST(SettingsReportSession, AGasDevicesTotalsFileGivesTheLatestDate) {
  SessionWorld w;
  ASSERT_TRUE(SaveDeviceUsd(w.ini.DevDir(), "4242", ImageBuilder::GasOrifice("4242").Build()).ok());
  VolumeRecord vc;
  vc.VcTotal = {1234.5f, 0, 0, 0};
  vc.LatestDate = EncodeDate(2025, 7, 1);
  ASSERT_TRUE(SaveDeviceVc(w.ini.DevDir(), "4242", vc).ok());
  w.current.selected = true;
  w.current.serial = "4242";
  DeviceSnapshot& snapshot = w.session.Snapshot();
  auto d = DescribeStoredSettings(snapshot, w.current, w.ini, w.dialogs, true);
  ASSERT_EQ(d.outcome, SettingsDescriptionOutcome::Written);
  EXPECT_EQ(w.current.LatestDate, EncodeDate(2025, 7, 1));
  EXPECT_FLOAT_EQ(snapshot.VcTotalValue(1), 1234.5f);
  // The object held no image yet and took the stored one.
  EXPECT_EQ(d.lines[2], "Зав. N:             4242");
  EXPECT_EQ(d.lines[1], "Прибор:             Ворн-2");
}

}  // namespace
}  // namespace vorn
