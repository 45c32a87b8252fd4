/*
 * Tests DirectLink against a simulated gas device (SimLine) and a scripted FakeSerialLine, all on
 * a FakeClock, so pauses, timeouts and speeds are simulated milliseconds that the tests can read
 * back exactly. HostSide builds the host: ViewRecord keeps every label and list line with its
 * time, RecordingDialogs records each question and gives scripted answers, and the link reports
 * its read steps to a TransferReadTrace. SimWorld and LineFixture hand their line to the link
 * through DirectPortSettings::OpenTransport, so each time OpenLink needs a port it calls that
 * lambda. Most tests call ForgetSent after opening and then compare Sent(), the simulated protocol
 * counters and request log, and the texts shown. The last tests put LinkRoute, a MonitorStub and a
 * ModemStub around the link to check routing by link kind, redialling and hang-up.
 */
#include "main/link/DirectLink.h"

#include "main/link/LinkRoute.h"
#include "main/link/TransferReadTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "common/DateTime.h"
#include "main/link/DeviceCrc.h"
#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/RecordingDialogs.h"

namespace vorn {
namespace {

// A TransferView that keeps the latest text of each label plus a timed history of every text it
// showed, and every list line ever added with its time, so a test can measure the gap between two
// shown steps.
class ViewRecord : public TransferView {
 public:
  explicit ViewRecord(Clock& clock) : clock_(clock) {}
  void SetText(TransferLabel label, const std::string& text) override {
    labels[label] = text;
    // The time comes from the fake clock, which is how GivingUpPausesLongerEachTimeThenAsks
    // measures its pauses.
    history[label].push_back({clock_.MonotonicMs(), text});
  }
  std::string Text(TransferLabel label) const override {
    auto it = labels.find(label);
    return it == labels.end() ? std::string() : it->second;
  }
  void SetErrorLabelVisible(bool) override {}
  void AddLine(TransferList list, const std::string& line) override {
    lists[list].push_back(line);
    // everLogged is never cleared, so ClearList empties `lists` but not the record used by Logged.
    everLogged.push_back({clock_.MonotonicMs(), line});
  }
  void ClearList(TransferList list) override { lists[list].clear(); }
  void SetProgress(int) override {}

  // Lines ever added to any list that start with `prefix`, with their times.
  std::vector<std::pair<int64_t, std::string>> Logged(const std::string& prefix) const {
    std::vector<std::pair<int64_t, std::string>> out;
    for (const auto& e : everLogged) {
      // rfind(prefix, 0) only tries a match at position 0, so this is a starts-with test.
      if (e.second.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
  bool EverShown(TransferLabel label, const std::string& text) const {
    auto it = history.find(label);
    if (it == history.end()) return false;
    for (const auto& e : it->second) {
      if (e.second == text) return true;
    }
    return false;
  }

  std::map<TransferLabel, std::string> labels;
  std::map<TransferLabel, std::vector<std::pair<int64_t, std::string>>> history;
  std::map<TransferList, std::vector<std::string>> lists;
  std::vector<std::pair<int64_t, std::string>> everLogged;

 private:
  Clock& clock_;
};

// Builds the bytes SendPair puts on the wire for a frame: each byte's complement first, then the
// byte. For 0x52 that is 0xAD, 0x52.
std::vector<uint8_t> Paired(const std::vector<uint8_t>& frame) {
  std::vector<uint8_t> out;
  for (uint8_t b : frame) {
    out.push_back(static_cast<uint8_t>(b ^ 0xFF));
    out.push_back(b);
  }
  return out;
}

// Data a misplaced read could not match by chance.
bool Varied(const std::vector<uint8_t>& bytes) {
  // More than 8 distinct values: a block of one repeated value could come from the wrong address
  // and still match.
  return std::set<uint8_t>(bytes.begin(), bytes.end()).size() > 8;
}

// The device's serial 12345 shows up as the seven characters "0012345" in Port()->Serial and as
// "12345" in CurrentDeviceNumber.
sim::Scenario Gas() { return sim::Scenario::Fixed("gas", "12345", "15.03.2026 12:20:00"); }

// The host's side of a link, on a fake clock: what it showed and asked.
struct HostSide {
  FakeClock clock;
  ViewRecord view{clock};
  RecordingDialogs dialogs;
  CallbackEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  // Members start in declaration order, so host and fields exist before the link, and the link
  // exists before readTrace takes its Trace().
  DirectLink link{host, fields};
  TransferReadTrace readTrace{link.Trace()};

  // Every read in these tests reports its steps unless a test clears the observer.
  HostSide() { link.SetReadObserver(&readTrace); }

  void Connect(std::function<std::unique_ptr<ByteTransport>()> open) {
    DirectPortSettings s;
    // The error out-parameter is ignored; returning null from `open` is how a port that cannot
    // open is simulated.
    s.OpenTransport = [open = std::move(open)](std::string*) { return open(); };
    link.SetPortSettings(s);
  }
};

// ... linked to a simulated gas device.
struct SimWorld : HostSide {
  sim::SimLine line{clock, Gas()};
  bool failOpen = false;  // the port cannot be opened
  int opens = 0;
  size_t sentFrom = 0;

  SimWorld() {
    Connect([this]() -> std::unique_ptr<ByteTransport> {
      // With failOpen, OpenLink leaves a port installed whose Status is 0x100 (see
      // PortThatCannotOpenLeavesLinkDown).
      if (failOpen) return nullptr;
      // Counts successful opens only, so a test can see when the link reopened its port.
      ++opens;
      return line.Open();
    });
  }
  sim::ProtocolFaults& Faults() { return line.Faults(); }
  const sim::ProtocolCounters& Counters() const { return line.Protocol().Counters(); }
  const sim::RequestLog& Log() const { return line.Protocol().Log(); }
  // A silent handshake is still an attempt, so both counters add up to the number of SYS
  // exchanges.
  int Handshakes() const { return Counters().handshakes + Counters().silentHandshakes; }
  // What the host wrote since the last ForgetSent().
  std::vector<uint8_t> Sent() const {
    const auto& all = line.HostBytes();
    // The cast turns the size_t mark into the signed difference iterator arithmetic takes.
    return {all.begin() + static_cast<long>(sentFrom), all.end()};
  }
  // Marks the current end of the host's bytes; Sent() then returns only what was written after it.
  void ForgetSent() { sentFrom = line.HostBytes().size(); }
  // Link open and in session, nothing sent yet.
  void Session() {
    ASSERT_TRUE(link.OpenLink());
    // The handshake bytes are forgotten right after, so later frame comparisons see only the
    // request under test.
    ASSERT_EQ(link.EnterServiceMode(DeviceService::kBudgetClock), ServiceEntry::Entered);
    ForgetSent();
  }
  std::vector<uint8_t> Flash(int sector, int address, int count) {
    std::vector<uint8_t> out(static_cast<size_t>(count));
    // What the device holds now, which is what a correct read must return.
    line.Device().ReadFlash(sector, address, count, clock.MonotonicMs(), out.data());
    return out;
  }
  // The clock registers change with time, so tests pass the moment the request went out rather
  // than the moment of the check.
  std::vector<uint8_t> ClockRam(int count, int64_t monoMs) {
    std::vector<uint8_t> out(static_cast<size_t>(count));
    line.Device().ReadClock(0, count, monoMs, out.data());
    return out;
  }
};

struct LinkFixture : ::testing::Test, SimWorld {};

// ... on a scripted line: for the port itself, and for handshake bytes no
// simulated device sends.
struct LineFixture : ::testing::Test, HostSide {
  FakeSerialLine line{clock};
  LineFixture() {
    Connect([this] { return line.Open(); });
  }
};

// Known checksum values. The empty input gives 0, so a block of zeros sent with checksum 0 agrees,
// which ZeroBlockWithZeroChecksumPasses and ReplyThatStopsEarly rely on.
TEST(DeviceCrcVectors, KnownValues) {
  struct Case {
    std::vector<uint8_t> data;
    uint16_t crc;
  };
  const Case cases[] = {
      {{0x01}, 0x0081}, {{0x01, 0x00}, 0x814A}, {{'a', 'b', 'c'}, 0x03B7}, {{}, 0}};
  for (const Case& c : cases) EXPECT_EQ(DeviceCrcOf(c.data.data(), c.data.size()), c.crc);
}

// 0x52 ^ 0xFF = 0xAD, which goes out first.
TEST_F(LinkFixture, SendPairSendsComplementFirst) {
  link.OpenLink();
  ForgetSent();
  link.SendPair(0x52);
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{0xAD, 0x52}));
}

// The three stale bytes must be gone after OpenLink (Pending 0), and ResponseTimeout 30 must end
// up as the port's BaseTimeout.
TEST_F(LineFixture, OpeningResetsThePortAndAppliesTheTimeout) {
  DirectPortSettings s = link.PortSettings();
  s.ResponseTimeout = 30;
  link.SetPortSettings(s);
  line.Feed({1, 2, 3}, 50);  // stale bytes arriving after the open
  EXPECT_TRUE(link.OpenLink());
  EXPECT_TRUE(fields.Connected);
  EXPECT_TRUE(line.Dtr);
  EXPECT_TRUE(line.Rts);
  EXPECT_EQ(line.Pending(), 0u);
  EXPECT_EQ(link.Port()->BaseTimeout, 30u);
  EXPECT_EQ(line.Settings.baud, 9600);
  // A healthy port is kept as it is.
  EXPECT_TRUE(link.OpenLink());
  EXPECT_EQ(line.OpenCount(), 1);
  // Any nonzero Status makes the next OpenLink drop the port and open a new one, so OpenCount goes
  // from 1 to 2.
  link.Port()->Status = 0x10;
  EXPECT_TRUE(link.OpenLink());
  EXPECT_EQ(line.OpenCount(), 2);
}

// The failed port is still installed, so Port() is not null and carries the failure in Status.
TEST_F(LinkFixture, PortThatCannotOpenLeavesLinkDown) {
  failOpen = true;
  EXPECT_FALSE(link.OpenLink());
  EXPECT_FALSE(fields.Connected);
  ASSERT_NE(link.Port(), nullptr);
  EXPECT_EQ(link.Port()->Status, 0x100);
}

// OpenLink leaves an earlier Stop (AbortCode 3) in place; only BeginTransfer puts AbortCode back
// to 0.
TEST_F(LinkFixture, OpeningKeepsAStopPressedEarlier) {
  link.OpenLink();
  host.AbortCode = AbortCode::Stopped;
  link.OpenLink();
  EXPECT_EQ(host.AbortCode, AbortCode(3));
  link.BeginTransfer();
  EXPECT_EQ(host.AbortCode, AbortCode(0));
}

// The handshake sends 'S','Y','S' and the budget as plain bytes, not as pairs; entered with 250,
// SessionBudget reads 251 and the device logged budget 250.
TEST_F(LinkFixture, HandshakeReadsSerialAndSendsBudget) {
  ASSERT_TRUE(link.OpenLink());
  ForgetSent();
  EXPECT_EQ(link.EnterServiceMode(250), ServiceEntry::Entered);
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{'S', 'Y', 'S', 250}));
  EXPECT_EQ(link.Port()->Serial, "0012345");
  EXPECT_EQ(link.CurrentDeviceNumber, "12345");
  EXPECT_EQ(link.Port()->SessionBudget, 251);
  EXPECT_EQ(Log().budgets, std::vector<uint8_t>{250});
  EXPECT_TRUE(line.Protocol().InSession());
  // rfind(..., 0) == 0 checks that the label starts with this text and the serial, with more after
  // it.
  EXPECT_EQ(view.Text(TransferLabel::SerialLabel).rfind("Номер прибора по SYS 0012345 ", 0), 0u);
  EXPECT_TRUE(dialogs.calls.empty());
}

// Answers every "SYS" with the given seven serial characters. A simulated
// device cannot be made to send these: its serial is digits by construction.
void AnswerHandshakes(FakeSerialLine& line, const std::string& serial) {
  // Keeps the last three bytes the host wrote in `last`, which lives on between calls because the
  // lambda is mutable; when they spell SYS it queues a fixed reply with `serial` between two zero
  // bytes.
  line.SetResponder([&line, serial, last = std::string()](uint8_t b) mutable {
    // Keeps at most three characters: with old "SY" and new 'S', substr starts at 0 of "SYS"; with
    // old "SYS" and new 'X', it starts at 1 and gives "YSX".
    last = (last + static_cast<char>(b)).substr(last.size() >= 2 ? last.size() - 2 : 0);
    if (last != "SYS") return;
    std::vector<uint8_t> reply = {'S', 0x82, 0xAE, 0xE0, 0xAD, '-', '2', ' ', 0x00};
    reply.insert(reply.end(), serial.begin(), serial.end());
    reply.push_back(0x00);
    line.Feed(reply, 5);
  });
}

// Serial keeps only the digits; CurrentDeviceNumber drops leading zeros but keeps one zero for
// "0000000"; with no digit at all Serial is empty and the number is left as it was.
TEST_F(LineFixture, SerialKeepsOnlyDigits) {
  struct Case {
    std::string chars, serial, numberBefore, number;
  };
  const Case cases[] = {
      {"0012345", "0012345", "", "12345"}, {"00A12B3", "00123", "", "123"},
      {"0000000", "0000000", "", "0"},     {"N\x8F-9876", "9876", "", "9876"},
      {"ABCDEFG", "", "777", "777"},  // no digits: the number stays
  };
  for (const Case& c : cases) {
    AnswerHandshakes(line, c.chars);
    link.CurrentDeviceNumber = c.numberBefore;
    // Freeing the port makes EnterServiceMode open a new one and do a full handshake each case
    // instead of the shortcut.
    link.FreePort();
    ASSERT_EQ(link.EnterServiceMode(1), ServiceEntry::Entered) << c.chars;
    EXPECT_EQ(link.Port()->Serial, c.serial) << c.chars;
    EXPECT_EQ(link.CurrentDeviceNumber, c.number) << c.chars;
  }
}

// EnterServiceMode sends nothing only when SessionBudget is not 0 and SpeedHistory[1] is at least
// 100 (kMinSpeed): budget 5 with 120 or 100 skips the exchange, 99 or budget 0 does not.
TEST_F(LinkFixture, ShortcutNeedsBudgetAndAFastSecondSpeed) {
  struct Case {
    int budget;
    int secondSpeed;
    bool exchange;
  };
  const Case cases[] = {{5, 120, false}, {5, 99, true}, {0, 120, true}, {5, 100, false}};
  for (const Case& c : cases) {
    link.OpenLink();
    link.Port()->SessionBudget = c.budget;
    // SpeedHistory[0] is set high in every case, so only the second entry decides.
    link.Port()->SpeedHistory[0] = 500;
    link.Port()->SpeedHistory[1] = c.secondSpeed;
    ForgetSent();
    EXPECT_EQ(link.EnterServiceMode(250), ServiceEntry::Entered);
    EXPECT_EQ(!Sent().empty(), c.exchange) << c.budget << " " << c.secondSpeed;
  }
}

// One silent answer: the second handshake succeeds, RepeatConnectDevice stays 0 and the first
// retry pause is 0 s; three "send SYS2" lines are logged.
TEST_F(LinkFixture, RetryAttemptAfterSilentFirstAnswer) {
  Faults().silentHandshakes = 1;
  link.OpenLink();
  EXPECT_EQ(link.EnterServiceMode(250), ServiceEntry::Entered);
  EXPECT_EQ(Handshakes(), 2);
  EXPECT_EQ(link.CurrentDeviceNumber, "12345");
  EXPECT_EQ(link.RepeatConnectDevice, 0);
  EXPECT_EQ(view.Logged("Плохая связь с прибором. Нет ответа на SYS").size(), 1u);
  EXPECT_EQ(view.Logged("SYS2 пауза ").at(0).second, "SYS2 пауза 0 сек");
  EXPECT_EQ(view.Logged("send SYS2").size(), 3u);
  EXPECT_TRUE(view.EverShown(TransferLabel::BufferState, "Очистка буфера"));
  EXPECT_TRUE(view.EverShown(TransferLabel::SpeedText, "Плохая связь с прибором"));
  // The retry reopened the port after its flush ended in a timeout.
  EXPECT_EQ(opens, 2);
}

// A silent device: each failed EnterServiceMode adds one to RepeatConnectDevice and its pause
// grows by 2000 ms, giving 0, 2000, 4000, 6000, 8000. The fifth failure asks once with a 15 s
// countdown; with no scripted answer AbortCode becomes 2 and the count goes back to 0.
TEST_F(LinkFixture, GivingUpPausesLongerEachTimeThenAsks) {
  Faults().silentHandshakes = 1000;
  link.OpenLink();
  std::vector<int64_t> pauses;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const size_t before = view.Logged("SYS2 пауза ").size();
    link.EnterServiceMode(250);
    const auto pauseLine = view.Logged("SYS2 пауза ").at(before);
    // The retry label is written right after the pause.
    const auto& labels = view.history[TransferLabel::RetryLabel];
    int64_t after = -1;
    for (const auto& e : labels) {
      // The pause ends at the first retry-label write at or after the time of the pause line.
      if (e.first >= pauseLine.first) {
        after = e.first;
        break;
      }
    }
    pauses.push_back(after - pauseLine.first);
    if (attempt < 4) {
      EXPECT_EQ(link.RepeatConnectDevice, attempt + 1);
      EXPECT_TRUE(dialogs.calls.empty());
      EXPECT_EQ(host.AbortCode, AbortCode(0));
    }
  }
  EXPECT_EQ(pauses, (std::vector<int64_t>{0, 2000, 4000, 6000, 8000}));
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "Ошибка 3:Прибор не отвечает. Повторить попытку?");
  EXPECT_EQ(dialogs.calls[0].caption, "Ошибка");
  EXPECT_EQ(dialogs.calls[0].countdown, 15);
  EXPECT_EQ(link.RepeatConnectDevice, 0);
  EXPECT_EQ(host.AbortCode, AbortCode(2));
}

// Starting at 4, the next failure asks at once; answer 1 leaves AbortCode 0 and resets the count,
// and Serial stays empty since no handshake succeeded.
TEST_F(LinkFixture, YesToTheQuestionGoesOn) {
  Faults().silentHandshakes = 1000;
  dialogs.answers = {1};
  link.OpenLink();
  link.RepeatConnectDevice = 4;
  link.EnterServiceMode(250);
  EXPECT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(host.AbortCode, AbortCode(0));
  EXPECT_EQ(link.RepeatConnectDevice, 0);
  EXPECT_TRUE(link.Port()->Serial.empty());
}

// With 3 failures before, the pause is 6000 ms; a Stop set after 3000 ms of it stays as AbortCode
// 3 and only two handshakes happen.
TEST_F(LinkFixture, StopDuringRetryPauseSurvives) {
  Faults().silentHandshakes = 1000;
  link.OpenLink();
  link.RepeatConnectDevice = 3;
  const int64_t t0 = clock.MonotonicMs();
  // The callback runs as the fake clock advances, so it fires inside the link's own pause.
  clock.SetOnAdvance([&](int64_t now) {
    if (now - t0 > 3000 && host.AbortCode == AbortCode::None) host.AbortCode = AbortCode::Stopped;
  });
  link.EnterServiceMode(250);
  clock.SetOnAdvance({});
  EXPECT_EQ(host.AbortCode, AbortCode(3));
  EXPECT_EQ(Handshakes(), 2);
}

TEST_F(LinkFixture, ClockReadFramesAndData) {
  Session();
  // The RAM past the clock registers gets bytes of its own, so a shifted
  // read shows.
  std::vector<uint8_t> ram(226);
  // i*3+1 gives each RAM byte past the 14 clock registers its own value, so a read shifted by one
  // byte fails.
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 3 + 1);
  ASSERT_TRUE(line.Device().WriteClock(14, ram.data(), 226, clock.MonotonicMs()));

  const int64_t asked = clock.MonotonicMs();
  std::vector<uint8_t> dest(240);
  EXPECT_TRUE(link.ReadRTC(dest.data(), 0, 240));
  // Pairs for 0x01, 0x52, address 0x00 and count 0xF0 (240); the log line shows count - 1, 239.
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{0xFE, 0x01, 0xAD, 0x52, 0xFF, 0x00, 0x0F, 0xF0}));
  EXPECT_EQ(dest, ClockRam(240, asked));
  EXPECT_EQ(view.Logged("RTS OK байт=").back().second, "RTS OK байт=239");

  ForgetSent();
  const int64_t askedAll = clock.MonotonicMs();
  std::vector<uint8_t> all(256);
  // Count 0 goes out as a count byte of 0 and returns all 256 bytes.
  EXPECT_TRUE(link.ReadRTC(all.data(), 0, 0));
  EXPECT_EQ(Sent(), Paired({0x01, 0x52, 0x00, 0x00}));
  EXPECT_EQ(all, ClockRam(256, askedAll));
}

TEST_F(LinkFixture, FlashReadFramesSectorAndAddress) {
  Session();
  std::vector<uint8_t> dest(234);
  // Sector 9 goes out as 0x01 and the data equals the device's sector 1; the address 0x1234 goes
  // low byte first, and 234 is 0xEA.
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 9, 0x1234, 234));
  EXPECT_EQ(Sent(), Paired({0x01, 0x46, 0x34, 0x12, 0x01, 234}));
  const auto expected = Flash(1, 0x1234, 234);
  ASSERT_TRUE(Varied(expected));
  EXPECT_EQ(dest, expected);
  EXPECT_EQ(view.labels[TransferLabel::StepLabel], "ReadFLASH1");
  // For flash reads the log and state label show -1 as the byte count.
  EXPECT_EQ(view.Logged("Flash OK байт=").back().second, "Flash OK байт=-1");
  EXPECT_EQ(view.labels[TransferLabel::StateLabel], "Получены данные Flash байт=-1");
}

// Showing the steps is the observer's alone: without one the same bytes
// are read and the window's read labels stay untouched.
TEST_F(LinkFixture, ReadWithoutObserverReadsTheSameAndShowsNothing) {
  // No observer: the same read must still work and write no read label.
  link.SetReadObserver(nullptr);
  Session();
  std::vector<uint8_t> dest(234);
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 9, 0x1234, 234));
  EXPECT_EQ(dest, Flash(1, 0x1234, 234));
  uint8_t regs[10];
  EXPECT_TRUE(link.ReadRTC(regs, 0, 10));
  for (TransferLabel label :
       {TransferLabel::StepLabel, TransferLabel::RequestLabel, TransferLabel::StateLabel}) {
    EXPECT_EQ(view.labels.count(label), 0u) << static_cast<int>(label);
  }
  EXPECT_TRUE(view.Logged("Flash OK").empty());
  EXPECT_TRUE(view.Logged("RTS").empty());
}

// A read without a session enters service mode itself with budget 249, shown in the restart label;
// afterwards SessionBudget reads 248.
TEST_F(LinkFixture, FlashReadOpensSessionWithItsBudget) {
  link.OpenLink();
  std::vector<uint8_t> dest(256);
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 0, 0, 256));
  EXPECT_EQ(Log().budgets, std::vector<uint8_t>{249});
  EXPECT_EQ(link.Port()->SessionBudget, 248);
  EXPECT_EQ(view.labels[TransferLabel::RestartLabel], "249");
}

// 4196 bytes go out as 16 frames of 256 (count byte 0, as in the clock read) and one of 100 at
// address 0x1000, each address low byte then high byte.
TEST_F(LinkFixture, LongReadGoesOutInChunksOfAtMost256) {
  Session();
  std::vector<uint8_t> image(4096 + 100);
  EXPECT_TRUE(link.ReadFLASH(image.data(), 1, 0, 4096 + 100));
  const auto& frames = Log().frames;
  ASSERT_EQ(frames.size(), 17u);
  for (size_t k = 0; k < 16; ++k) {
    const int addr = static_cast<int>(k) * 256;
    EXPECT_EQ(frames[k], (std::vector<uint8_t>{1, 0x46, static_cast<uint8_t>(addr & 0xFF),
                                               static_cast<uint8_t>(addr >> 8), 1, 0}));
  }
  EXPECT_EQ(frames[16], (std::vector<uint8_t>{1, 0x46, 0x00, 0x10, 1, 100}));
  const auto expected = Flash(1, 0, 4096 + 100);
  ASSERT_TRUE(Varied(expected));
  EXPECT_EQ(image, expected);
}

// Two bad checksums give three identical frames and no new handshake: a checksum error repeats the
// request within the session.
TEST_F(LinkFixture, WrongChecksumRepeatsTheSameRequest) {
  Session();
  Faults().corruptCrcFirst = 2;
  std::vector<uint8_t> dest(234);
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 2, 4660, 234));
  const auto& frames = Log().frames;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_EQ(frames[0], frames[2]);
  const auto expected = Flash(2, 4660, 234);
  ASSERT_TRUE(Varied(expected));
  EXPECT_EQ(dest, expected);
  EXPECT_TRUE(view.EverShown(TransferLabel::StateLabel,
                             "Flash ошибка проверки контрольной суммы ICRC <> CRC"));
  // The wrong answers did not end the session.
  EXPECT_EQ(Handshakes(), 1);
}

TEST_F(LinkFixture, ClockChecksumMismatchIsLoggedAndRepeated) {
  Session();
  Faults().corruptCrcFirst = 1;
  std::vector<uint8_t> dest(10);
  EXPECT_TRUE(link.ReadRTC(dest.data(), 0, 10));
  EXPECT_EQ(Counters().clockReads, 2);
  EXPECT_EQ(view.Logged("RTS ICRC <> CRC").size(), 1u);
  EXPECT_TRUE(view.EverShown(TransferLabel::StateLabel,
                             "RTS ошибка проверки контрольной суммы ICRC <> CRC"));
}

// The all-zero block with checksum 0 is taken on the first request.
TEST_F(LinkFixture, ZeroBlockWithZeroChecksumPasses) {
  Session();
  Faults().zeroFlash = true;
  std::vector<uint8_t> dest(234, 0xEE);
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 0, 0, 234));
  EXPECT_EQ(Counters().flashReads, 1);
  EXPECT_EQ(dest, std::vector<uint8_t>(234, 0));
}

// A reply with no bytes logs ICRC=0 CRC=0 TI=0, forces a second handshake and is asked again, and
// the data still comes out right.
TEST_F(LinkFixture, EmptyReplyFails) {
  Session();
  Faults().silentReplies = 1;
  std::vector<uint8_t> dest(234, 0xEE);
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 1, 0, 234));
  EXPECT_EQ(Counters().flashReads, 2);
  EXPECT_EQ(view.Logged("Fl ICRC=0 CRC=0 TI=0").size(), 1u);
  EXPECT_EQ(view.Logged("Нет данных ReadFlash").size(), 1u);
  // A timed-out request forces a new handshake.
  EXPECT_EQ(Handshakes(), 2);
  EXPECT_EQ(dest, Flash(1, 0, 234));
}

// The reply stops after 12 zero bytes, so both checksums are 0 and agree; the block still fails
// (TI=12) because bytes are missing, and the request goes out again.
TEST_F(LinkFixture, ReplyThatStopsEarlyFailsEvenWhenItsChecksumAgrees) {
  Session();
  Faults().zeroFlash = true;  // the partial checksum of zeros is 0, like the missing one
  Faults().cutReplies = 1;
  Faults().cutAfter = 12;
  std::vector<uint8_t> dest(234, 0xEE);
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 0, 0, 234));
  EXPECT_EQ(Counters().flashReads, 2);
  EXPECT_EQ(view.Logged("Fl ICRC=0 CRC=0 TI=12").size(), 1u);
}

// kFailuresBeforeQuestion is 20: the first question (flash error 11, clock error 10, 15 s
// countdown) is answered 1 and the read goes on for 20 more; the second is answered 2, ending the
// read false after 40 requests with AbortCode 3.
TEST(DirectLink, TwentyFailuresInARowAsk) {
  struct Case {
    bool flash;
    bool corrupt;  // else replies cut short
    std::string question;
  };
  const Case cases[] = {
      {true, true, "Ошибка 11: Нет связи с прибором. Повторить попытку?"},
      {true, false, "Ошибка 11: Нет связи с прибором. Повторить попытку?"},
      {false, true, "Ошибка 10: Нет связи с прибором. Повторить попытку?"},
  };
  for (const Case& c : cases) {
    SimWorld w;
    w.dialogs.answers = {1, 2};
    w.link.OpenLink();
    (c.corrupt ? w.Faults().corruptCrcFirst : w.Faults().cutReplies) = 1000000;
    std::vector<uint8_t> dest(256);
    const bool ok =
        c.flash ? w.link.ReadFLASH(dest.data(), 0, 0, 234) : w.link.ReadRTC(dest.data(), 0, 240);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.flash ? w.Counters().flashReads : w.Counters().clockReads, 40);
    ASSERT_EQ(w.dialogs.calls.size(), 2u);
    EXPECT_EQ(w.dialogs.calls[0].text, c.question);
    EXPECT_EQ(w.dialogs.calls[0].countdown, 15);
    EXPECT_EQ(w.host.AbortCode, AbortCode(3));
  }
}

// With no port the read asks right away with no countdown and sends no byte; answer 2 ends it
// false with AbortCode 3.
TEST_F(LinkFixture, BadLinkWhileNotConnectedAsksBeforeReading) {
  failOpen = true;
  dialogs.Script({2});
  link.OpenLink();
  std::vector<uint8_t> dest(240);
  EXPECT_FALSE(link.ReadRTC(dest.data(), 0, 240));
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "Ошибка 10: Нет связи с прибором. Повторить попытку?");
  EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Kind::Question);
  EXPECT_EQ(dialogs.calls[0].countdown, 0);
  EXPECT_EQ(host.AbortCode, AbortCode(3));
  EXPECT_TRUE(line.HostBytes().empty());
}

TEST_F(LinkFixture, SlowTransferCountsAsFailedButKeepsItsData) {
  Session();
  // An 11 ms gap per byte gives about 80 bytes per second, below kMinSpeed.
  line.ByteGapMs = 11;  // about 80 bytes per second
  std::vector<uint8_t> dest(234);
  // The slow block is counted as failed in the speed history and state label, yet its data is kept
  // and it is not asked again.
  EXPECT_TRUE(link.ReadFLASH(dest.data(), 1, 0, 234));
  EXPECT_EQ(Counters().flashReads, 1);
  EXPECT_EQ(dest, Flash(1, 0, 234));
  EXPECT_EQ(view.labels[TransferLabel::StateLabel],
            "Flash ошибка проверки контрольной суммы ICRC <> CRC");
  EXPECT_LT(link.Port()->SpeedHistory[0], DirectLink::kMinSpeed);
}

TEST_F(LinkFixture, MeasureSpeedRule) {
  link.OpenLink();
  struct Case {
    int64_t ms;
    int bytes;
    int speed;
  };
  // The cases are 234 bytes in 2340 ms giving 100, 2500 ms giving 94 (93.6 rounded), 0 ms giving
  // 1, and 256 bytes in 1000 ms giving 256.
  const Case cases[] = {{2340, 234, 100}, {2500, 234, 94}, {0, 234, 1}, {1000, 256, 256}};
  for (const Case& c : cases) {
    const int64_t start = clock.MonotonicMs();
    clock.Advance(c.ms);
    EXPECT_EQ(link.MeasureSpeed(start, c.bytes), c.speed) << c.ms;
  }
  // First measurement filled all eight; then each new one shifts in.
  const int32_t expected[8] = {256, 1, 94, 100, 100, 100, 100, 100};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(link.Port()->SpeedHistory[i], expected[i]) << i;
  // The text is the average of the history: (256 + 1 + 94 + 5 * 100) / 8 = 851 / 8, shown as 106.
  EXPECT_EQ(view.labels[TransferLabel::SpeedText], "106 байт/сек");
  // A read of 4096 bytes with 256 in after one second: the rule still sees
  // the whole count, the text shows the bytes that arrived.
  const int64_t start = clock.MonotonicMs();
  clock.Advance(1000);
  // With receivedBytes the return still uses the whole 4096 bytes, but the text shows the 256 that
  // arrived in the second.
  EXPECT_EQ(link.MeasureSpeed(start, 4096, 256), 4096);
  EXPECT_EQ(view.labels[TransferLabel::SpeedText], "256 байт/сек");
}

// The speed shown during a read is one the line can carry: a 9600 baud
// line moves at most 960 bytes a second.
TEST_F(LinkFixture, ShownSpeedIsTheLinesOwn) {
  Session();
  std::vector<uint8_t> image(4096);
  ASSERT_TRUE(link.ReadFLASH(image.data(), 0, 0, 4096));
  const auto it = view.history.find(TransferLabel::SpeedText);
  ASSERT_NE(it, view.history.end());
  for (const auto& [ms, text] : it->second) {
    // atoi takes the leading number of the speed text.
    const int shown = std::atoi(text.c_str());
    EXPECT_GT(shown, 0) << text;
    EXPECT_LE(shown, 960) << text;
  }
}

TEST_F(LinkFixture, StopMidReadEndsBeforeTheNextRequest) {
  Session();
  std::vector<uint8_t> image(4096);
  // The pump callback runs whenever the link processes messages; it sets Stop once the device has
  // seen three flash requests.
  pump.Set([&] {
    if (Counters().flashReads == 3) host.AbortCode = AbortCode::Stopped;
  });
  EXPECT_FALSE(link.ReadFLASH(image.data(), 0, 0, 4096));
  // The read returns false before a fourth request goes out.
  EXPECT_EQ(Counters().flashReads, 3);
}

TEST_F(LinkFixture, ClockWriteBytes) {
  clock.SetNow(EncodeDateTime(CivilDateTime{2009, 3, 7, 14, 5, 9, 0}));
  uint8_t block[10];
  DirectLink::ClockBlock(clock.Now(), block);
  // BCD: seconds 09 at index 0, minutes 05 at 2, hours 14 at 4, then day 07, month 03 and year 09
  // at indexes 7 to 9.
  EXPECT_EQ(std::vector<uint8_t>(block, block + 10),
            (std::vector<uint8_t>{0x09, 0x00, 0x05, 0x00, 0x14, 0x00, 0x00, 0x07, 0x03, 0x09}));
  DirectLink::ClockBlock(EncodeDateTime(CivilDateTime{1999, 12, 31, 23, 59, 58, 0}), block);
  // The year is kept as two BCD digits, so 1999 gives 0x99 and December gives 0x12.
  EXPECT_EQ(block[9], 0x99);
  EXPECT_EQ(block[8], 0x12);
}

TEST_F(LinkFixture, WriteDeviceClockReportsOnlyAnAcknowledgedWrite) {
  const std::string ok =
      "Процедура записи даты в прибор завершена. Опросите прибор повторно и убедитесь в "
      "правильности установленного времени.";
  struct Case {
    int reply;  // -1: the device's own 'K'
    bool silent;
    bool success;
    uint16_t status;
  };
  // The device's 'K' succeeds with Status 0; the reply 'X' fails with Status 259; a silent device
  // fails with Status 0x10.
  const Case cases[] = {{-1, false, true, 0}, {'X', false, false, 259}, {-1, true, false, 0x10}};
  // Frame: 0x02, 'R', address 0, count 10, then the ten bytes ClockBlock makes for the set time.
  const std::vector<uint8_t> frame = {0x02, 'R',  0,    10,   0x09, 0x00, 0x05,
                                      0x00, 0x14, 0x00, 0x00, 0x07, 0x03, 0x09};
  for (const Case& c : cases) {
    clock.SetNow(EncodeDateTime(CivilDateTime{2009, 3, 7, 14, 5, 9, 0}));
    Faults().writeReply = c.reply;
    Faults().silentWrites = c.silent;
    dialogs.Clear();
    // A fresh port each case, so each write does its own handshake, logged once per case, three in
    // all.
    link.FreePort();
    EXPECT_EQ(link.WriteDeviceClock(), c.success);
    // The write enters its session with budget 50.
    EXPECT_EQ(Log().budgets.back(), 50);
    ASSERT_FALSE(Log().frames.empty());
    EXPECT_EQ(Log().frames.back(), frame);
    // The device took the time the host sent.
    EXPECT_EQ(line.Device().Now(clock.MonotonicMs()).date, (sim::SimDate{2009, 3, 7}));
    EXPECT_EQ(link.Port()->Status, c.status);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    // Exactly one dialog either way: the completion text after 'K', the error text otherwise.
    EXPECT_EQ(dialogs.calls[0].text, c.success ? ok : "Ошибка записи времени в прибор");
  }
  EXPECT_EQ(view.Logged("SYS режим установлен").size(), 3u);
}

TEST(DirectLink, CurrentValues) {
  struct Case {
    int64_t delay;
    int mark;      // -1: the device's own
    int cutAfter;  // 0: the whole record
    int limit;
    bool ok;
    int requests;
  };
  const Case cases[] = {
      {100, -1, 0, 60000, true, 1},
      {7000, -1, 0, 60000, true, 2},  // asked again after about 5 s
      {0, 0x00, 0, 60000, false, 1},  // not a valid record
      {0, -1, 30, 60000, false, 1},   // bytes missing
      {30000, -1, 0, 20000, false, 5},
  };
  for (const Case& c : cases) {
    SimWorld w;
    w.line.ReplyDelayMs = c.delay;
    w.Faults().valuesMark = c.mark;
    if (c.cutAfter > 0) {
      w.Faults().cutReplies = 1;
      w.Faults().cutAfter = c.cutAfter;
    }
    w.link.OpenLink();
    const int64_t asked = w.clock.MonotonicMs();
    CurrentValuesRecord record;
    int shown = -1;
    CurrentValuesWait wait;
    // Waited receives the seconds waited so far; a 7000 ms delay is last reported as 7.
    wait.Waited = [&](int s) { shown = s; };
    EXPECT_EQ(w.link.RequestCurrentValues(c.limit, record, wait), c.ok) << c.delay;
    EXPECT_EQ(w.Counters().currentValues, c.requests) << c.delay;
    if (c.ok) {
      // The device answers its first channel first.
      sim::SimDevice& device = w.line.Device();
      const int channel = device.GetScenario().ActiveChannels().at(0);
      const auto sent = device.Generator().CurrentValues(channel, device.Now(asked));
      EXPECT_EQ(record.Bytes, sent);
      // ChannelIndex is zero-based: channel 1 gives 0.
      EXPECT_EQ(record.ChannelIndex(), channel - 1);
      EXPECT_EQ(shown, static_cast<int>(c.delay / 1000));
    }
  }
}

TEST_F(LinkFixture, CurrentValuesStopFlag) {
  Faults().silentReplies = 1000;
  link.OpenLink();
  CurrentValuesRecord record;
  const int64_t t0 = clock.MonotonicMs();
  CurrentValuesWait wait;
  // Stop turns true after 1000 ms; the wait must end within 100 ms of that even though the limit
  // is 60 s.
  wait.Stop = [&] { return clock.MonotonicMs() - t0 >= 1000; };
  EXPECT_FALSE(link.RequestCurrentValues(60000, record, wait));
  EXPECT_LT(clock.MonotonicMs() - t0, 1100);
}

// A monitor service that records what reached it.
class MonitorStub : public DeviceService {
 public:
  bool OpenLink() override {
    ++opens;
    return true;
  }
  void CloseLink() override { ++closes; }
  ServiceEntry EnterServiceMode(uint8_t) override {
    ++handshakes;
    return ServiceEntry::NoResult;
  }
  bool ReadRTC(uint8_t*, int, int count) override {
    lastCount = count;
    return true;
  }
  bool ReadFLASH(uint8_t*, int sector, int, int) override {
    lastSector = sector;
    return true;
  }
  int opens = 0, closes = 0, handshakes = 0, lastCount = -1, lastSector = -1;
};

TEST_F(LinkFixture, MonitorKindsGoToTheMonitorService) {
  // With no monitor service, an RS485 link fails and error 23 is shown.
  LinkRoute route(host, fields, link, nullptr);
  fields.LinkKind = LinkKind::RS485;
  EXPECT_FALSE(route.OpenLink());
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "Ошибка 23. Ошибка создания связи по RS485");

  MonitorStub monitor;
  route.SetMonitorService(&monitor);
  uint8_t buf[16];
  EXPECT_TRUE(route.OpenLink());
  EXPECT_EQ(route.EnterServiceMode(249), ServiceEntry::NoResult);
  EXPECT_TRUE(route.ReadRTC(buf, 0, 10));
  EXPECT_TRUE(route.ReadFLASH(buf, 3, 0, 16));
  route.CloseLink();
  EXPECT_EQ(monitor.opens, 1);
  EXPECT_EQ(monitor.handshakes, 1);
  EXPECT_EQ(monitor.lastCount, 10);
  EXPECT_EQ(monitor.lastSector, 3);
  EXPECT_EQ(monitor.closes, 1);
  // Every call went to the monitor; the cable port was never opened.
  EXPECT_EQ(opens, 0);
  // With AbortCode LinkFailed the route returns false without calling the monitor's read.
  host.AbortCode = AbortCode::LinkFailed;
  monitor.lastSector = -1;
  EXPECT_FALSE(route.ReadFLASH(buf, 4, 0, 16));
  EXPECT_EQ(monitor.lastSector, -1);
}

// The carrier is the one of the kind at the last opening; closing takes
// down the link of the kind set at that moment.
TEST_F(LinkFixture, RouteKeepsTheCarrierOfItsOpeningAndClosesByKind) {
  MonitorStub monitor;
  LinkRoute route(host, fields, link, &monitor);
  ASSERT_TRUE(route.OpenLink());
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(route.EnterServiceMode(DeviceService::kBudgetClock), ServiceEntry::Entered);
  // The kind changes while the cable link is open: reads stay on the cable.
  fields.LinkKind = LinkKind::RS485;
  uint8_t regs[10];
  EXPECT_TRUE(route.ReadRTC(regs, 0, 10));
  EXPECT_EQ(monitor.lastCount, -1);
  route.CloseLink();  // the RS485 link goes down; the cable port stays
  EXPECT_EQ(monitor.closes, 1);
  EXPECT_NE(link.Port(), nullptr);
  fields.LinkKind = LinkKind::RS232;
  route.CloseLink();
  EXPECT_EQ(link.Port(), nullptr);
  EXPECT_EQ(monitor.opens, 0);
}

// Counts dial and hang-up calls without touching the port.
class ModemStub : public ModemControl {
 public:
  void DialModem(DirectLink&) override { ++dials; }
  void HangUpModem(DirectLink&) override { ++hangups; }
  int dials = 0, hangups = 0;
};

TEST_F(LineFixture, ModemPortWithoutCarrierIsRedialled) {
  ModemStub modem;
  link.SetModemControl(&modem);
  DirectPortSettings s = link.PortSettings();
  s.Type = LinkKind::RS232M;
  link.SetPortSettings(s);
  line.Lines.carrier = true;
  // Without a port no carrier can be seen, so the modem code dials and a port is opened.
  link.OpenLink();  // no port yet, so no carrier seen: the modem code dials
  EXPECT_EQ(modem.dials, 1);
  EXPECT_EQ(line.OpenCount(), 1);
  link.OpenLink();  // carrier up: the port stays
  EXPECT_EQ(line.OpenCount(), 1);
  EXPECT_EQ(modem.dials, 1);
  // Losing the carrier makes the next OpenLink open a new port and dial again.
  line.Lines.carrier = false;
  link.OpenLink();
  EXPECT_EQ(line.OpenCount(), 2);
  EXPECT_EQ(modem.dials, 2);
  // Closing an RS232M link hangs up once and frees the port.
  link.CloseLink();
  EXPECT_EQ(modem.hangups, 1);
  EXPECT_EQ(link.Port(), nullptr);
}

}  // namespace
}  // namespace vorn
