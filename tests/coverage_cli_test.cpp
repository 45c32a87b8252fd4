// vorn2ctl coverage over tables with a hole, an erased and a zero record,
// and its refusals of bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/archive/ArchiveTableWriter.h"
#include "main/archive/ArchiveTemplates.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

// Runs vorn2ctl as a separate process with the test's home and the coverage subcommand placed
// before the caller's arguments, and returns its exit status. The program's stdout and stderr go
// to out and err.
int Coverage(const fs::path& home, std::vector<std::string> args, std::string* out,
             std::string* err) {
  std::vector<std::string> argv = {VORN2CTL_PATH, "--home", home.string(), "coverage"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, out, err, 20000);
}

class CoverageCli : public ::testing::Test {
 protected:
  // Builds the fixture in the order that matters: first the templates, then the device tables for
  // serial 555, then five daily records for channel 2. The records are for days 1, 2, 4, 5 and 6
  // of March 2026, so day 3 is a hole. Tracing the cases gives the expected "3 stored, 1 erased, 1
  // zero, 1 missing": days 1, 2 and 4 hold values, day 5 only has NPIT = 240, day 6 only has NDAT
  // = 1, and day 3 was never written.
  void SetUp() override {
    const fs::path data = dir_.path / "Data";
    ASSERT_TRUE(EnsureTemplates(dir_.path, data / "Dev").ok());
    ASSERT_TRUE(PrepareDeviceTables(data, dir_.path, "555", DeviceKind::Gas, {0, 'V', 0, 0}).ok());
    // The clock, pump, dialogs and view live only for SetUp. The writer is the only user of this
    // Host and is destroyed with it at the end of SetUp.
    FakeClock clock;
    NullEventPump pump;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    Host host{clock, pump, dialogs, view};
    ArchiveTableWriter w(host, data, "555", true);
    for (int day : {1, 2, 4, 5, 6}) {
      ArchiveRecord r;
      if (day == 5) {
        r.NPIT = 240;  // erased: the whole day without power
      } else if (day == 6) {
        r.NDAT = 1;  // written, nothing measured
      } else {
        r.P = 0.5;
        r.VC = day;
      }
      ASSERT_TRUE(w.Write({2, ArchivePeriod::Daily, EncodeDate(2026, 3, day), 0}, r).ok());
    }
  }
  TempDir dir_;
};

TEST_F(CoverageCli, PrintsCountsAndMissingRanges) {
  std::string out, err;
  // The serial "00555" must match the tables written under "555", so leading zeros are ignored.
  // With only --table d2, the reported range runs from the first stored day to the last.
  ASSERT_EQ(Coverage(dir_.path, {"--serial", "00555", "--table", "d2"}, &out, &err), 0) << err;
  EXPECT_EQ(out,
            "d2: 01.03.2026 - 06.03.2026: 3 stored, 1 erased, 1 zero, 1 missing\n"
            "  missing 03.03.2026 - 03.03.2026 (1)\n");

  // Without --table every table is reported, so the test searches the output rather than comparing
  // all of it. The range 27.02 to 08.03 is 10 days. For d2 the missing days are 2 before the data,
  // 1 hole and 2 after, giving 5. The empty h2 table has 10 × 24 = 240 missing hours.
  ASSERT_EQ(Coverage(dir_.path, {"--serial", "555", "--from", "27.02.2026", "--to", "08.03.2026"},
                     &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("d2: 27.02.2026 - 08.03.2026: 3 stored, 1 erased, 1 zero, 5 missing\n"
                     "  missing 27.02.2026 - 28.02.2026 (2)\n"
                     "  missing 03.03.2026 - 03.03.2026 (1)\n"
                     "  missing 07.03.2026 - 08.03.2026 (2)\n"),
            std::string::npos)
      << out;
  // Every table of the device's channels, empty ones too (hours from 0
  // without a saved settings image).
  EXPECT_NE(out.find("h2: 27.02.2026 00 - 08.03.2026 23: 0 stored, 0 erased, 0 zero, 240 missing\n"
                     "  missing 27.02.2026 00 - 08.03.2026 23 (240)\n"),
            std::string::npos)
      << out;
}

TEST_F(CoverageCli, RefusesBadInput) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Argument errors, including the impossible date 31.02.2026 and a --to earlier than --from, are
  // expected to exit with 2. An unknown serial is expected to exit with 1. Each message is matched
  // as a substring of stderr.
  const Case cases[] = {
      {{}, 2, "--serial S is needed"},
      {{"--serial", "55a"}, 2, "the serial is 1 to 10 digits"},
      {{"--serial", "555", "--table", "x2"}, 2, "--table takes"},
      {{"--serial", "555", "--from", "31.02.2026"}, 2, "--from takes a date"},
      {{"--serial", "555", "--from", "05.03.2026", "--to", "01.03.2026"}, 2, "--to is before"},
      {{"--serial", "777"}, 1, "no tables of 777"},
  };
  // Every case runs against the same fixture home. Only the status and the stderr text are
  // checked, not stdout.
  for (const Case& c : cases) {
    std::string out, err;
    EXPECT_EQ(Coverage(dir_.path, c.args, &out, &err), c.status) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace vorn::e2e
