// The live monitor on a session against the simulated gas device: connect,
// settings read, current values, trend file.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "main/monitor/MonitorCore.h"
#include "main/monitor/TrendFiles.h"
#include "main/session/MonitorHooksFactory.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

TEST(MonitorSession, RecordsOfTheSimulatedDeviceAreShownAndWritten) {
  SessionWorld w;
  std::vector<std::string> status;
  MonitorHooks hooks = MonitorHooksFor(w.session);
  hooks.Status = [&](const std::string& s) { status.push_back(s); };
  MonitorCore core(w.host, w.fields, hooks);
  core.Reset();
  core.Start();
  std::set<int> channels;
  for (int i = 0; i < 4; ++i) {
    const MonitorStepResult r = core.Step();
    ASSERT_EQ(r.End, MonitorStepEnd::BothTimers) << (status.empty() ? "" : status.back());
    EXPECT_TRUE(r.Accepted);
    channels.insert(r.Channel);
    w.clock.Advance(20000);
  }
  EXPECT_FALSE(core.ConnectFirst());
  EXPECT_EQ(w.session.Snapshot().Serial, "12345");
  // The scenario's channels are V, A, S and a liquid one the monitor has no
  // values for; each answered in turn.
  EXPECT_EQ(channels, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(core.Channel(4).Medium, ' ');
  EXPECT_TRUE(core.Chart(4).Empty());
  EXPECT_EQ(core.Channel(3).ParamCount, 6);
  EXPECT_EQ(core.Grid(2).Names[0], "Канал 2 Газ СУ");
  for (int n : {1, 2, 3}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(core.Channel(n).Medium, "VAS"[n - 1]);
    EXPECT_FALSE(core.Channel(n).Title.empty());
    EXPECT_EQ(core.Channel(n).Params[0].State, 'G');
    EXPECT_FALSE(core.Chart(n).Empty());
  }
  const auto file = TrendFilePath(w.ini.DataDir(), "12345", 3);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 4u * StampedRecord::kSize);
  int read = 0;
  ReadTrendRange(w.ini.DataDir(), "12345", w.clock.Now() - 1, w.clock.Now() + 1,
                 [&](const StampedRecord&) { ++read; });
  EXPECT_EQ(read, 4);
}

}  // namespace
}  // namespace vorn
