#pragma once
// Test fixture of the session's tests: a program directory with its settings
// record and registry, and a session whose port is a simulated gas device
// (serial 12345), behind a simulated modem when one is given.
#include <filesystem>
#include <optional>
#include <vector>

#include "main/archive/DeviceFiles.h"
#include "main/session/DeviceSession.h"
#include "main/session/ProgramStart.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "sim/SimModem.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace vorn {

inline sim::Scenario SessionGas() {
  return sim::Scenario::Fixed("gas", "0012345", "15.03.2026 12:20:00");
}

struct SessionWorld {
  explicit SessionWorld(std::optional<sim::ModemOptions> modem = std::nullopt)
      : line(clock, SessionGas(), {}, modem) {
    start = StartProgram(home.string(), ini);
    DirectPortSettings s;
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    session.Link().SetPortSettings(s);
  }
  DownloadOptions Options(int depth = 3) {
    DownloadOptions o = session.OptionsFromSettings();
    o.depth = depth;
    return o;
  }
  std::filesystem::path Tables() const { return DeviceTableDir(ini.DataDir(), "12345"); }
  std::vector<RegistryRow> Rows() { return DeviceRegistry(host, ini.DevDir()).List(); }

  TempDir dir{"vorn_session_"};
  std::filesystem::path home = dir.path;
  FakeClock clock{EncodeDate(2026, 3, 15) + EncodeTime(12, 25, 0)};
  sim::SimLine line;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  TIniRecord ini;
  LinkFields fields;
  CurrentDevice current;
  DeviceSession session{host, ini, fields, current, home.string()};
  RegisterRequest request;
  ProgramStart start;
};

}  // namespace vorn
