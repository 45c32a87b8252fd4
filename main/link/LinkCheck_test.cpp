/*
 * Checks LinkCheck against a simulated gas device and a scripted serial line, both driven by a
 * fake clock. HostSide wires the clock, dialogs, event pump and a DirectLink whose port factory
 * can be made to fail. SimWorld attaches the simulated line, whose fault switches make the device
 * stay silent, answer late, send a wrong first byte or cut a record short. Each test judges the
 * result by the returned value, the message boxes, the button captions and the line's request
 * counters.
 */
#include "main/link/LinkCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sim/Scenario.h"
#include "sim/SimLine.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

// The device's serial "12345" comes back from the handshake as "0012345", as
// Test1ShowsTheHandshakeSerial expects.
sim::Scenario Gas() { return sim::Scenario::Fixed("gas", "12345", "15.03.2026 12:20:00"); }

// The host's side of the link tests, on a fake clock.
struct HostSide {
  FakeClock clock{EncodeDate(2024, 5, 6) + EncodeTime(10, 20, 30)};
  RecordingTransferView view;
  RecordingDialogs dialogs;
  CallbackEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  DirectLink link{host, fields};
  LinkCheck check{link};
  bool failOpen = false;  // the port cannot be opened

  // The transport factory is wrapped, so setting failOpen at any time makes the next open return
  // null instead of a transport.
  void Connect(std::function<std::unique_ptr<ByteTransport>()> open) {
    DirectPortSettings s;
    s.OpenTransport = [this, open = std::move(open)](std::string*) {
      return failOpen ? nullptr : open();
    };
    link.SetPortSettings(s);
  }
};

// ... linked to a simulated gas device.
struct SimWorld : HostSide {
  sim::SimLine line{clock, Gas()};
  SimWorld() {
    Connect([this] { return line.Open(); });
  }
  sim::ProtocolFaults& Faults() { return line.Faults(); }
  const sim::ProtocolCounters& Counters() const { return line.Protocol().Counters(); }
};

struct CheckFixture : ::testing::Test, SimWorld {};

TEST_F(CheckFixture, Test1ShowsTheHandshakeSerial) {
  EXPECT_EQ(check.Test1(), LinkCheck::Result::Serial);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.Last().text, "Номер прибора по SYS 0012345");
  EXPECT_EQ(line.Protocol().Log().budgets, std::vector<uint8_t>{DeviceService::kBudgetTest});
}

TEST_F(CheckFixture, Test1WithoutAnswerOrPort) {
  for (const bool cannotOpen : {false, true}) {
    dialogs.Clear();
    dialogs.defaultAnswer = 2;  // "Нет" to any retry question
    failOpen = cannotOpen;
    link.FreePort();
    Faults().silentHandshakes = 1000;
    EXPECT_EQ(check.Test1(), LinkCheck::Result::NoLink) << cannotOpen;
    EXPECT_EQ(dialogs.Last().text, "Нет связи с прибором") << cannotOpen;
    EXPECT_EQ(dialogs.Last().caption, "Сообщение");
  }
  EXPECT_EQ(Counters().handshakes, 0);
}

// The fixed prefix is 21 characters, so the 31-character cut leaves room for exactly ten serial
// digits and a 14-digit serial loses its last four; 250 K gives 250 - 273.15 = -23.15, kept to two
// decimals.
TEST_F(CheckFixture, SerialTextIsCut) {
  EXPECT_EQ(LinkCheck::SerialText("1234567890"), "Номер прибора по SYS 1234567890");
  EXPECT_EQ(LinkCheck::SerialText("12345678901234"), "Номер прибора по SYS 1234567890");
  EXPECT_EQ(LinkCheck::TemperatureText(293.15f),
            "Связь с прибором установлена. Температура среды:20.00");
  EXPECT_EQ(LinkCheck::TemperatureText(250.0f),
            "Связь с прибором установлена. Температура среды:-23.15");
}

TEST(LinkCheck, Test2Outcomes) {
  struct Case {
    const char* what;
    int silent;  // requests left unanswered
    int64_t delayMs;
    int mark;      // -1: the device's own
    int cutAfter;  // 0: the whole record
    LinkCheck::Result result;
    int requests;
    const char* message;        // "" none
    const char* captionSuffix;  // last button text ends with it
  };
  // The simulated device's records name their medium: its temperature is told.
  const char* const told = "Связь с прибором установлена. Температура среды:";
  // With one silent request and a 300 ms delay, the answer comes to the resend at about 4.5 s;
  // total silence gives four requests, at 0, 5, 10 and 15 s, before the 20 s limit.
  const Case cases[] = {
      {"answer at once", 0, 100, -1, 0, LinkCheck::Result::Temperature, 1, told, "Тест 2"},
      {"answer to the second request", 1, 300, -1, 0, LinkCheck::Result::Temperature, 2, told,
       "Тест 2"},
      {"wrong first byte", 0, 100, 0x00, 0, LinkCheck::Result::BadData, 1, "",
       " Принял некоректные данные"},
      {"record stops early", 0, 100, -1, 30, LinkCheck::Result::BadData, 1, "",
       " Принял некоректные данные"},
      {"silence", 1000, 0, -1, 0, LinkCheck::Result::NoLink, 4, "Нет связи с прибором", "Тест 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh SimWorld per case keeps faults, counters, dialogs and the clock from carrying over
    // between cases.
    SimWorld w;
    w.line.ReplyDelayMs = c.delayMs;
    w.Faults().silentReplies = c.silent;
    w.Faults().valuesMark = c.mark;
    if (c.cutAfter > 0) {
      w.Faults().cutReplies = 1;
      w.Faults().cutAfter = c.cutAfter;
    }
    std::vector<std::string> captions;
    const int64_t t0 = w.clock.MonotonicMs();
    const LinkCheck::Result r = w.check.Test2([&](const std::string& s) { captions.push_back(s); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(w.Counters().currentValues, c.requests);
    if (*c.message) {
      ASSERT_EQ(w.dialogs.calls.size(), 1u);
      if (c.result == LinkCheck::Result::Temperature) {
        EXPECT_EQ(w.dialogs.Last().text.rfind(c.message, 0), 0u) << w.dialogs.Last().text;
      } else {
        EXPECT_EQ(w.dialogs.Last().text, c.message);
      }
    } else {
      EXPECT_TRUE(w.dialogs.calls.empty());
    }
    ASSERT_FALSE(captions.empty());
    const std::string& last = captions.back();
    const std::string suffix = c.captionSuffix;
    ASSERT_GE(last.size(), suffix.size());
    EXPECT_EQ(last.substr(last.size() - suffix.size()), suffix);
    // Bad data leaves the failure text on the button, stamped with the time the record finished,
    // instead of returning to the idle caption.
    if (c.result == LinkCheck::Result::BadData) {
      EXPECT_EQ(last, FormatDateTime(w.clock.Now()) + suffix);
    }
    if (c.requests == 2) {
      // Asked again about five seconds in, and the wait was shown.
      EXPECT_GE(w.clock.MonotonicMs() - t0, 4500);
      EXPECT_NE(std::find(captions.begin(), captions.end(), "ждем 4 сек"), captions.end());
    }
    // The limit is checked after every 20 ms step, so giving up must land just past 20 s; the 200
    // ms allows for the step and the event pumping.
    if (c.result == LinkCheck::Result::NoLink) {
      EXPECT_GT(w.clock.MonotonicMs() - t0, LinkCheck::kWaitLimitMs);
      EXPECT_LT(w.clock.MonotonicMs() - t0, LinkCheck::kWaitLimitMs + 200);
    }
  }
}

// A record naming its medium ('M' in byte 3), scripted to the exact text.
TEST(LinkCheck, Test2ShowsTheTemperatureOfANamedMedium) {
  HostSide h;
  FakeSerialLine line{h.clock};
  h.Connect([&] { return line.Open(); });
  int requests = 0;
  // Each 'n' is answered after 100 ms with a 48-byte record that carries the temperature as a raw
  // float at bytes 11 to 14.
  line.SetResponder([&](uint8_t b) {
    if (b != 'n') return;
    ++requests;
    std::vector<uint8_t> r(48, 0);
    r[0] = 0xC9;
    r[3] = 'M';
    const float kelvin = 293.15f;
    std::memcpy(&r[11], &kelvin, 4);
    line.Feed(r, 100);
  });
  std::vector<std::string> captions;
  EXPECT_EQ(h.check.Test2([&](const std::string& s) { captions.push_back(s); }),
            LinkCheck::Result::Temperature);
  EXPECT_EQ(requests, 1);
  ASSERT_EQ(h.dialogs.calls.size(), 1u);
  EXPECT_EQ(h.dialogs.Last().text, "Связь с прибором установлена. Температура среды:20.00");
  // On success the success text is shown and then at once replaced by the idle caption, so it is
  // second to last.
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions[captions.size() - 2],
            FormatDateTime(h.clock.Now()) + " Данные приняты успешно");
  EXPECT_EQ(captions.back(), "Тест 2");
}

// The simulated device answers the way a working one does: both tests
// succeed against it.
TEST_F(CheckFixture, Test2AgainstTheSimulatedDeviceShowsItsTemperature) {
  // Test1 runs first on the same link, showing that Test2 still succeeds after the service
  // handshake.
  EXPECT_EQ(check.Test1(), LinkCheck::Result::Serial);
  dialogs.Clear();
  std::vector<std::string> captions;
  EXPECT_EQ(check.Test2([&](const std::string& s) { captions.push_back(s); }),
            LinkCheck::Result::Temperature);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.Last().text.rfind("Связь с прибором установлена. Температура среды:", 0), 0u)
      << dialogs.Last().text;
}

TEST_F(CheckFixture, Test2OnlyOnTheCable) {
  for (const LinkKind kind : {LinkKind::RS485, LinkKind::RS232L}) {
    dialogs.Clear();
    fields.LinkKind = kind;
    std::string caption;
    EXPECT_EQ(check.Test2([&](const std::string& s) { caption = s; }), LinkCheck::Result::NoLink);
    EXPECT_EQ(caption, "Тест 2");
    EXPECT_EQ(dialogs.Last().text, "Нет связи с прибором");
  }
  // No byte reached the line, so the kind check comes before the link is opened.
  EXPECT_TRUE(line.HostBytes().empty());
}

TEST_F(CheckFixture, Test2PortThatCannotOpen) {
  failOpen = true;
  const int64_t t0 = clock.MonotonicMs();
  // An empty caption callback is accepted, because the show helper skips it.
  EXPECT_EQ(check.Test2({}), LinkCheck::Result::NoLink);
  // A port that fails to open must end the test at once, not after the 20 s wait.
  EXPECT_LT(clock.MonotonicMs() - t0, 1000);
  EXPECT_EQ(dialogs.Last().text, "Нет связи с прибором");
}

}  // namespace
}  // namespace vorn
