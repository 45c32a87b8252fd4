/*
 * Drives a Hayes modem over the link's TComPort by sending AT command text byte by byte. DialModem
 * sends AT and ATD, then polls the answer in one-second rounds. It sets the shared LinkFields
 * Connected and ModemConnected flags and the host's AbortCode from the carrier line and the words
 * it recognised. HangUpModem escapes to command mode, sends ATH and frees the port through the
 * link. ProgramModemAutoAnswer switches the link to a plain RS232 cable for the duration, writes
 * the auto-answer register and reads it back. Bytes gathered by ReadWaiting build up in response_
 * and are mirrored to the view's modem response field.
 */
#include "main/link/HayesModemControl.h"

#include <string_view>

#include "common/CodePage.h"
#include "common/serial/TComPort.h"
#include "main/link/DirectLink.h"

namespace vorn {

namespace {

constexpr uint16_t kByteTicks = 10;  // a modem byte is waited for 10 ticks
constexpr int kErrorCountdown = 20;

// The word is compared from index 2, past the leading CR LF, and text shorter than 2 + length
// never matches. For example, "\r\nBUSY\r\n" has 8 characters, which is at least 4, and its
// characters 2..3 are "BU".
bool Has(const std::string& response, size_t length, const char* word) {
  return response.size() >= 2 + length && response.compare(2, length, word) == 0;
}

}  // namespace

// Only ASCII digits and the seven modifier characters survive, so "8495;ATH" becomes "8495T"
// because T is a modifier. A number with none of them becomes "", which DialModem reports as no
// telephone.
std::string HayesModemControl::DialString(const std::string& number) {
  std::string out;
  for (char c : number) {
    if ((c >= '0' && c <= '9') || std::string_view("+*#,WPT").find(c) != std::string_view::npos) {
      out.push_back(c);
    }
  }
  return out;
}

bool HayesModemControl::SaysConnect9600(const std::string& r) { return Has(r, 12, "CONNECT 9600"); }
// Any answer starting with NO matches, so NO DIALTONE counts the same as NO CARRIER.
bool HayesModemControl::SaysNoCarrier(const std::string& r) { return Has(r, 2, "NO"); }
bool HayesModemControl::SaysBusy(const std::string& r) { return Has(r, 2, "BU"); }

void HayesModemControl::Send(TComPort& port, const std::string& command) {
  for (char c : command) port.SendByte(static_cast<uint8_t>(c));
}

// Reads only while the status reports input waiting. A receive that times out ends the loop
// without appending its byte. The view is updated only when something was added, and it shows the
// whole accumulated text converted from CP1251.
void HayesModemControl::ReadWaiting(TComPort& port) {
  bool added = false;
  while (port.GetStatus() & TComPortBase::kInputWaiting) {
    const uint8_t b = port.ReceiveByte(kByteTicks);
    if (port.Status & TComPortBase::kStatusTimeout) break;
    response_.push_back(static_cast<char>(b));
    added = true;
  }
  if (added) host_.view.SetText(TransferLabel::ModemResponse, Cp1251ToUtf8(response_));
}

// Discards exactly count receives whether or not they time out, each waiting kByteTicks. The
// programming steps use it to skip echoes and OK lines.
void HayesModemControl::Drop(TComPort& port, int count) {
  for (int i = 0; i < count; ++i) port.ReceiveByte(kByteTicks);
}

void HayesModemControl::ClearResponse() {
  response_.clear();
  host_.view.SetText(TransferLabel::ModemResponse, "");
}

void HayesModemControl::DialModem(DirectLink& link) {
  Dialing = true;
  // A ModemFailed left by an earlier failed dial is cleared so a redial can go ahead. Any other
  // code already set keeps ok false.
  if (host_.AbortCode == AbortCode::ModemFailed) host_.AbortCode = AbortCode::None;
  bool ok = host_.AbortCode == AbortCode::None;
  const std::string number = DialString(settings_.phone ? settings_.phone() : std::string());
  TComPort* port = link.Port();
  // The missing-number box is shown only when nothing else has already aborted the dial.
  if (number.empty() && ok) {
    host_.dialogs.ShowMessageBox("Введите телефон по которому следует дозвонится");
    host_.AbortCode = AbortCode::NoTelephone;
    ok = false;
  }
  if (!port) {
    host_.dialogs.ShowMessageBox("Не могу открыть порт");
    ok = false;
  } else if (!port->DtrOn || !port->RtsOn) {
    if (!fields_.BatchPolling) host_.dialogs.ShowMessageBox("Не могу соединится через модем.");
    ok = false;
  }
  if (ok) {
    Clock& clock = host_.clock;
    if (settings_.pulse) {
      Send(*port, "ATP\r");
      clock.SleepMs(2000);
    }
    clock.SleepMs(1000);
    Send(*port, "AT\r");
    clock.SleepMs(1000);
    // The echo and OK of AT, and later the ATD echo, are read here and then dropped by
    // ClearResponse. Only bytes that arrive during the connect wait are matched.
    ReadWaiting(*port);
    Send(*port, "ATD" + number + "\r");
    host_.view.SetText(TransferLabel::SerialLabel, "Набирается номер " + number);
    host_.pump.ProcessMessages();
    clock.SleepMs(1000);
    // The current state text is kept so it can be put back once the wait ends.
    const std::string state = host_.view.Text(TransferLabel::StateLabel);
    ReadWaiting(*port);
    ClearResponse();
    // Each round pumps messages first, so a stop pressed in the window reaches AbortCode, then
    // reads and sleeps one second. With connectWaitSeconds = 45 and no recognised answer, the
    // break comes at i = 46 after 46 sleeps.
    for (int i = 1;; ++i) {
      host_.pump.ProcessMessages();
      host_.view.SetText(TransferLabel::StateLabel, "Соединение с удаленным модемом");
      ReadWaiting(*port);
      clock.SleepMs(1000);
      if (i > settings_.connectWaitSeconds || host_.AbortCode != AbortCode::None ||
          SaysConnect9600(response_) || SaysNoCarrier(response_) || SaysBusy(response_)) {
        break;
      }
    }
    host_.view.SetText(TransferLabel::StateLabel, state);
    if (host_.AbortCode != AbortCode::None) {
      // Stopped by the user: any byte makes the modem give up the call; the
      // stop stays the reason, with nothing more to say.
      Send(*port, "\r");
      fields_.Connected = false;
      fields_.ModemConnected = false;
      Dialing = false;
      return;
    }
    // The carrier settles what the words leave open: CONNECT 14400 counts as connected only with
    // carrier present. NO or BU fails even with carrier.
    const uint16_t carrier = port->CarrierDetect();
    const bool noCarrier = SaysNoCarrier(response_);
    const bool busy = SaysBusy(response_);
    if (carrier == 0 || noCarrier || busy) {
      // The NO CARRIER box is held back during batch polling, but the BUSY box is always shown.
      // Both pass kErrorCountdown.
      if (!fields_.BatchPolling && noCarrier) {
        host_.dialogs.ShowMessageBox(
            "Ошибка 4: Не могу соединится с удаленным модемом (NO CARRIER)", kErrorCountdown);
      }
      if (busy) {
        host_.dialogs.ShowMessageBox("Ошибка 5: Не могу соединится с удаленным модемом (BUSY)",
                                     kErrorCountdown);
      }
      // This is the code that the next DialModem clears before dialling again.
      host_.AbortCode = AbortCode::ModemFailed;
      fields_.Connected = false;
      fields_.ModemConnected = false;
    } else {
      fields_.Connected = true;
      fields_.ModemConnected = true;
    }
    if (SaysConnect9600(response_)) {
      host_.view.SetText(TransferLabel::StateLabel, "Связь с модемом установелна");
    }
    // Leftover bytes are drained without being recorded, stopping at the first timeout.
    while (port->GetStatus() & TComPortBase::kInputWaiting) {
      port->ReceiveByte(kByteTicks);
      if (port->Status & TComPortBase::kStatusTimeout) break;
    }
    host_.view.ClearList(TransferList::EventLog);
    if (link.PortSettings().Modem() && fields_.Connected) {
      host_.view.SetText(TransferLabel::StateLabel, "Связь с удаленным модемом установелна");
    }
  }
  // The early return after a stop resets Dialing on its own.
  Dialing = false;
}

void HayesModemControl::HangUpModem(DirectLink& link) {
  TComPort* port = link.Port();
  // Nothing to hang up on: the call already ended with its port (a download
  // hangs up before the link is closed).
  if (!port) {
    fields_.Connected = false;
    fields_.ModemConnected = false;
    return;
  }
  Clock& clock = host_.clock;
  bool sent = true;
  // Three '+' bytes go out, each followed by a sleep of 100, 100 and then 1000 ms, with the longer
  // quiet time before ATH. sent stays true only if every send reported kStatusOk. The sleeps total
  // 100+100+1000+500+500 = 2200 ms.
  for (int i = 0; i < 3; ++i) {
    port->SendByte('+');
    sent = sent && port->Status == TComPortBase::kStatusOk;
    clock.SleepMs(i < 2 ? 100 : 1000);
  }
  Send(*port, "ATH\r");
  sent = sent && port->Status == TComPortBase::kStatusOk;
  clock.SleepMs(500);
  // FreePort sits between two half-second waits, and Port() is null afterwards.
  link.FreePort();
  clock.SleepMs(500);
  fields_.Connected = false;
  fields_.ModemConnected = false;
  // The status text is appended even when a send failed. Only the failure box depends on sent.
  if (AppendStatus) AppendStatus(" Связь разорвана");
  if (!sent) host_.dialogs.ShowMessageBox("Не могу Разорвать соединение с удаленным модемом.");
}

bool HayesModemControl::ProgramModemAutoAnswer(DirectLink& link, int rings) {
  // The modem on the device side is cabled to this port for programming:
  // the link opens as a direct one, without dialling.
  const DirectPortSettings saved = link.PortSettings();
  // restore puts the saved settings back on every return path, so a modem link stays RS232M after
  // programming.
  DirectPortSettings direct = saved;
  direct.Type = LinkKind::RS232;
  link.SetPortSettings(direct);
  const auto restore = [&] { link.SetPortSettings(saved); };

  TComPort* port = link.Port();
  if (!port) {
    link.OpenLink();
    port = link.Port();
  }
  if (!port || port->Status == TComPortBase::kStatusFailed) {
    host_.dialogs.ShowMessageBox("Не могу открыть порт");
    restore();
    return false;
  }
  Clock& clock = host_.clock;
  const std::string count = std::to_string(rings);
  Send(*port, "AT&K0\r");
  Drop(*port, 20);
  clock.SleepMs(500);
  // Only the first character of the count is sent: 3 gives ATS0=3, and 12 would give ATS0=1.
  Send(*port, std::string("ATS0=") + count.front() + "\r");
  clock.SleepMs(1000);
  Drop(*port, 20);
  Send(*port, "AT&W\r");
  Drop(*port, 20);
  Send(*port, "ATS0?\r");
  // Eight bytes cover the echo "ATS0?\r" (6) plus the CR LF (2) that starts the answer, so the
  // next byte is the register's first character.
  Drop(*port, 8);

  const uint8_t first = port->ReceiveByte(kByteTicks);
  // A silent modem is as unanswering as one that sends only the line end.
  if (first == '\r' || (port->Status & TComPortBase::kStatusTimeout)) {
    host_.dialogs.ShowMessageBox("Модем не отвечает ПК.");
    HangUpModem(link);
    restore();
    return false;
  }
  // Exactly three characters are taken as the register value. They must all be digits and together
  // equal rings: "003" reads 3, "004" fails for 2, and "0x2" fails on the x even though read still
  // adds it in.
  std::string value(1, static_cast<char>(first));
  for (int i = 0; i < 2; ++i) value.push_back(static_cast<char>(port->ReceiveByte(kByteTicks)));
  bool digits = true;
  int read = 0;
  for (char c : value) {
    if (c < '0' || c > '9') digits = false;
    read = read * 10 + (c - '0');
  }
  const bool ok = digits && read == rings;
  // The result box is shown in both outcomes, followed by a two-second wait before the settings
  // are restored.
  host_.dialogs.ShowMessageBox(ok ? "Модем успешно запрограммирован на " + count + " звонков"
                                  : "Не удалось запрограммировать модем");
  clock.SleepMs(2000);
  restore();
  return ok;
}

}  // namespace vorn
