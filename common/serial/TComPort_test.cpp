/*
 * Tests both port classes on a fake clock and a scripted serial line, so timing checks are exact
 * to the millisecond. ViewRecord stands in for the transfer window and records every label and
 * list line. The fixture builds each port on a freshly opened line with that trace. The cases
 * cover line configuration, DTR and RTS handling, status bits, sending into a stuck queue, receive
 * timing and tracing, failed opens and the network monitor's port.
 */
#include "common/serial/TComPort.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "common/serial/TNetComPort.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"

namespace vorn {
namespace {

// Keeps what the port writes into the transfer window.
class ViewRecord : public TransferView {
 public:
  void SetText(TransferLabel label, const std::string& text) override { labels[label] = text; }
  std::string Text(TransferLabel label) const override {
    auto it = labels.find(label);
    return it == labels.end() ? std::string() : it->second;
  }
  void SetErrorLabelVisible(bool) override {}
  void AddLine(TransferList list, const std::string& line) override { lists[list].push_back(line); }
  void ClearList(TransferList list) override { lists[list].clear(); }
  void SetProgress(int) override {}
  // Returns true when the list exists and holds exactly this line.
  bool Has(TransferList list, const std::string& line) const {
    auto it = lists.find(list);
    if (it == lists.end()) return false;
    for (const auto& l : it->second) {
      if (l == line) return true;
    }
    return false;
  }
  std::map<TransferLabel, std::string> labels;
  std::map<TransferList, std::vector<std::string>> lists;
};

struct PortFixture : ::testing::Test {
  FakeClock clock;
  FakeSerialLine line{clock};
  ViewRecord view;
  TransferTrace trace{&view};
  NullEventPump pump;
  // Each port opens the same fixture line, so line state set before Make applies to it.
  std::unique_ptr<TComPort> Make() {
    return std::make_unique<TComPort>(line.Open(), clock, &pump, &trace);
  }
};

TEST_F(PortFixture, ConstructionConfiguresNineSixHundredEightNoneOne) {
  auto port = Make();
  EXPECT_EQ(port->Status, 0);
  EXPECT_EQ(line.Settings.baud, 9600);
  EXPECT_EQ(line.Settings.dataBits, 8);
  EXPECT_EQ(line.Settings.parity, 'N');
  EXPECT_EQ(line.Settings.stopBits, 1);
  // The session fields start at their declared defaults.
  EXPECT_EQ(port->BaseTimeout, 20u);
  EXPECT_EQ(port->SessionBudget, 0);
  EXPECT_TRUE(port->Serial.empty());
}

TEST_F(PortFixture, SetParamsMapsDivisorAndSelectors) {
  struct Case {
    uint16_t divisor;
    uint8_t parity;
    uint32_t stop;
    int baud;
    char expParity;
    int expStop;
  };
  // Selectors outside the known values keep the previous setting (8O2 here).
  const Case cases[] = {
      {1, 0, 1, 115200, 'N', 1}, {12, 1, 0, 9600, 'E', 1}, {6, 2, 2, 19200, 'O', 2},
      {3, 7, 9, 38400, 'O', 2},  {12, 0, 1, 9600, 'N', 1},
  };
  auto port = Make();
  // Starts from 8O2, so the case {3, 7, 9} shows unknown selectors keeping odd parity and two stop
  // bits at 115200 / 3 = 38400 baud.
  port->SetParams(12, 8, 2, 2);
  for (const Case& c : cases) {
    port->SetParams(c.divisor, 8, c.parity, c.stop);
    EXPECT_EQ(port->Status, 0);
    EXPECT_EQ(line.Settings.baud, c.baud) << c.divisor;
    EXPECT_EQ(line.Settings.parity, c.expParity) << int(c.parity);
    EXPECT_EQ(line.Settings.stopBits, c.expStop) << c.stop;
  }
}

TEST_F(PortFixture, SetParamsDropsQueuedInputAndLines) {
  auto port = Make();
  // 0x300 raises DTR and RTS. SetParams then drops both lines along with the three queued bytes.
  port->SetLines(0x300);
  line.Feed({1, 2, 3});
  port->SetParams(12, 8, 0, 1);
  EXPECT_EQ(line.Pending(), 0u);
  EXPECT_FALSE(port->DtrOn);
  EXPECT_FALSE(port->RtsOn);
  EXPECT_FALSE(line.Dtr);
}

TEST_F(PortFixture, SetParamsFailureLeavesFailedStatus) {
  auto port = Make();
  line.FailSettings = true;
  port->SetParams(12, 8, 0, 1);
  EXPECT_EQ(port->Status, 0x100);
}

TEST_F(PortFixture, SetLinesTouchesOnlyLinesThatChange) {
  auto port = Make();
  const int dtr0 = line.DtrChanges, rts0 = line.RtsChanges;
  port->SetLines(0x300);
  EXPECT_EQ(line.DtrChanges, dtr0 + 1);
  EXPECT_EQ(line.RtsChanges, rts0 + 1);
  // A stray Status shows that SetLines rewrites it even when no line changes.
  port->Status = 77;
  port->SetLines(0x300);
  EXPECT_EQ(line.DtrChanges, dtr0 + 1);
  EXPECT_EQ(line.RtsChanges, rts0 + 1);
  EXPECT_EQ(port->Status, 0);
  // 0x200 lowers DTR and keeps RTS, and GetStatus mirrors exactly that.
  port->SetLines(0x200);
  EXPECT_FALSE(line.Dtr);
  EXPECT_TRUE(line.Rts);
  EXPECT_EQ(port->GetStatus() & 0x300, 0x200);
}

TEST_F(PortFixture, GetStatusBits) {
  auto port = Make();
  line.Lines = ModemLines{false, true, false, false};
  // With only DSR on, the word is output empty, not holding and DSR: 0x2060.
  EXPECT_EQ(port->GetStatus(), 0x0020 | 0x0040 | 0x2000);
  port->SetLines(0x300);
  line.Feed({5});
  line.InjectErrors = kLineOverrun | kLineFraming;
  line.Lines = ModemLines{true, false, true, false};
  // Now the queued byte, the overrun and framing errors, both control lines and CTS all show.
  // Carrier does not, since the base status leaves it out.
  EXPECT_EQ(port->GetStatus(),
            0x0001 | 0x0002 | 0x0008 | 0x0020 | 0x0040 | 0x0100 | 0x0200 | 0x1000);
  // Errors are reported once; carrier only through CarrierDetect here.
  EXPECT_EQ(port->GetStatus() & 0x1E, 0);
  EXPECT_EQ(port->CarrierDetect(), 0x8000);
  line.Lines.carrier = false;
  EXPECT_EQ(port->CarrierDetect(), 0);
}

TEST_F(PortFixture, LineWithoutModemLinesReportsThemOn) {
  line.HasModemLines = false;
  line.Lines = ModemLines{false, false, false, false};
  auto port = Make();
  // The test expects CTS, DSR and carrier to read as on, although the scripted lines are all off.
  EXPECT_EQ(port->GetStatus() & 0x3000, 0x3000);
  EXPECT_EQ(port->CarrierDetect(), 0x8000);
}

// Lines that cannot be read on a port that has them (EIO from an unplugged
// adapter) are a dead port: no carrier, no lines, a failed status.
TEST_F(PortFixture, UnreadableLinesAreAPortFailure) {
  auto port = Make();
  ASSERT_EQ(port->Status, 0);
  line.Lines = ModemLines{false, false, false, false, true};
  EXPECT_EQ(port->CarrierDetect(), 0);
  EXPECT_EQ(port->Status, TComPortBase::kStatusFailed);
  // Status is reset so the next check shows GetStatus failing it again.
  port->Status = 0;
  EXPECT_EQ(port->GetStatus() & 0x3000, 0);
  EXPECT_EQ(port->Status, TComPortBase::kStatusFailed);
}

TEST_F(PortFixture, SendByteWritesAndTraces) {
  auto port = Make();
  view.lists[TransferList::In] = {"old"};
  port->SendByte(82);
  EXPECT_EQ(line.Written(), std::vector<uint8_t>{82});
  EXPECT_EQ(port->Buffer[0], 82);
  EXPECT_EQ(port->Status, 0);
  // The old incoming line is cleared once the new byte goes out.
  EXPECT_EQ(view.lists[TransferList::Out], std::vector<std::string>{"Out: (82)"});
  EXPECT_TRUE(view.lists[TransferList::In].empty());
}

TEST_F(PortFixture, SendByteGivesUpOnAQueueThatNeverDrains) {
  auto port = Make();
  // The first byte finds the queue empty and is written. The second waits exactly the 2000 ms
  // drain limit on the fake clock, then fails without being written.
  line.OutputStuckMs = 60000;
  port->SendByte(1);
  const int64_t t0 = clock.MonotonicMs();
  port->SendByte(2);
  EXPECT_EQ(port->Status, 0x100);
  EXPECT_EQ(clock.MonotonicMs() - t0, TComPort::kDrainLimitMs);
  EXPECT_EQ(line.Written(), std::vector<uint8_t>{1});
}

TEST_F(PortFixture, ReceiveTimeoutKeepsLastByteAndMarksBufferClean) {
  auto port = Make();
  port->SendByte(33);
  const int64_t t0 = clock.MonotonicMs();
  const uint8_t b = port->ReceiveByte(10);
  const int64_t waited = clock.MonotonicMs() - t0;
  EXPECT_EQ(b, 33);
  EXPECT_EQ(port->Status, 0x10);
  // That is 500 ms of pre-wait plus 10 ticks of 55 ms, with at most 2 ms of slack from waits that
  // overshoot the limit.
  EXPECT_GE(waited, 500 + 550);
  EXPECT_LE(waited, 500 + 550 + 2);
  EXPECT_TRUE(view.Has(TransferList::EventLog, "Data No "));
  EXPECT_EQ(view.Text(TransferLabel::BufferState), "Чист");
  EXPECT_EQ(view.lists[TransferList::In], std::vector<std::string>{"Out: (33)"});
}

TEST_F(PortFixture, PreWaitTraceDependsOnWhenTheByteCame) {
  struct Case {
    int64_t delay;
    bool longWait;
    std::vector<std::string> log;
  };
  // Delays of 12 and 5 ms fall in rounds 4 and 2, logged as 20 and 10. A delay of 3000 ms gives
  // (3000 + 4) / 5 + 1 = 601, logged as 3005. A byte that is there at once logs no Data In line.
  const Case cases[] = {
      {0, false, {}},
      {12, false, {"Data In 20"}},
      {5, false, {"Data In 10"}},
      {0, true, {"Begin data"}},
      {3000, true, {"Begin data", "Data In 3005"}},
  };
  for (const Case& c : cases) {
    auto port = Make();
    view.lists.clear();
    port->LongWait = c.longWait;
    line.Feed({0x42}, c.delay);
    EXPECT_EQ(port->ReceiveByte(10), 0x42);
    EXPECT_EQ(port->Status, 0);
    EXPECT_EQ(view.lists[TransferList::EventLog], c.log) << c.delay;
  }
}

TEST_F(PortFixture, LongWaitWaitsFourSecondsForTheFirstByte) {
  auto port = Make();
  port->LongWait = true;
  // 3900 ms fits within the 4 s pre-wait with zero ticks. Without LongWait, 600 ms is past the 500
  // ms pre-wait, and zero ticks leave no further wait.
  line.Feed({7}, 3900);
  EXPECT_EQ(port->ReceiveByte(0), 7);
  EXPECT_EQ(port->Status, 0);
  port->LongWait = false;
  line.Feed({8}, 600);
  port->ReceiveByte(0);
  EXPECT_EQ(port->Status, 0x10);
}

TEST_F(PortFixture, ByteAfterPreWaitStillArrivesWithinTicks) {
  auto port = Make();
  // 1045 ms is past the pre-wait but 5 ms inside the 550 ms tick window.
  line.Feed({9}, 500 + 10 * 55 - 5);
  EXPECT_EQ(port->ReceiveByte(10), 9);
  EXPECT_EQ(port->Status, 0);
}

TEST_F(PortFixture, LineErrorsSurviveInStatus) {
  auto port = Make();
  line.Feed({1});
  line.InjectErrors = kLineParity;
  port->ReceiveByte(10);
  // kLineParity (0x04) stays in Status after a successful receive.
  EXPECT_EQ(port->Status, kLineParity);
}

TEST_F(PortFixture, IncomingListIsClearedPastTwentyLines) {
  auto port = Make();
  std::vector<uint8_t> bytes(21, 0x55);
  line.Feed(bytes);
  // Twenty lines stay. The twenty-first makes 21, above the limit of 20, so the list is cleared
  // right after that line is added.
  for (int i = 0; i < 20; ++i) port->ReceiveByte(10);
  EXPECT_EQ(view.lists[TransferList::In].size(), 20u);
  port->ReceiveByte(10);
  EXPECT_TRUE(view.lists[TransferList::In].empty());
}

TEST(ComPortOpen, PortThatCannotOpenFailsHarmlessly) {
  FakeClock clock;
  FakeSerialLine line(clock);
  line.FailOpen = true;
  // A null pump and a null trace are allowed. The line refuses to open, so the port has no
  // transport.
  TComPort port(line.Open(), clock, nullptr, nullptr);
  EXPECT_EQ(port.Status, 0x100);
  EXPECT_FALSE(port.IsOpen());
  port.SendByte(1);
  EXPECT_EQ(port.Status, 0x100);
  port.ReceiveByte(1);
  // Receiving without a transport sleeps out the waits on the fake clock and ends in a timeout,
  // 0x10.
  EXPECT_EQ(port.Status, 0x10);
  EXPECT_EQ(port.GetStatus() & 1, 0);
  port.SetLines(0x100);
  EXPECT_EQ(port.Status, 0x100);
}

TEST(ComPortOpen, MissingDeviceGivesFailedPortWithReason) {
  std::string error;
  auto port =
      TComPort::OpenName("/nonexistent/ttyX", SystemClock::Instance(), nullptr, nullptr, &error);
  ASSERT_TRUE(port);
  EXPECT_EQ(port->Status, 0x100);
  // The reason names the device that failed to open.
  EXPECT_NE(error.find("/nonexistent/ttyX"), std::string::npos);
}

TEST(NetComPort, ConfiguresOddParityTwoStopsAndReportsCarrier) {
  FakeClock clock;
  FakeSerialLine line(clock);
  // The test expects the monitor port to configure 9600 baud, odd parity and two stop bits on
  // construction. It also expects GetStatus to carry the carrier bit 0x8000.
  TNetComPort port(line.Open());
  EXPECT_EQ(port.Status, 0);
  EXPECT_EQ(line.Settings.baud, 9600);
  EXPECT_EQ(line.Settings.parity, 'O');
  EXPECT_EQ(line.Settings.stopBits, 2);
  line.Lines = ModemLines{true, true, true, false};
  EXPECT_EQ(port.GetStatus() & 0x8000, 0x8000);
  line.Lines.carrier = false;
  EXPECT_EQ(port.GetStatus() & 0x8000, 0);
}

TEST(NetComPort, OnlyIndexesOneToFourExist) {
  for (int index : {0, 5, 12}) {
    // Indexes outside one to four give a port with a failed Status.
    auto port = TNetComPort::OpenIndex(index, "/nonexistent");
    EXPECT_EQ(port->Status, 0x100) << index;
  }
}

}  // namespace
}  // namespace vorn
