#include "main/link/LinkCheck.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/FakeVornDevice.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

struct CheckFixture : ::testing::Test {
  FakeClock clock{EncodeDate(2024, 5, 6) + EncodeTime(10, 20, 30)};
  FakeSerialLine line{clock};
  RecordingTransferView view;
  RecordingDialogs dialogs;
  CallbackEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  DeviceLink link{host, fields};
  LinkCheck check{link};

  void SetUp() override {
    DirectPortSettings s;
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    link.SetPortSettings(s);
  }
};

TEST_F(CheckFixture, Test1ShowsTheHandshakeSerial) {
  FakeVornDevice device(line);
  device.SerialChars = "0012345";
  EXPECT_EQ(check.Test1(), LinkCheck::Result::Serial);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.Last().text, "Номер прибора по SYS 0012345");
  ASSERT_FALSE(device.Budgets.empty());
  EXPECT_EQ(device.Budgets.back(), DeviceLink::kBudgetTest);
}

TEST_F(CheckFixture, Test1WithoutAnswerOrPort) {
  struct Case {
    bool failOpen;
  };
  for (Case c : {Case{false}, Case{true}}) {
    dialogs.Clear();
    dialogs.defaultAnswer = 2;  // "Нет" to any retry question
    line.FailOpen = c.failOpen;
    link.FreePort();
    FakeVornDevice device(line);
    device.SilentSys = 1000;
    EXPECT_EQ(check.Test1(), LinkCheck::Result::NoLink) << c.failOpen;
    EXPECT_EQ(dialogs.Last().text, "Нет связи с прибором") << c.failOpen;
    EXPECT_EQ(dialogs.Last().caption, "Сообщение");
  }
}

TEST_F(CheckFixture, SerialTextIsCut) {
  EXPECT_EQ(LinkCheck::SerialText("1234567890"), "Номер прибора по SYS 1234567890");
  EXPECT_EQ(LinkCheck::SerialText("12345678901234"), "Номер прибора по SYS 1234567890");
  EXPECT_EQ(LinkCheck::TemperatureText(293.15f),
            "Связь с прибором установлена. Температура среды:20.00");
  EXPECT_EQ(LinkCheck::TemperatureText(250.0f),
            "Связь с прибором установлена. Температура среды:-23.15");
}

// A device that answers the n-th current-values request after a delay.
struct ValuesDevice {
  FakeSerialLine& line;
  int answerOn = 1;
  int64_t delayMs = 100;
  uint8_t mark = 0xC9;
  uint8_t byte3 = 'M';
  float kelvin = 293.15f;
  size_t bytes = 48;
  int requests = 0;

  void Attach() {
    line.SetResponder([this](uint8_t b) {
      if (b != 'n') return;
      if (++requests != answerOn) return;
      std::vector<uint8_t> r(48, 0);
      r[0] = mark;
      r[3] = byte3;
      std::memcpy(&r[11], &kelvin, 4);
      r.resize(bytes);
      line.Feed(r, delayMs);
    });
  }
};

TEST_F(CheckFixture, Test2Outcomes) {
  struct Case {
    const char* what;
    int answerOn;  // 0: never
    int64_t delayMs;
    uint8_t mark, byte3;
    size_t bytes;
    LinkCheck::Result result;
    int requests;
    const char* message;        // "" none
    const char* captionSuffix;  // last button text ends with it
  };
  const Case cases[] = {
      {"answer at once", 1, 100, 0xC9, 'M', 48, LinkCheck::Result::Temperature, 1,
       "Связь с прибором установлена. Температура среды:20.00", "Тест 2"},
      {"answer to the second request", 2, 300, 0xC9, 'M', 48, LinkCheck::Result::Temperature, 2,
       "Связь с прибором установлена. Температура среды:20.00", "Тест 2"},
      {"no medium letter", 1, 100, 0xC9, 'X', 48, LinkCheck::Result::NoMedium, 1,
       "Нет связи с прибором", "Тест 2"},
      {"wrong first byte", 1, 100, 0x00, 'M', 48, LinkCheck::Result::BadData, 1, "",
       " Принял некоректные данные"},
      {"record stops early", 1, 100, 0xC9, 'M', 30, LinkCheck::Result::BadData, 1, "",
       " Принял некоректные данные"},
      {"silence", 0, 0, 0xC9, 'M', 48, LinkCheck::Result::NoLink, 4, "Нет связи с прибором",
       "Тест 2"},
  };
  for (const Case& c : cases) {
    dialogs.Clear();
    link.FreePort();
    line.DropPending();
    ValuesDevice device{line};
    device.answerOn = c.answerOn == 0 ? 1000 : c.answerOn;
    device.delayMs = c.delayMs;
    device.mark = c.mark;
    device.byte3 = c.byte3;
    device.bytes = c.bytes;
    device.Attach();
    std::vector<std::string> captions;
    const int64_t t0 = clock.MonotonicMs();
    LinkCheck::Result r = check.Test2([&](const std::string& s) { captions.push_back(s); });
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(device.requests, c.requests) << c.what;
    if (*c.message) {
      ASSERT_EQ(dialogs.calls.size(), 1u) << c.what;
      EXPECT_EQ(dialogs.Last().text, c.message) << c.what;
    } else {
      EXPECT_TRUE(dialogs.calls.empty()) << c.what;
    }
    ASSERT_FALSE(captions.empty()) << c.what;
    const std::string& last = captions.back();
    const std::string suffix = c.captionSuffix;
    ASSERT_GE(last.size(), suffix.size()) << c.what;
    EXPECT_EQ(last.substr(last.size() - suffix.size()), suffix) << c.what;
    if (c.result == LinkCheck::Result::BadData) {
      EXPECT_EQ(last, FormatDateTime(clock.Now()) + suffix) << c.what;
    }
    if (c.answerOn == 2) {
      // Asked again about five seconds in, and the wait was shown.
      EXPECT_GE(clock.MonotonicMs() - t0, 4500) << c.what;
      EXPECT_NE(std::find(captions.begin(), captions.end(), "ждем 4 сек"), captions.end());
    }
    if (c.answerOn == 0) {
      EXPECT_GT(clock.MonotonicMs() - t0, LinkCheck::kWaitLimitMs) << c.what;
      EXPECT_LT(clock.MonotonicMs() - t0, LinkCheck::kWaitLimitMs + 200) << c.what;
    }
  }
}

TEST_F(CheckFixture, Test2OnlyOnTheCable) {
  for (const LinkKind kind : {LinkKind::RS485, LinkKind::RS232L}) {
    dialogs.Clear();
    fields.LinkKind = kind;
    ValuesDevice device{line};
    device.Attach();
    std::string caption;
    EXPECT_EQ(check.Test2([&](const std::string& s) { caption = s; }), LinkCheck::Result::NoLink);
    EXPECT_EQ(device.requests, 0);
    EXPECT_EQ(caption, "Тест 2");
    EXPECT_EQ(dialogs.Last().text, "Нет связи с прибором");
  }
}

TEST_F(CheckFixture, Test2PortThatCannotOpen) {
  line.FailOpen = true;
  const int64_t t0 = clock.MonotonicMs();
  EXPECT_EQ(check.Test2({}), LinkCheck::Result::NoLink);
  EXPECT_LT(clock.MonotonicMs() - t0, 1000);
  EXPECT_EQ(dialogs.Last().text, "Нет связи с прибором");
}

}  // namespace
}  // namespace vorn
