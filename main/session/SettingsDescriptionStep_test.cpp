/*
 * Tests PrepareSettingsDescription on a SessionWorld. With no device chosen, both messages are
 * recorded and the step still goes on to the image. After a download of serial "12345", the ".vc"
 * totals and date are taken only for the gas kind, the kind image is restored from the saved
 * ".usd" and the description file's lines come back. With the ".usd" removed, a single message
 * names the serial. Dialogs are checked through the texts of the recorded calls, in call order.
 */
#include "main/session/SettingsDescriptionStep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "main/session/SessionWorld.h"

namespace vorn {
namespace {

// Keeps only the text of each recorded call, so a test compares the exact sequence of messages and
// nothing else about the calls.
std::vector<std::string> Texts(const RecordingDialogs& d) {
  std::vector<std::string> v;
  for (const DialogCall& c : d.calls) v.push_back(c.text);
  return v;
}

// Both messages in this order show that the missing device is said and the step still tries the
// image. HasSettingsObject stays false because nothing was loaded.
TEST(SettingsDescriptionStep, NoDeviceIsSaidAndDoesNotStop) {
  SessionWorld w;
  ASSERT_TRUE(w.start.ok());
  const SettingsDescription d = SettingsDescriptionStep::PrepareSettingsDescription(w.session);
  EXPECT_FALSE(d.imageLoaded);
  EXPECT_EQ(Texts(w.dialogs),
            (std::vector<std::string>{"Прибор не выбран",
                                      "Информация о настройке вычислителя отсутствует"}));
  EXPECT_FALSE(SettingsDescriptionStep::HasSettingsObject(w.session.Acquisition()));
}

// A downloaded device: the ".vc" totals and date come back into the image
// and the device's limits, the description file is read when it is there.
class DownloadedDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.start.ok());
    // The download must give "12345", the serial the ".vc", ".usd" and description checks below
    // are keyed on. Clearing the calls afterwards leaves each test only its own step's messages.
    ASSERT_EQ(w.session.Download(w.Options(2), w.request).serial, "12345");
    w.dialogs.calls.clear();
  }
  SessionWorld w;
};

TEST_F(DownloadedDevice, VcUsdAndDescription) {
  VolumeRecord vc;
  // Only channels 1 and 4 are non-zero, so the checks on VcTotalValue(1) and (4) tell taken totals
  // from zeroed ones.
  vc.VcTotal = {1234.5f, 0, 0, 77.25f};
  vc.LatestDate = EncodeDate(2026, 3, 10);
  ASSERT_TRUE(SaveDeviceVc(w.ini.DevDir(), "12345", vc).ok());
  {
    std::ofstream f(SettingsDescriptionStep::DescriptionPath(w.ini), std::ios::binary);
    f << "\xc7\xe0\xe2.\xb9 12345\r\nline 2\r\n";  // "Зав.№ 12345" in code page 1251
  }
  SettingsImage saved{};
  ASSERT_TRUE(LoadDeviceUsd(w.ini.DevDir(), "12345", saved).ok());
  TVorn2s& acq = w.session.Acquisition();
  // Totals are read for gas and air devices only.
  for (const DeviceKind kind : {DeviceKind::Liquid, DeviceKind::Gas}) {
    SCOPED_TRACE(KindLetter(kind));
    const bool gas = kind == DeviceKind::Gas;
    acq.DeviceKind = kind;
    // Zeroing the kind image first makes the comparison with `saved` below prove that the step
    // reloaded it from the ".usd".
    acq.KindImage().fill(0);
    // Read before the call, so the liquid pass can check that the date was left untouched.
    const TDateTime latest = w.current.LatestDate;
    const SettingsDescription d = SettingsDescriptionStep::PrepareSettingsDescription(w.session);
    EXPECT_TRUE(d.imageLoaded);
    EXPECT_TRUE(w.dialogs.calls.empty());
    EXPECT_EQ(d.lines, (std::vector<std::string>{"Зав.№ 12345", "line 2"}));
    // Comparing the equality with `gas` checks both ways: the total matches for the gas kind and
    // must not for the liquid kind.
    EXPECT_EQ(acq.DevObj->VcTotalValue(1) == 1234.5f, gas);
    EXPECT_EQ(acq.DevObj->VcTotalValue(4) == 77.25f, gas);
    EXPECT_EQ(w.current.LatestDate, gas ? EncodeDate(2026, 3, 10) : latest);
    // The raw image of the device kind is the saved one again.
    EXPECT_EQ(acq.KindImage(), saved);
    EXPECT_TRUE(SettingsDescriptionStep::HasSettingsObject(acq));
  }
}

// With both files gone the device is still downloaded, so "Прибор не выбран" is not said; the one
// message carries the serial as "(номер:12345)" and no lines come back.
TEST_F(DownloadedDevice, MissingUsdNamesTheSerial) {
  std::filesystem::remove(UsdPath(w.ini.DevDir(), "12345"));
  std::filesystem::remove(SettingsDescriptionStep::DescriptionPath(w.ini));
  const SettingsDescription d = SettingsDescriptionStep::PrepareSettingsDescription(w.session);
  EXPECT_FALSE(d.imageLoaded);
  EXPECT_TRUE(d.lines.empty());
  EXPECT_EQ(
      Texts(w.dialogs),
      (std::vector<std::string>{"Информация о настройке вычислителя отсутствует (номер:12345)"}));
}

}  // namespace
}  // namespace vorn
