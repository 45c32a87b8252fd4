/*
 * Tests SimModem through Rig, which puts the modem in front of a DeviceProtocol on a fake clock
 * and records every byte that crosses to the device. Type feeds host text at the current time, and
 * Wait advances the clock and calls Advance. Both return only the output produced by that call, so
 * each expectation sees one step. The tests cover command echo and answers, line overflow, dial
 * outcomes and their timing, the ordering of due output against host bytes, the "+++" escape
 * rules, the per-dial log and hang-ups from outside.
 */
#include "sim/SimModem.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/DeviceProtocol.h"
#include "testing/FakeClock.h"

namespace vorn::sim {
namespace {

Scenario Gas() { return Scenario::Fixed("gas", "4521", "15.03.2026 12:20:05"); }

std::string Text(const std::vector<SimModem::Timed>& out) {
  std::string s;
  for (const SimModem::Timed& t : out) s.append(t.bytes.begin(), t.bytes.end());
  return s;
}

// A modem in front of a simulated gas device, on a fake clock. Every byte
// that passes the modem towards the device is recorded.
struct Rig {
  // Members are initialised in declaration order: the clock comes before device, and protocol
  // before modem. The device therefore reads a constructed clock. The lambda reaches toDevice and
  // protocol only when the modem feeds it a byte, after construction is complete.
  explicit Rig(ModemOptions options = {})
      : device(Gas(), clock.MonotonicMs()),
        protocol(device),
        modem(
            [this](uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
              toDevice.push_back(static_cast<char>(byte));
              protocol.Feed(byte, monoMs, reply);
            },
            options) {
    protocol.KeepLog(true);
  }

  // The host sends `text` now; what the modem sends back at once.
  std::string Type(std::string_view text) {
    out.clear();
    // Each character is fed at the same clock time, so output from one Type call shares one
    // timestamp unless earlier output falls due first.
    for (char c : text) modem.Feed(static_cast<uint8_t>(c), clock.MonotonicMs(), out);
    return Text(out);
  }
  // Time passes without a host byte; what falls due meanwhile.
  std::string Wait(int64_t ms) {
    clock.Advance(ms);
    out.clear();
    modem.Advance(clock.MonotonicMs(), out);
    return Text(out);
  }
  bool Carrier() { return modem.Carrier(clock.MonotonicMs()); }
  // Dials and waits for the result.
  std::string Call(std::string_view command = "ATD123\r") {
    Type(command);
    // Waiting exactly connectDelayMs lands on dialDueMs_, which Advance accepts because its test
    // is >=.
    return Wait(modem.Options().connectDelayMs);
  }

  FakeClock clock;
  SimDevice device;
  DeviceProtocol protocol;
  SimModem modem;
  std::vector<SimModem::Timed> out;
  std::string toDevice;
};

TEST(SimModem, EchoesCommandsAndGivesVerboseAnswers) {
  struct Case {
    const char* typed;
    const char* answer;  // everything the modem sends back, echo included
  };
  // Each case ends with all modem output joined, echo first. A result that arrives after a CR
  // therefore follows the echoed CR.
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at\r", "at\r\r\nOK\r\n"},
      {"aTz\r", "aTz\r\r\nOK\r\n"},
      {"ATP\r", "ATP\r\r\nOK\r\n"},
      {"att\r", "att\r\r\nOK\r\n"},
      {"ATH\r", "ATH\r\r\nOK\r\n"},
      {"ATH0\r", "ATH0\r\r\nOK\r\n"},
      {"AT&K0\r", "AT&K0\r\r\nOK\r\n"},
      {"at&w\r", "at&w\r\r\nOK\r\n"},
      {"ATS0=2\r", "ATS0=2\r\r\nOK\r\n"},
      {"ATS0?\r", "ATS0?\r\r\n000\r\n\r\nOK\r\n"},
      {"AT S0 = 12\rATS0?\r", "AT S0 = 12\r\r\nOK\r\nATS0?\r\r\n012\r\n\r\nOK\r\n"},
      {"ATS0=3\rAT&W\rATS0?\r", "ATS0=3\r\r\nOK\r\nAT&W\r\r\nOK\r\nATS0?\r\r\n003\r\n\r\nOK\r\n"},
      // ATZ takes the stored S0 back.
      {"ATS0=3\rAT&W\rATS0=9\rATZ\rATS0?\r",
       "ATS0=3\r\r\nOK\r\nAT&W\r\r\nOK\r\nATS0=9\r\r\nOK\r\nATZ\r\r\nOK\r\n"
       "ATS0?\r\r\n003\r\n\r\nOK\r\n"},
      {"ATE0S0=2S0?\r", "ATE0S0=2S0?\r\r\n002\r\n\r\nOK\r\n"},
      // Echo off from the next character on, and on again.
      {"ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {"ATE0\rATE1\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
      {"ATE0\rATZ\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
      {"AT\r\n", "AT\r\r\nOK\r\n\n"},
      {"ATX\bZ\r", "ATX\bZ\r\r\nOK\r\n"},
      {"\r", "\r"},
      {"ATX\r", "ATX\r\r\nERROR\r\n"},
      {"ATH1\r", "ATH1\r\r\nERROR\r\n"},
      {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
      {"AT&K3\r", "AT&K3\r\r\nERROR\r\n"},
      {"AT&\r", "AT&\r\r\nERROR\r\n"},
      {"ATS7=30\r", "ATS7=30\r\r\nERROR\r\n"},
      {"ATS0=256\r", "ATS0=256\r\r\nERROR\r\n"},
      {"ATS0\r", "ATS0\r\r\nERROR\r\n"},
      {"ATD\r", "ATD\r\r\nERROR\r\n"},
      {"ATDT12A\r", "ATDT12A\r\r\nERROR\r\n"},
      {"hello\r", "hello\r\r\nERROR\r\n"},
      {"A\r", "A\r\r\nERROR\r\n"},
  };
  // A fresh Rig per case keeps S0, echo and stored values from leaking between cases. Command-mode
  // input must never reach the device.
  for (const Case& c : cases) {
    Rig r;
    EXPECT_EQ(r.Type(c.typed), c.answer) << c.typed;
    EXPECT_FALSE(r.Carrier()) << c.typed;
    EXPECT_TRUE(r.toDevice.empty()) << c.typed;
  }

  Rig r;
  r.Type("ATS0=3\rAT&W\rATS0=4\r");
  EXPECT_EQ(r.modem.S0(), 4);
  EXPECT_EQ(r.modem.StoredS0(), 3);
  // The answer is due when the command's CR arrives.
  r.clock.Advance(250);
  r.Type("ATS0?\r");
  ASSERT_FALSE(r.out.empty());
  for (const SimModem::Timed& t : r.out) {
    EXPECT_EQ(t.atMs, 250);
    EXPECT_FALSE(t.fromDevice);
  }
  EXPECT_EQ(Text(r.out), "ATS0?\r\r\n004\r\n\r\nOK\r\n");
}

TEST(SimModem, OverlongCommandLineIsRefused) {
  Rig r;
  const std::string longLine = "AT" + std::string(300, 'E') + "\r";
  // The echo covers all 303 bytes, because the echo precedes the length check. Only what follows
  // the echo is compared.
  EXPECT_EQ(r.Type(longLine).substr(longLine.size()), "\r\nERROR\r\n");
  // The overflow flag and the buffer were reset by the CR, so the next line runs normally.
  EXPECT_EQ(r.Type("ATE0\r"), "ATE0\r\r\nOK\r\n") << "the buffer is empty again";
}

TEST(SimModem, DialOutcomesAfterTheConnectDelay) {
  struct Case {
    ModemAnswer answer;
    int64_t delayMs;
    const char* result;
    bool carrier;
  };
  const Case cases[] = {
      {ModemAnswer::Connect9600, 2000, "\r\nCONNECT 9600\r\n", true},
      {ModemAnswer::Connect14400, 2000, "\r\nCONNECT 14400\r\n", true},
      {ModemAnswer::Busy, 2000, "\r\nBUSY\r\n", false},
      {ModemAnswer::NoCarrier, 500, "\r\nNO CARRIER\r\n", false},
      {ModemAnswer::Silent, 3000, "", false},
  };
  for (const Case& c : cases) {
    ModemOptions o;
    o.answer = c.answer;
    o.connectDelayMs = c.delayMs;
    Rig r(o);
    // Starting at 100 ms makes the due time 100 + delay, which tells it apart from the delay
    // alone.
    r.clock.Advance(100);
    EXPECT_EQ(r.Type("ATD123\r"), "ATD123\r") << "only the echo at first";
    EXPECT_EQ(r.modem.NextDueMs(), 100 + c.delayMs);
    EXPECT_EQ(r.modem.Carrier(100 + c.delayMs), c.carrier) << "before Advance";
    // What the host types while the call is set up is lost.
    EXPECT_EQ(r.Type("AT\r"), "");
    // One millisecond early nothing is due, so the result appears exactly at 100 + delay.
    EXPECT_EQ(r.Wait(c.delayMs - 1), "");
    EXPECT_FALSE(r.Carrier());
    r.clock.Advance(1);
    r.out.clear();
    r.modem.Advance(r.clock.MonotonicMs(), r.out);
    EXPECT_EQ(Text(r.out), c.result);
    for (const SimModem::Timed& t : r.out) EXPECT_EQ(t.atMs, 100 + c.delayMs);
    EXPECT_EQ(r.Carrier(), c.carrier);
    EXPECT_EQ(r.modem.InDataMode(), c.carrier);
    EXPECT_FALSE(r.modem.NextDueMs());
    // Connected, "AT" goes to the device; otherwise the modem answers it.
    EXPECT_EQ(r.Type("AT\r"), c.carrier ? "" : "AT\r\r\nOK\r\n") << static_cast<int>(c.answer);
    EXPECT_EQ(r.toDevice, c.carrier ? "AT\r" : "");
    // No escape is pending and no dial is running, so time alone produces nothing more.
    EXPECT_EQ(r.Wait(10'000), "");
  }
}

// A late look at the modem still gets the result at its own time, ahead of
// the byte that arrived after it.
TEST(SimModem, ResultDueBeforeAHostByteComesFirst) {
  Rig r;
  // The dial at 0 ms is due at 2000; the host's next bytes come only at 2500.
  r.Type("ATD5\r");
  r.clock.Advance(2500);
  r.Type("SYS");
  // Two entries are expected: the CONNECT stamped 2000, emitted by Feed's Advance first, and then
  // one 17-byte device reply stamped 2500.
  ASSERT_EQ(r.out.size(), 2u);
  EXPECT_EQ(r.out[0].atMs, 2000);
  EXPECT_EQ(std::string(r.out[0].bytes.begin(), r.out[0].bytes.end()), "\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(r.out[1].fromDevice);
  EXPECT_EQ(r.out[1].atMs, 2500);
  EXPECT_EQ(r.out[1].bytes.size(), 17u);
}

TEST(SimModem, CallReachesTheDeviceAndEscapeHangsUp) {
  Rig r;
  EXPECT_EQ(r.Call("ATDT5551234\r"), "\r\nCONNECT 9600\r\n");
  ASSERT_TRUE(r.Carrier());

  // After the call the clock reads 2000; the handshake reply comes back as one device entry.
  r.Type("SYS");
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_TRUE(r.out[0].fromDevice);
  const std::vector<uint8_t> handshake = {'S', 0x82, 0xAE, 0xE0, 0xAD, '-', '2', ' ', 0x00,
                                          '0', '0',  '0',  '4',  '5',  '2', '1', 0x00};
  EXPECT_EQ(r.out[0].bytes, handshake);
  EXPECT_EQ(r.Type(std::string(1, '\x07')), "");
  EXPECT_TRUE(r.protocol.InSession());
  EXPECT_EQ(r.protocol.Log().budgets, std::vector<uint8_t>{7});
  // A clock read travels as pairs: each byte's complement, then the byte.
  const std::string clockRead = {'\xFE', '\x01', '\xAD', 'R', '\xFF', '\x00', '\xFB', '\x04'};
  // Only the reply's length and the protocol's clock-read count are checked.
  EXPECT_EQ(r.Type(clockRead).size(), 6u);
  EXPECT_EQ(r.protocol.Counters().clockReads, 1);

  // "+++" right behind the data, then a second of silence.
  r.Type("+");
  r.clock.Advance(200);
  r.Type("+");
  r.clock.Advance(200);
  r.Type("+");
  // At 3399 the guard time has not run out, so data mode continues.
  EXPECT_EQ(r.Wait(999), "");
  EXPECT_TRUE(r.modem.InDataMode());
  EXPECT_EQ(r.Wait(1), "\r\nOK\r\n");
  EXPECT_FALSE(r.modem.InDataMode());
  EXPECT_TRUE(r.Carrier()) << "the call stays until ATH";
  // The pluses reached the device as ordinary data bytes.
  EXPECT_EQ(r.toDevice.substr(r.toDevice.size() - 3), "+++");

  // The escape kept carrier_, so StartDial refuses, and the refused dial is not added to Dials.
  EXPECT_EQ(r.Type("ATD777\r"), "ATD777\r\r\nERROR\r\n") << "still in a call";
  EXPECT_EQ(r.Type("ATH\r"), "ATH\r\r\nOK\r\n");
  EXPECT_FALSE(r.Carrier());
  EXPECT_EQ(r.modem.Dials().size(), 1u);
  EXPECT_EQ(r.protocol.Counters().handshakes, 1);
  EXPECT_EQ(r.Call(), "\r\nCONNECT 9600\r\n") << "a new call after the hang-up";
}

TEST(SimModem, EscapeNeedsThreePlusesCloseTogetherAndSilenceAfter) {
  struct Step {
    int64_t afterMs;  // since the previous byte
    char byte;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool escapes;
  };
  // Each case reaches the device by Call; afterMs is added to the clock before each byte.
  const Case cases[] = {
      {"at once", {{0, '+'}, {0, '+'}, {0, '+'}}, true},
      {"right behind data", {{0, 'x'}, {0, '+'}, {1, '+'}, {1, '+'}}, true},
      {"a guard time apart", {{0, '+'}, {1000, '+'}, {1000, '+'}}, true},
      {"after a stray plus", {{0, '+'}, {1500, '+'}, {10, '+'}, {10, '+'}}, true},
      {"too far apart", {{0, '+'}, {1001, '+'}, {1001, '+'}}, false},
      {"data in between", {{0, '+'}, {10, '+'}, {10, 'x'}, {10, '+'}}, false},
      {"data too soon after", {{0, '+'}, {10, '+'}, {10, '+'}, {999, 'x'}}, false},
      {"four pluses", {{0, '+'}, {10, '+'}, {10, '+'}, {10, '+'}}, false},
      {"two pluses", {{0, '+'}, {10, '+'}}, false},
  };
  for (const Case& c : cases) {
    Rig r;
    ASSERT_EQ(r.Call(), "\r\nCONNECT 9600\r\n");
    std::string sent;
    for (const Step& s : c.steps) {
      r.clock.Advance(s.afterMs);
      EXPECT_EQ(r.Type(std::string(1, s.byte)), "") << c.what;
      sent.push_back(s.byte);
    }
    // Waiting 1000 after the last byte reaches the escape's due time exactly when one is pending.
    EXPECT_EQ(r.Wait(1000), c.escapes ? "\r\nOK\r\n" : "") << c.what;
    EXPECT_EQ(r.modem.InDataMode(), !c.escapes) << c.what;
    // Carrier stays up either way; an escape only leaves data mode.
    EXPECT_TRUE(r.Carrier()) << c.what;
    EXPECT_EQ(r.toDevice, sent) << c.what;
    // Data mode goes on, or the modem answers commands.
    EXPECT_EQ(r.Type("AT\r"), c.escapes ? "AT\r\r\nOK\r\n" : "") << c.what;
  }
}

TEST(SimModem, DialModeAndNumberAreLoggedPerDial) {
  struct Case {
    const char* typed;
    const char* number;
    DialMode mode;
  };
  // A nullptr number marks a mode-only command with no dial to log. The mode set by ATP carries
  // into the next dial, and DT switches it back to tone.
  const Case cases[] = {
      {"ATD123\r", "123", DialMode::Tone},
      {"ATP\r", nullptr, DialMode::Pulse},
      {"ATD8,495-1234567\r", "8,495-1234567", DialMode::Pulse},
      {"ATDT9W12\r", "9W12", DialMode::Tone},
      {"ATD44\r", "44", DialMode::Tone},
      {"atdp 5 5\r", "55", DialMode::Pulse},
      {"ATT\r", nullptr, DialMode::Tone},
      {"ATPD77\r", "77", DialMode::Pulse},
  };
  ModemOptions o;
  o.answer = ModemAnswer::Busy;
  // Busy returns the modem to Command after each result, so the next dial is accepted.
  Rig r(o);
  std::vector<SimModem::Dial> expected;
  for (const Case& c : cases) {
    r.clock.Advance(10);
    // Each dial's time is taken before Call, since Dial records when the D command arrived.
    const int64_t at = r.clock.MonotonicMs();
    const std::string answer = r.Call(c.typed);
    EXPECT_EQ(r.modem.Mode(), c.mode) << c.typed;
    if (c.number) {
      EXPECT_EQ(answer, "\r\nBUSY\r\n") << c.typed;
      expected.push_back({c.number, c.mode, at});
    }
  }
  const auto& dials = r.modem.Dials();
  ASSERT_EQ(dials.size(), expected.size());
  for (size_t i = 0; i < dials.size(); ++i) {
    EXPECT_EQ(dials[i].number, expected[i].number) << i;
    EXPECT_EQ(dials[i].mode, expected[i].mode) << i;
    EXPECT_EQ(dials[i].atMs, expected[i].atMs) << i;
  }
}

TEST(SimModem, HangUpFromOutsideEndsCallAndPendingDial) {
  Rig r;
  r.Call();
  ASSERT_TRUE(r.modem.InDataMode());
  // An outside HangUp ends the call at once and leaves the modem answering commands.
  r.modem.HangUp();
  EXPECT_FALSE(r.Carrier());
  EXPECT_EQ(r.Type("AT\r"), "AT\r\r\nOK\r\n");
  r.Type("ATD1\r");
  // A hang-up during a dial cancels it, so no result is due any more.
  r.modem.HangUp();
  EXPECT_FALSE(r.modem.NextDueMs());
  EXPECT_EQ(r.Wait(5000), "") << "no result for a dial cut short";
  EXPECT_FALSE(r.Carrier());
}

TEST(SimModem, NumbersOfTheirOwnAnswerTheirOwnWay) {
  ModemOptions o;
  // Answers are keyed by the number without mode letters, so "ATDP333" finds "333".
  o.numbers = {{"222", ModemAnswer::Busy}, {"333", ModemAnswer::Silent}};
  struct Case {
    const char* dial;
    const char* result;
    bool carrier;
  } cases[] = {
      {"ATD222\r", "\r\nBUSY\r\n", false},
      {"ATDP333\r", "", false},
      {"ATD123\r", "\r\nCONNECT 9600\r\n", true},  // any other number: the default
  };
  for (const Case& c : cases) {
    Rig rig(o);
    // Silent emits nothing; any number not in the map gets the default Connect9600.
    EXPECT_EQ(rig.Call(c.dial), c.result) << c.dial;
    EXPECT_EQ(rig.Carrier(), c.carrier) << c.dial;
  }
}

}  // namespace
}  // namespace vorn::sim
