/*
 * Runs the two link tests. Test1 opens the link through the service and, if that connects, enters
 * service mode with the test budget, then reports the cable port's serial. Test2 works the cable
 * port directly: it sends 'n', polls for input with resends, reads a fixed-size record and reports
 * its temperature. Test2 pumps events while it waits, so it fetches the port again after each pump
 * and treats a vanished port as no link.
 */
#include "main/link/LinkCheck.h"

#include <cmath>

#include "common/DateTime.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "main/link/CurrentValuesRecord.h"

namespace vorn {

namespace {}  // namespace

std::string LinkCheck::SerialText(const std::string& serial) {
  return Utf8Prefix("Номер прибора по SYS " + serial, 31);
}

std::string LinkCheck::TemperatureText(float kelvin) {
  return "Связь с прибором установлена. Температура среды:" +
         FormatFixed(static_cast<double>(kelvin) - 273.15, 2);
}

LinkCheck::Result LinkCheck::Test1() {
  Host& host = link_.GetHost();
  service_.OpenLink();
  // Clearing before the handshake means a serial left on the port from before this call is never
  // reported as its answer.
  if (TComPort* port = link_.Port()) port->Serial.clear();
  if (link_.Fields().Connected) service_.EnterServiceMode(DeviceService::kBudgetTest);
  TComPort* port = link_.Port();
  if (port && !port->Serial.empty()) {
    host.dialogs.ShowMessageBox(SerialText(port->Serial));
    return Result::Serial;
  }
  host.dialogs.ShowMessageBox(kNoLink);
  return Result::NoLink;
}

LinkCheck::Result LinkCheck::Test2(const std::function<void(const std::string&)>& caption) {
  Host& host = link_.GetHost();
  auto show = [&](const std::string& text) {
    if (caption) caption(text);
  };
  auto noLink = [&] {
    show(kIdleCaption);
    host.dialogs.ShowMessageBox(kNoLink);
    return Result::NoLink;
  };
  // Only the plain cable kind is tested; any other kind, the modem choice included, fails here
  // before anything is opened or sent.
  if (link_.Fields().LinkKind != LinkKind::RS232) return noLink();
  link_.OpenLink();
  TComPort* port = link_.Port();
  // A port that did not open cannot answer; no point in waiting 20 s.
  if (!port || !port->IsOpen()) return noLink();

  port->SendByte('n');
  const int64_t start = host.clock.MonotonicMs();
  int nextResend = kResendEverySeconds;
  for (;;) {
    if (port->GetStatus() & TComPortBase::kInputWaiting) break;
    if (ByteTransport* t = port->Transport()) {
      t->WaitInput(kStepMs);
    } else {
      host.clock.SleepMs(kStepMs);
    }
    host.pump.ProcessMessages();
    port = link_.Port();  // a handler may have closed the link
    if (!port) return noLink();
    const int64_t waited = host.clock.MonotonicMs() - start;
    show("ждем " + std::to_string(waited / 1000) + " сек");
    // Resends fall at rounded seconds 5, 10 and 15, so silence costs four requests in all; lround
    // makes 4500 ms count as 5 s while the caption still reads 4 s.
    if (nextResend <= kLastResendSeconds && std::lround(waited / 1000.0) >= nextResend) {
      port->SendByte('n');
      nextResend += kResendEverySeconds;
    }
    if (waited > kWaitLimitMs) return noLink();
  }

  CurrentValuesRecord record;
  bool complete = true;
  for (int i = 0; i < CurrentValuesRecord::kSize; ++i) {
    // Every byte is read even after one times out; a nonzero Status only marks the record
    // incomplete, and the whole record is then rejected.
    record.Bytes[static_cast<size_t>(i)] = port->ReceiveByte(kByteTimeoutTicks);
    if (port->Status != 0) complete = false;
    host.pump.ProcessMessages();
    port = link_.Port();
    if (!port) return noLink();
  }
  const std::string now = FormatDateTime(host.clock.Now());
  // A record with a byte that never came is as bad as a wrong first byte.
  if (!complete || !record.Valid()) {
    show(now + " Принял некоректные данные");
    return Result::BadData;
  }
  show(now + " Данные приняты успешно");
  show(kIdleCaption);
  if (record.Bytes[3] == 'M') {
    host.dialogs.ShowMessageBox(TemperatureText(record.Temperature()));
    return Result::Temperature;
  }
  host.dialogs.ShowMessageBox(kNoLink);
  return Result::NoMedium;
}

}  // namespace vorn
