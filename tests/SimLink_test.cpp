// The host's cable link against the simulator binary on a pseudo-terminal:
// the handshake, the 240-byte clock read, the 4096-byte settings read and an
// archive block, also when the line loses bytes, spoils checksums or the
// device stays silent; and "vorn2ctl probe".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/Host.h"
#include "main/device/TDevObjFluid.h"
#include "main/link/DirectLink.h"
#include "sim/ArchiveLayout.h"
#include "sim/ScenarioImage.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

// Start time given to the simulator; the tests expect this date back from the device clock.
const char* const kClock = "15.03.2026 12:20:00";

// Two decimal digits in one byte: 0x26 gives 2 * 10 + 6 = 26.
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// A host like the console tool's: real clock, no windows.
class HostLink {
 public:
  // Members are built in declaration order, so pump_, dialogs_ and view_ exist before host_ takes
  // them, and host_ and fields_ before link_; reordering the fields would hand out unbuilt
  // objects.
  explicit HostLink(const std::string& port)
      : host_{SystemClock::Instance(), pump_, dialogs_, view_}, link_(host_, fields_) {
    DirectPortSettings s;
    s.PortName = port;
    link_.SetPortSettings(s);
    link_.BeginTransfer();
    opened_ = link_.OpenLink();
  }
  // Closes the link even when a test assertion returned early.
  ~HostLink() { link_.CloseLink(); }

  bool Opened() const { return opened_; }
  DirectLink& Link() { return link_; }
  Host& GetHost() { return host_; }
  RecordingTransferView& View() { return view_; }

  // Same sixteen 256-byte reads from 0xF000 as the benchmark; a read can report success while the
  // host recorded an abort, so AbortCode is checked as well.
  bool ReadSettings(std::vector<uint8_t>& image) {
    image.assign(4096, 0);
    for (int k = 0; k < 16; ++k) {
      if (!link_.ReadFLASH(image.data() + 256 * k, 0, 0xF000 + 256 * k, 256)) return false;
    }
    return host_.AbortCode == AbortCode::None;
  }

 private:
  NullEventPump pump_;
  RecordingDialogs dialogs_;
  RecordingTransferView view_;
  Host host_;
  LinkFields fields_;
  DirectLink link_;
  bool opened_ = false;
};

// The expected image is built from the same name, serial and clock as passed to the simulator, so
// a byte-for-byte compare against what the link read is meaningful.
sim::Scenario ScenarioOf(const std::string& name, const std::string& serial = "") {
  sim::ScenarioConfig c;
  c.name = name;
  c.serial = serial;
  c.clock = sim::ParseDateTime(kClock);
  return *sim::Scenario::Make(c);
}

std::vector<std::string> SimArgs(const std::string& scenario, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--scenario", scenario, "--clock", kClock};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Counter from the simulator's closing line, e.g. Count(text, "flash reads").
long Count(const std::string& text, const std::string& what) {
  // Finds the counter's name with a leading space, e.g. " flash reads" in "... 16 flash reads
  // ...".
  const size_t at = text.find(" " + what);
  if (at == std::string::npos) return -1;
  // Steps back to the space before the number, so `begin` lands on its first digit; with no
  // earlier space the number starts the text.
  size_t begin = text.rfind(' ', at - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  // Allows counters written in brackets, e.g. "(2 ignored)" read with "ignored)" yields 2 and not
  // a parse of "(".
  if (text[begin] == '(') ++begin;
  return std::strtol(text.c_str() + begin, nullptr, 10);
}

TEST(SimLink, StartLineSaysWhereAndWhatItPlays) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(SimArgs("heat", {"--serial", "4711"}))) << sim.Error();
  // The serial 4711 must be shown padded to seven digits.
  for (const char* part : {"pseudo-terminal /dev/pts/", "scenario heat", "serial 0004711",
                           "clock 15.03.2026 12:20:00"}) {
    EXPECT_NE(sim.StartLine().find(part), std::string::npos) << sim.StartLine();
  }
  EXPECT_NE(sim.StartLine().find(sim.Link()), std::string::npos);
}

TEST(SimLink, ClockAndSettingsReadOverAPseudoTerminal) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(SimArgs("gas", {"--serial", "90210"}))) << sim.Error();
  HostLink host(sim.Link());
  ASSERT_TRUE(host.Opened()) << host.Link().LastOpenError;

  // By the checks below, bytes 0, 2, 4, 7, 8 and 9 hold BCD seconds, minutes, hours, day, month
  // and two-digit year.
  uint8_t rtc[240] = {};
  ASSERT_TRUE(host.Link().ReadRTC(rtc, 0, 240));
  EXPECT_EQ(host.Link().CurrentDeviceNumber, "90210");
  EXPECT_EQ(FromBcd(rtc[7]), 15);
  EXPECT_EQ(FromBcd(rtc[8]), 3);
  EXPECT_EQ(FromBcd(rtc[9]), 26);
  EXPECT_EQ(FromBcd(rtc[4]), 12);
  // Minutes and seconds since 12:00: 20 * 60 = 1200 at start, and up to 30 s more allowed for the
  // simulator running in real time before the read.
  const int seconds = FromBcd(rtc[2]) * 60 + FromBcd(rtc[0]);
  EXPECT_GE(seconds, 20 * 60);
  EXPECT_LT(seconds, 20 * 60 + 30) << "the clock runs in real time from the given start";

  std::vector<uint8_t> image;
  ASSERT_TRUE(host.ReadSettings(image));
  const auto expected = sim::BuildScenarioImage(ScenarioOf("gas", "90210"));
  ASSERT_TRUE(std::equal(expected.begin(), expected.end(), image.begin()));
  TDevObjFluid obj;
  ASSERT_TRUE(obj.LoadImage(image));
  EXPECT_EQ(obj.SerialNumber(), "0090210");
  EXPECT_EQ(obj.MediumOf(1), 'V');
  EXPECT_EQ(obj.MediumOf(4), 'L');

  // An hourly block of the previous month, where the download reads it.
  const sim::Scenario s = ScenarioOf("gas", "90210");
  const sim::ArchiveGenerator gen(s);
  const auto now = *sim::ParseDateTime(kClock);
  const sim::FlashSpot spot = sim::ArchiveLayout::Hourly(2, {2026, 2, 10}, 10, s.ContractHour());
  uint8_t block[234];
  ASSERT_TRUE(host.Link().ReadFLASH(block, spot.sector, spot.address, 234));
  // The 234-byte block is compared as 26-byte records, slot k against the generator's record for
  // hour 10 + k; the first eight are checked.
  for (int slot = 0; slot < 8; ++slot) {
    const auto rec = gen.Hourly(2, {2026, 2, 10}, 10 + slot, now);
    EXPECT_EQ(std::memcmp(block + 26 * slot, rec.bytes.data(), 26), 0) << slot;
  }
  EXPECT_EQ(host.GetHost().AbortCode, AbortCode(0));
}

TEST(SimLink, ClockWriteSetsTheDeviceClockToTheHostTime) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(SimArgs("heat"))) << sim.Error();
  HostLink host(sim.Link());
  ASSERT_TRUE(host.Opened());
  ASSERT_TRUE(host.Link().WriteDeviceClock());
  uint8_t rtc[240];
  ASSERT_TRUE(host.Link().ReadRTC(rtc, 0, 240));
  const sim::SimDateTime device{{2000 + FromBcd(rtc[9]), FromBcd(rtc[8]), FromBcd(rtc[7])},
                                FromBcd(rtc[4]),
                                FromBcd(rtc[2]),
                                FromBcd(rtc[0])};
  // The device clock, set from the host, is compared to the local time now; up to 30 s of
  // difference is allowed for the write, the read and rounding.
  const int64_t skew = sim::ToSeconds(device) - sim::ToSeconds(sim::LocalNow());
  EXPECT_LE(std::abs(skew), 30) << sim::FormatDateTime(device);
  // The simulator's counters are only read from its stderr after Stop, which waits for it to end.
  sim.Stop();
  EXPECT_EQ(Count(sim.Stderr(), "clock writes"), 1) << sim.Stderr();
}

// Faults of the line or the device cost retries, not data.
struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  const char* counter;  // what the simulator must have done; null: nothing to count
  bool repeats;         // failed requests were sent again
};

class SimLinkFaults : public ::testing::TestWithParam<FaultCase> {};

// Each fault case reads the clock and the full settings image and must get the same bytes as a
// clean line; only the simulator's counters tell the runs apart.
TEST_P(SimLinkFaults, EndWithTheSameImage) {
  const FaultCase& c = GetParam();
  const auto expected = sim::BuildScenarioImage(ScenarioOf("propane"));
  SimProcess sim;
  ASSERT_TRUE(sim.Start(SimArgs("propane", c.args))) << sim.Error();
  {
    HostLink host(sim.Link());
    ASSERT_TRUE(host.Opened());
    uint8_t rtc[240];
    ASSERT_TRUE(host.Link().ReadRTC(rtc, 0, 240));
    EXPECT_EQ(FromBcd(rtc[8]), 3);
    std::vector<uint8_t> image;
    ASSERT_TRUE(host.ReadSettings(image));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin()));
    EXPECT_EQ(host.Link().CurrentDeviceNumber, "34567");
  }
  sim.Stop();
  if (c.counter) {
    EXPECT_GT(Count(sim.Stderr(), c.counter), 0) << sim.Stderr();
  }
  // Sixteen is one flash read per 256-byte chunk; resent requests push it higher, while faults
  // that only delay or hit the handshake leave it at exactly 16.
  const long reads = Count(sim.Stderr(), "flash reads");
  if (c.repeats) {
    EXPECT_GT(reads, 16) << sim.Stderr();
  } else {
    EXPECT_EQ(reads, 16) << sim.Stderr();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Line, SimLinkFaults,
    ::testing::Values(
        FaultCase{"DroppedBytes", {"--drop-every", "700"}, "bytes dropped", true},
        FaultCase{"SpoiltChecksums", {"--corrupt-crc-every", "3"}, "checksums spoilt", true},
        FaultCase{"SilentHandshake", {"--silent-handshakes", "1"}, "ignored)", false},
        FaultCase{"SlowDevice", {"--slow-ms", "700"}, nullptr, false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The serial passed as "0907" is printed back without its leading zero.
TEST(SimLink, Vorn2ctlProbePrintsTheSerial) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(SimArgs("propane", {"--serial", "0907"}))) << sim.Error();
  std::string out, err;
  const int rc = RunProgram(
      {VORN2CTL_PATH, "--home", sim.Directory(), "probe", "--port", sim.Link()}, &out, &err);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(out, "907\n") << err;
}

TEST(SimLink, Vorn2ctlProbeOverTcp) {
  SimProcess sim;
  ASSERT_TRUE(sim.StartTcp(SimArgs("gas", {"--serial", "5150"}))) << sim.Error();
  // StartTcp takes the address from the start line; a TCP link must be on the loopback address.
  ASSERT_EQ(sim.Link().rfind("tcp://127.0.0.1:", 0), 0u) << sim.Link();
  std::string out, err;
  const int rc = RunProgram(
      {VORN2CTL_PATH, "--home", sim.Directory(), "probe", "--port", sim.Link()}, &out, &err);
  EXPECT_EQ(rc, 0) << err;
  EXPECT_EQ(out, "5150\n") << err;
}

}  // namespace
}  // namespace vorn::e2e
