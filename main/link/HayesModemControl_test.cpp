// Dialling, hanging up and programming against a scripted Hayes modem on a
// fake line: the AT strings byte by byte, the recognition of the answers by
// position, the carrier deciding what the words leave open, and the boxes.
#include "main/link/HayesModemControl.h"

#include <gtest/gtest.h>

#include <string>

#include "main/link/DirectLink.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

// A modem in command mode: echoes, answers each command line, and answers a
// dial after `connectDelayMs` with `dialAnswer` ("" = never), raising the
// carrier when `carrierOnDial` is set.
struct ScriptedModem {
  // The fake line this modem listens on and answers through.
  FakeSerialLine& line;
  std::string dialAnswer = "\r\nCONNECT 9600\r\n";
  bool carrierOnDial = true;
  // When set, every byte is ignored with no echo and no answer, which stands for a modem that does
  // not reply.
  bool silent = false;
  int64_t connectDelayMs = 3000;
  // The reply is sent as given, and when empty it becomes "00" followed by s0.
  std::string s0Reply = "";  // register value sent for ATS0? ("" = as stored)
  // Set from the single digit after ATS0=, which is the form the control sends.
  int s0 = 0;
  // Command bytes collected up to the next CR.
  std::string pending;

  // The carrier starts low and only a dial with carrierOnDial raises it.
  explicit ScriptedModem(FakeSerialLine& l) : line(l) {
    line.Lines.carrier = false;
    line.SetResponder([this](uint8_t b) { Byte(b); });
  }
  void Say(const std::string& text, int64_t delayMs = 1) {
    line.Feed(std::vector<uint8_t>(text.begin(), text.end()), delayMs);
  }
  // Every byte is echoed after 1 ms. At CR the collected line is dispatched. The dial answer is
  // delayed by connectDelayMs, but the carrier rises at once. Any line containing ATH, such as
  // "+++ATH", drops the carrier.
  void Byte(uint8_t b) {
    if (silent) return;
    Say(std::string(1, static_cast<char>(b)));
    if (b != '\r') {
      pending.push_back(static_cast<char>(b));
      return;
    }
    const std::string cmd = pending;
    pending.clear();
    if (cmd.rfind("ATD", 0) == 0) {
      if (!dialAnswer.empty()) Say(dialAnswer, connectDelayMs);
      if (carrierOnDial) line.Lines.carrier = true;
    } else if (cmd.rfind("ATS0=", 0) == 0) {
      s0 = cmd[5] - '0';
      Say("\r\nOK\r\n");
    } else if (cmd == "ATS0?") {
      const std::string v = s0Reply.empty() ? "00" + std::to_string(s0) : s0Reply;
      Say("\r\n" + v + "\r\n\r\nOK\r\n");
    } else if (cmd.find("ATH") != std::string::npos) {
      line.Lines.carrier = false;
      Say("\r\nOK\r\n");
    } else {
      Say("\r\nOK\r\n");
    }
  }
};

// Members initialise in declaration order, which this order relies on. The line needs the clock,
// the modem needs the line, the host needs the clock, pump and recorders, and the link and control
// need the host and fields.
struct ModemWorld {
  FakeClock clock;
  FakeSerialLine line{clock};
  ScriptedModem modem{line};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  CallbackEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  DirectLink link{host, fields};
  HayesModemControl control{host, fields};
  std::string status;

  // The link is typed RS232M with the fake line as its transport, and the control is installed as
  // its modem control, so OpenLink dials.
  explicit ModemWorld(bool pulse = false, std::string phone = "84951234567", int wait = 60) {
    DirectPortSettings s;
    s.Type = LinkKind::RS232M;
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    link.SetPortSettings(s);
    link.SetModemControl(&control);
    DialSettings d;
    d.pulse = pulse;
    d.connectWaitSeconds = wait;
    d.phone = [phone] { return phone; };
    control.SetDialSettings(d);
    control.AppendStatus = [this](const std::string& t) { status += t; };
  }
  // Every byte the code under test wrote to the line, as text.
  std::string Written() const { return std::string(line.Written().begin(), line.Written().end()); }
};

TEST(HayesModemControl, AnswersAreRecognisedByPosition) {
  struct Case {
    std::string text;
    bool connect, no, busy;
  } cases[] = {
      {"\r\nCONNECT 9600\r\n", true, false, false},
      {"\r\nCONNECT 14400\r\n", false, false, false},
      {"\r\nNO CARRIER\r\n", false, true, false},
      {"\r\nNO DIALTONE\r\n", false, true, false},
      {"\r\nBUSY\r\n", false, false, true},
      {"CONNECT 9600\r\n", false, false, false},  // no leading line break
      {"\r\nCONNECT 960", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HayesModemControl::SaysConnect9600(c.text), c.connect) << c.text;
    EXPECT_EQ(HayesModemControl::SaysNoCarrier(c.text), c.no) << c.text;
    EXPECT_EQ(HayesModemControl::SaysBusy(c.text), c.busy) << c.text;
  }
}

// Each row pairs a dial answer, carrier state and batch flag with the expected connection, box and
// timing.
TEST(HayesModemControl, OpeningTheLinkDialsAndOutcomeFollowsAnswerAndCarrier) {
  struct Case {
    const char* name;
    std::string answer;
    bool carrier;
    bool batch;
    bool connected;
    std::string box;  // expected message, "" none
    bool waitsWholeTime;
  } cases[] = {
      {"connect 9600", "\r\nCONNECT 9600\r\n", true, false, true, "", false},
      {"connect 14400, carrier", "\r\nCONNECT 14400\r\n", true, false, true, "", true},
      {"connect 14400, no carrier", "\r\nCONNECT 14400\r\n", false, false, false, "", true},
      {"busy", "\r\nBUSY\r\n", false, false, false,
       "Ошибка 5: Не могу соединится с удаленным модемом (BUSY)", false},
      {"busy while polling", "\r\nBUSY\r\n", false, true, false,
       "Ошибка 5: Не могу соединится с удаленным модемом (BUSY)", false},
      {"no carrier", "\r\nNO CARRIER\r\n", false, false, false,
       "Ошибка 4: Не могу соединится с удаленным модемом (NO CARRIER)", false},
      {"no carrier while polling", "\r\nNO CARRIER\r\n", false, true, false, "", false},
      {"no answer", "", false, false, false, "", true},
      {"no line break first", "CONNECT 9600\r\n", true, false, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 45-second wait lets the full-wait cases be told apart from the quick ones.
    ModemWorld w(false, "84951234567", 45);
    w.modem.dialAnswer = c.answer;
    w.modem.carrierOnDial = c.carrier;
    w.fields.BatchPolling = c.batch;
    const int64_t start = w.clock.MonotonicMs();
    EXPECT_EQ(w.link.OpenLink(), c.connected);
    const int64_t took = w.clock.MonotonicMs() - start;

    // Without pulse dialling only AT and ATD are written, whatever the outcome.
    EXPECT_EQ(w.Written(), "AT\rATD84951234567\r");
    EXPECT_EQ(w.fields.Connected, c.connected);
    EXPECT_EQ(w.fields.ModemConnected, c.connected);
    EXPECT_EQ(w.host.AbortCode, c.connected ? AbortCode::None : AbortCode::ModemFailed);
    EXPECT_FALSE(w.control.Dialing);
    if (c.box.empty()) {
      EXPECT_TRUE(w.dialogs.calls.empty()) << w.dialogs.Texts().front();
    } else {
      ASSERT_EQ(w.dialogs.calls.size(), 1u);
      EXPECT_EQ(w.dialogs.Last().text, c.box);
      EXPECT_EQ(w.dialogs.Last().countdown, 20);
    }
    // A recognised answer ends the wait within a second of arriving; the
    // others wait the whole connect time.
    if (c.waitsWholeTime) {
      // Forty-five rounds of one-second sleeps come to at least 45 s.
      EXPECT_GE(took, 45'000);
    } else {
      // The bound allows for the three fixed one-second sleeps around AT and ATD, the modem's 3000
      // ms connect delay and one more round.
      EXPECT_LE(took, 3000 + 3000 + 1000);
    }
    EXPECT_TRUE(w.view.TextsOf(TransferLabel::SerialLabel).size() >= 1);
    EXPECT_EQ(w.view.TextsOf(TransferLabel::SerialLabel).front(), "Набирается номер 84951234567");
    if (c.connected) {
      EXPECT_EQ(w.view.Text(TransferLabel::StateLabel), "Связь с удаленным модемом установелна");
    }
  }
}

// ATP goes out before the plain AT.
TEST(HayesModemControl, PulseDiallingSendsAtpFirst) {
  ModemWorld w(true);
  EXPECT_TRUE(w.link.OpenLink());
  EXPECT_EQ(w.Written(), "ATP\rAT\rATD84951234567\r");
}

TEST(HayesModemControl, ModemResponseFieldShowsTheAnswer) {
  ModemWorld w;
  EXPECT_TRUE(w.link.OpenLink());
  // The leading CR LF is kept, and the AT and ATD echoes were dropped by ClearResponse.
  EXPECT_EQ(w.control.Response(), "\r\nCONNECT 9600\r\n");
  EXPECT_EQ(w.view.Text(TransferLabel::ModemResponse), "\r\nCONNECT 9600\r\n");
}

TEST(HayesModemControl, DialStringKeepsDigitsAndModifiers) {
  struct Case {
    const char* typed;
    const char* sent;
  } cases[] = {
      {"8 (495) 123-45-67", "84951234567"},
      {"+7 495 1234567", "+74951234567"},
      {"9W84951234567", "9W84951234567"},
      {"*70,P123#", "*70,P123#"},
      {"8495;ATH", "8495T"},  // no second command rides on the number
      {"тел. 123", "123"},
  };
  // Each typed form is checked against the string ATD would carry.
  for (const Case& c : cases) EXPECT_EQ(HayesModemControl::DialString(c.typed), c.sent) << c.typed;
  // Only the cleaned number reaches the modem.
  ModemWorld w(false, "8 (495) 123-45-67");
  EXPECT_TRUE(w.link.OpenLink());
  EXPECT_EQ(w.Written(), "AT\rATD84951234567\r");
}

TEST(HayesModemControl, NoNumberStopsBeforeDialling) {
  // An empty number writes nothing to the line and leaves the single missing-number box.
  ModemWorld w(false, "");
  w.link.OpenLink();
  EXPECT_EQ(w.host.AbortCode, AbortCode::NoTelephone);
  EXPECT_FALSE(w.fields.ModemConnected);
  EXPECT_EQ(w.dialogs.Texts(),
            std::vector<std::string>{"Введите телефон по которому следует дозвонится"});
  EXPECT_EQ(w.Written(), "");
}

TEST(HayesModemControl, FailedDialLeavesCodeSixAndTheNextDialClearsIt) {
  ModemWorld w;
  w.modem.dialAnswer = "\r\nBUSY\r\n";
  w.modem.carrierOnDial = false;
  EXPECT_FALSE(w.link.OpenLink());
  EXPECT_EQ(w.host.AbortCode, AbortCode::ModemFailed);
  w.modem.dialAnswer = "\r\nCONNECT 9600\r\n";
  w.modem.carrierOnDial = true;
  // Called directly, DialModem clears the ModemFailed left by the busy dial and connects.
  w.control.DialModem(w.link);
  EXPECT_EQ(w.host.AbortCode, AbortCode::None);
  EXPECT_TRUE(w.fields.ModemConnected);
}

TEST(HayesModemControl, StopEndsTheConnectWait) {
  ModemWorld w;
  w.modem.dialAnswer = "";  // the remote modem never answers
  w.modem.carrierOnDial = false;
  // "Прервать связь" pressed while the window says it is connecting.
  w.pump.Set([&w] {
    if (w.view.Text(TransferLabel::StateLabel) == "Соединение с удаленным модемом") {
      w.host.AbortCode = AbortCode::Stopped;
    }
  });
  const int64_t start = w.clock.MonotonicMs();
  EXPECT_FALSE(w.link.OpenLink());
  // The stop ends the attempt long before the 60-second connect wait.
  EXPECT_LT(w.clock.MonotonicMs() - start, 10'000);
  EXPECT_FALSE(w.fields.ModemConnected);
}

TEST(HayesModemControl, HangUpEscapesHangsUpAndFreesThePort) {
  ModemWorld w;
  ASSERT_TRUE(w.link.OpenLink());
  w.line.ClearWritten();
  const int64_t start = w.clock.MonotonicMs();
  w.control.HangUpModem(w.link);
  // The three pluses and ATH are written with no line end between them.
  EXPECT_EQ(w.Written(), "+++ATH\r");
  // 2200 ms is the sum of the hang-up's fixed sleeps.
  EXPECT_GE(w.clock.MonotonicMs() - start, 2200);
  EXPECT_EQ(w.link.Port(), nullptr);
  EXPECT_FALSE(w.fields.Connected);
  EXPECT_FALSE(w.fields.ModemConnected);
  EXPECT_EQ(w.status, " Связь разорвана");
  EXPECT_TRUE(w.dialogs.calls.empty());
  // Without a port there is nothing to hang up, and nothing to complain of.
  w.control.HangUpModem(w.link);
  EXPECT_TRUE(w.dialogs.calls.empty());
}

TEST(HayesModemControl, ProgrammingAutoAnswer) {
  struct Case {
    int rings;
    std::string reply;  // ATS0? value, "" as stored
    bool silent;
    bool ok;
    std::string box;
  } cases[] = {
      {3, "", false, true, "Модем успешно запрограммирован на 3 звонков"},
      {1, "", false, true, "Модем успешно запрограммирован на 1 звонков"},
      {2, "004", false, false, "Не удалось запрограммировать модем"},
      {2, "0x2", false, false, "Не удалось запрограммировать модем"},
      {4, "", true, false, "Модем не отвечает ПК."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rings);
    ModemWorld w;
    w.modem.s0Reply = c.reply;
    w.modem.silent = c.silent;
    EXPECT_EQ(w.control.ProgramModemAutoAnswer(w.link, c.rings), c.ok);
    // Every row uses a single-digit count, so the full number text matches the first digit the
    // control sends.
    const std::string program = "AT&K0\rATS0=" + std::to_string(c.rings) + "\rAT&W\rATS0?\r";
    // The programmed modem is cabled to the port: nothing is dialled.
    EXPECT_EQ(w.Written().substr(0, program.size()), program);
    EXPECT_EQ(w.Written().find("ATD"), std::string::npos);
    ASSERT_FALSE(w.dialogs.calls.empty());
    EXPECT_EQ(w.dialogs.calls.front().text, c.box);
    // A modem that does not answer is hung up at once.
    EXPECT_EQ(w.Written().size() > program.size(), c.silent);
    // The link's modem type is restored after programming, whether it succeeded or failed.
    EXPECT_EQ(w.link.PortSettings().Type, LinkKind::RS232M);
  }
}

}  // namespace
}  // namespace vorn
