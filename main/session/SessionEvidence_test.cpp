// The clock check and the settings copies inside a whole download against
// the simulated device, whose clock is five minutes behind the computer's.
#include "main/session/SessionEvidence.h"

#include <gtest/gtest.h>

#include "main/evidence/ClockLog.h"
#include "main/evidence/SettingsSnapshots.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(SessionEvidence, ClockCheckWarnsBeyondTheThresholdAndNeverSetsTheClock) {
  struct Case {
    bool check;
    int threshold;
    bool wantExceeded;
  } cases[] = {
      {false, 120, false},  // off: nothing shown, logged or kept
      {true, 120, true},
      {true, 400, false},
  };
  for (const Case& c : cases) {
    SessionWorld w;
    EvidenceSettings s;
    s.clockCheck = c.check;
    s.clockThresholdSeconds = c.threshold;
    w.session.Evidence().SetSettings(s);
    const DownloadOutcome out = w.session.Download(w.Options(1), w.request);
    ASSERT_EQ(out.serial, "12345");
    const auto& readings = w.session.Evidence().Readings();
    std::vector<ClockLogRow> rows;
    ASSERT_TRUE(ReadClockLog(w.Tables(), "12345", rows).ok);
    EXPECT_EQ(w.session.Evidence().DriftExceeded(), c.wantExceeded) << c.threshold;
    EXPECT_EQ(w.dialogs.Saw("часы прибора расходятся"), c.wantExceeded) << c.threshold;
    if (!c.check) {
      EXPECT_TRUE(readings.empty());
      EXPECT_TRUE(rows.empty());
      EXPECT_FALSE(fs::exists(ClockLogPath(w.Tables(), "12345")));
      continue;
    }
    ASSERT_FALSE(readings.empty());
    const int64_t diff = ClockDifferenceSeconds(readings.front());
    EXPECT_NEAR(static_cast<double>(diff), -300.0, 5.0);
    ASSERT_EQ(rows.size(), readings.size());
    EXPECT_EQ(rows.front().differenceSeconds, diff);
    EXPECT_EQ(rows.front().thresholdSeconds, c.threshold);
    EXPECT_EQ(rows.front().exceeded, c.wantExceeded);
    // The transfer window's clock line stays after the transfer.
    const std::string shown = w.view.Text(TransferLabel::ClockCheck);
    EXPECT_EQ(shown.rfind(ClockCheckLine(readings.back()), 0), 0u) << shown;
    EXPECT_EQ(shown.find("больше допустимого") != std::string::npos, c.wantExceeded) << shown;
    // The device keeps its own time: no clock write happened.
    const sim::SimDateTime dev = w.line.Device().Now(w.clock.MonotonicMs());
    EXPECT_EQ(dev.hour, 12);
    EXPECT_LT(dev.minute, 25);
  }
}

TEST(SessionEvidence, ChangedSettingsAreKeptOnceEach) {
  SessionWorld w;
  EvidenceSettings s;
  s.settingsHistory = true;
  w.session.Evidence().SetSettings(s);
  ASSERT_EQ(w.session.Download(w.Options(1), w.request).serial, "12345");
  EXPECT_EQ(ListSnapshots(w.ini.DevDir(), "12345").size(), 1u);
  // The same image again keeps nothing new.
  w.clock.Advance(5000);
  ASSERT_EQ(w.session.Download(w.Options(1), w.request).serial, "12345");
  EXPECT_EQ(ListSnapshots(w.ini.DevDir(), "12345").size(), 1u);

  SessionWorld off;
  ASSERT_EQ(off.session.Download(off.Options(1), off.request).serial, "12345");
  EXPECT_TRUE(ListSnapshots(off.ini.DevDir(), "12345").empty());
}

}  // namespace
}  // namespace vorn
