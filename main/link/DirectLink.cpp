/*
 * Runs the direct-cable service protocol: opening and reopening the port with an optional modem
 * dial, the SYS handshake that enters service mode and reads the serial number, chunked clock and
 * flash reads checked by the device checksum, block writes and current-values requests. Failures
 * travel through the host's AbortCode and the port's Status; most steps test both, so after a stop
 * or line error later reads in the same step are skipped. Port state persists across calls:
 * SessionBudget counts requests left in the service session, and SpeedHistory keeps the last eight
 * speeds. Pump keeps the interface responsive during waits.
 */
#include "main/link/DirectLink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "common/CodePage.h"
#include "common/DateTime.h"
#include "common/serial/PortNames.h"
#include "main/link/DeviceCrc.h"

namespace vorn {

namespace {

// A device that keeps talking must not hold the port reset forever.
constexpr int kResetDiscardLimit = 8192;
constexpr int kFlushRounds = 269;

// Packs 0–99 as two BCD digits, e.g. 59 becomes 0x59.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// The handshake's answer letter ('S', 'E', another, or 0 without a port).
ServiceEntry EntryOf(char answer) {
  // Only 'S' enters; 0, which the handshake returns without a port, means no result; any other
  // letter is a bad answer.
  if (answer == 'S') return ServiceEntry::Entered;
  return answer == 0 ? ServiceEntry::NoResult : ServiceEntry::BadAnswer;
}

// Observed by nobody.
ReadObserver silentReads;

}  // namespace

DirectLink::DirectLink(Host& host, LinkFields& fields)
    : host_(host), fields_(fields), trace_(&host.view) {
  // Installs the do-nothing observer, so observer_ is never null in the read loop.
  SetReadObserver(nullptr);
}

void DirectLink::SetReadObserver(ReadObserver* observer) {
  observer_ = observer ? observer : &silentReads;
}

DirectLink::~DirectLink() = default;

void DirectLink::BeginTransfer() {
  host_.AbortCode = AbortCode::None;
  host_.UserAbort = false;
}

void DirectLink::Log(const std::string& line) { trace_.AddLine(TransferList::EventLog, line); }

void DirectLink::Show(TransferLabel label, const std::string& text) { trace_.SetText(label, text); }

void DirectLink::Pump() { host_.pump.ProcessMessages(); }

void DirectLink::PauseMs(int64_t ms) {
  // Sleeps in steps of at most 100 ms, pumping messages after each, and stops early once AbortCode
  // is set; e.g. 250 ms sleeps 100, 100, 50.
  for (int64_t done = 0; done < ms && host_.AbortCode == AbortCode::None; done += 100) {
    host_.clock.SleepMs(std::min<int64_t>(100, ms - done));
    Pump();
  }
}

// Without a port a read yields 0 instead of touching the port.
uint8_t DirectLink::Read(uint16_t ticks) { return port_ ? port_->ReceiveByte(ticks) : 0; }

std::unique_ptr<TComPort> DirectLink::CreatePort(std::string* error) {
  std::unique_ptr<ByteTransport> t;
  // A transport factory in the settings takes precedence; otherwise an explicit port name is used,
  // and only without one is the COM number resolved.
  if (settings_.OpenTransport) {
    t = settings_.OpenTransport(error);
  } else {
    const std::string name = settings_.PortName.empty()
                                 ? ResolveComPort(settings_.ComPortNo, settings_.ProgramDir)
                                 : ResolvePortName(settings_.PortName, settings_.ProgramDir);
    t = OpenPortTransport(name, error);
  }
  // A port object is created even when opening the transport failed.
  return std::make_unique<TComPort>(std::move(t), host_.clock, &host_.pump, &trace_);
}

bool DirectLink::OpenLink() {
  OpenDirectPort();
  return fields_.Connected;
}

void DirectLink::OpenDirectPort() {
  // AbortCode is left alone here: a stop pressed during the handshake's retry
  // pause must survive the reopening that follows it.
  bool carrier = false;
  // With a modem, an existing port counts as usable only while carrier is detected; carrier also
  // decides below whether to dial.
  if (settings_.Modem() && port_) {
    carrier = port_->CarrierDetect() == TComPortBase::kCarrier;
    port_->Status = carrier ? TComPortBase::kStatusOk : TComPortBase::kStatusNoCarrier;
  }
  // An already working port is kept as is and not reset.
  if (port_ && port_->Status == 0) {
    fields_.Connected = true;
    return;
  }
  FreePort();
  fields_.Connected = false;
  LastOpenError.clear();
  // The old port is freed first, so only one port exists at a time.
  port_ = CreatePort(&LastOpenError);
  ResetPort();
  // Dialling needs a modem setup, no carrier on the previous port, and a modem controller.
  const bool dialled = settings_.Modem() && !carrier && modem_;
  if (dialled) modem_->DialModem(*this);
  // Connected follows the new port's Status, then is forced false after a modem failure or any
  // abort raised around this dial.
  if (port_) fields_.Connected = port_->Status == 0;
  // A failed dial, or one the user stopped, leaves no call to talk over.
  if (host_.AbortCode == AbortCode::ModemFailed ||
      (dialled && host_.AbortCode != AbortCode::None)) {
    fields_.Connected = false;
  }
  if (port_) {
    // Every fresh port takes its timeout from the settings and starts with LongWait off.
    port_->BaseTimeout = static_cast<uint32_t>(settings_.ResponseTimeout);
    port_->LongWait = false;
  }
}

void DirectLink::CloseLink() {
  // Only the RS232 kind hangs up a modem and pumps messages; other kinds just free the port.
  if (fields_.LinkKind == LinkKind::RS232) {
    if (settings_.Modem() && modem_) modem_->HangUpModem(*this);
    FreePort();
    Pump();
  } else {
    FreePort();
  }
}

void DirectLink::FreePort() { port_.reset(); }

void DirectLink::ResetPort() {
  if (!port_) return;
  port_->SetParams(12, 8, 0, 1);
  // A port that could not be configured stays failed; raising the lines
  // would otherwise clear its status.
  if (port_->Status != 0) return;
  port_->SetLines(TComPortBase::kDtrOn | TComPortBase::kRtsOn);
  host_.clock.SleepMs(100);
  // After raising DTR and RTS and 100 ms for the line to settle, pending input is discarded byte
  // by byte, at most kResetDiscardLimit bytes.
  for (int n = 0; n < kResetDiscardLimit && (port_->GetStatus() & TComPortBase::kInputWaiting);
       ++n) {
    port_->ReceiveByte(10);
  }
}

void DirectLink::SendPair(uint8_t b) {
  if (!port_) return;
  // Each byte goes out as its complement followed by itself, e.g. 0x46 is sent as 0xB9 0x46.
  port_->SendByte(static_cast<uint8_t>(b ^ 0xFF));
  port_->SendByte(b);
}

ServiceEntry DirectLink::EnterServiceMode(uint8_t budget) {
  // A session with budget left and a previous measured speed (slot 1, the one before the latest)
  // of at least kMinSpeed is reused without a handshake.
  if (port_ && port_->SessionBudget != 0 && port_->SpeedHistory[1] >= kMinSpeed) {
    return ServiceEntry::Entered;
  }
  char a = 0;
  // An exception from the handshake is reported in a dialog and treated as a bad answer.
  try {
    a = Handshake(budget);
  } catch (const std::exception&) {
    host_.dialogs.AskYesNo("Исключение 2. При установки связи с прибораом.", "Ошибка", 3);
    a = 'E';
  }
  return EntryOf(a);
}

// Sends SYS and expects 'S', seven ident bytes, a separator, seven serial bytes and a closing
// byte; on success Completion sends the budget. Otherwise one retry follows after a pause and a
// buffer flush. A failed retry counts in RepeatConnectDevice. Returns the answer letter, or 0
// without a port.
char DirectLink::Handshake(uint8_t budget) {
  OpenLink();
  if (!port_) return 0;
  const uint16_t t = static_cast<uint16_t>(port_->BaseTimeout);
  auto ok = [&] { return port_ && port_->Status == 0; };
  auto running = [&] { return host_.AbortCode == AbortCode::None; };

  // First attempt.
  for (char c : {'S', 'Y', 'S'}) port_->SendByte(static_cast<uint8_t>(c));
  port_->LongWait = true;
  // The first answer byte may take longer, so LongWait is on just for it and the timeout is
  // doubled.
  char a = static_cast<char>(Read(2 * t));
  port_->LongWait = false;
  if (!ok()) a = 'E';
  if (running() && ok()) {
    std::string ident;
    for (int i = 0; i < 7; ++i) {
      ident += static_cast<char>(ConvertDeviceChar(Read(2 * t), 1));
      if (!ok()) {
        a = 'E';
        break;
      }
    }
  }
  if (running() && ok()) Read(2 * t);  // separator
  if (!ok()) {
    Show(TransferLabel::SpeedText, "Плохая связь с прибором");
    Log("Плохая связь с прибором. Нет ответа на SYS");
    a = 'E';
  }
  auto readSerial = [&](uint16_t ticks) {
    for (int i = 0; i < 7; ++i) {
      const uint8_t c = ConvertDeviceChar(Read(ticks), 1);
      if (!ok()) break;
      // Only digits are kept, at most 10, so stray bytes in the serial field are dropped.
      if (c >= '0' && c <= '9' && port_->Serial.size() < 10) port_->Serial += static_cast<char>(c);
    }
  };
  port_->Serial.clear();
  if (a == 'S' && running() && ok()) readSerial(t);
  if (running() && ok()) Read(2 * t);  // closing byte
  if (a == 'S' && ok()) return Completion(a, budget);

  // Retry attempt, with a pause that grows with the failures in a row.
  const int r = RepeatConnectDevice;
  Log("SYS2 пауза " + std::to_string(2 * r) + " сек");
  // The pause grows with failures in a row, e.g. RepeatConnectDevice 3 gives 6000 ms, cut short by
  // a stop.
  if (running()) PauseMs(2000LL * r);
  Show(TransferLabel::RetryLabel, "RepeatConnectDevice:=" + std::to_string(r));
  if (running()) Log("SYS2 очистка буфера");
  Show(TransferLabel::BufferState, "Очистка буфера");
  if (running() && ok()) {
    // The receive routine sets "Чист" once the line stayed quiet.
    for (int round = 0; round < kFlushRounds; ++round) {
      if (trace_.Text(TransferLabel::BufferState) == "Чист") break;
      if (ok()) {
        Read(t);
        host_.clock.SleepMs(10);
      }
      Pump();
    }
  }
  trace_.Clear(TransferList::EventLog);
  Log("SYS2 OUT");
  uint16_t extra = 120;
  // The port is reopened, or kept if still healthy, before the second SYS.
  OpenLink();
  if (!port_) return 0;
  for (char c : {'S', 'Y', 'S'}) {
    port_->SendByte(static_cast<uint8_t>(c));
    Log("send SYS2");
  }
  port_->LongWait = true;
  if (running() && ok()) a = static_cast<char>(Read(2 * t));
  trace_.Clear(TransferList::In);
  trace_.AddLine(TransferList::In, "SYS2 in ");
  port_->LongWait = false;
  if (!ok()) a = 'E';
  // extra lengthens the ident-byte timeout by 120 ticks only when the retry's first answer was 'S'
  // on a healthy line.
  if (a != 'S' || !ok()) extra = 0;
  if (a == 'S') trace_.AddLine(TransferList::In, "SYS2 in S Ok ");
  if (running() && ok()) {
    for (int i = 0; i < 7; ++i) {
      ConvertDeviceChar(Read(static_cast<uint16_t>(3 * t + extra)), 1);
      if (!ok()) {
        a = 'E';
        break;
      }
    }
  }
  if (running() && ok() && a == 'S') {
    Read(2 * t);  // separator
    if (!ok()) a = 'E';
    Log("SYS2 in 7 ");
  }
  port_->Serial.clear();
  if (running() && ok() && a == 'S') {
    readSerial(static_cast<uint16_t>(3 * t));
    trace_.AddLine(TransferList::In, "SYS2 in serial ");
  }
  if (a == 'S' && ok()) {
    Read(2 * t);  // closing byte
    if (a == 'S' && ok()) return Completion(a, budget);
  }

  ++RepeatConnectDevice;
  Show(TransferLabel::RetryLabel, "RepeatConnectDevice:=" + std::to_string(RepeatConnectDevice));
  // On the fifth failed handshake in a row the user is asked; the counter restarts at 0 either
  // way, and any answer but Yes sets NoAnswer.
  if (RepeatConnectDevice > 4) {
    const Answer choice =
        host_.dialogs.AskYesNo("Ошибка 3:Прибор не отвечает. Повторить попытку?", "Ошибка", 15);
    RepeatConnectDevice = 0;
    if (choice != Answer::Yes) {
      host_.AbortCode = AbortCode::NoAnswer;
      return a;
    }
  }
  // On continuing, Completion runs with the failed letter after a 2 s pause and reopen, so the
  // budget byte is sent even without an 'S'.
  PauseMs(2000);
  OpenLink();
  return Completion(a, budget);
}

char DirectLink::Completion(char a, uint8_t budget) {
  if (!port_) return 0;
  // A bad answer drops any serial read so far, so CurrentDeviceNumber keeps its old value.
  if (a == 'E') port_->Serial.clear();
  if (port_->Status != 0) return 0;
  port_->SendByte(budget);
  // SessionBudget is one more than the byte sent; each read request decrements it, and at 0 the
  // next read enters service mode again.
  port_->SessionBudget = budget + 1;
  Log("SYS BAD");
  Log("COM.SerialN");
  const std::string& serial = port_->Serial;
  if (!serial.empty() && serial[0] >= '0' && serial[0] <= '9') {
    unsigned long long value = 0;
    // The whole string must parse; leading zeros vanish through the number, e.g. "0001234" becomes
    // "1234". A good number also resets RepeatConnectDevice.
    const auto [end, ec] = std::from_chars(serial.data(), serial.data() + serial.size(), value);
    if (ec == std::errc() && end == serial.data() + serial.size()) {
      CurrentDeviceNumber = std::to_string(value).substr(0, 10);
      Show(TransferLabel::SerialLabel,
           "Номер прибора по SYS " + serial + " " + FormatDateTime(host_.clock.Now()));
      RepeatConnectDevice = 0;
    } else {
      host_.dialogs.AskYesNo("Ошбика 34. С прибора получен некорректный номер: " + serial, "Ошибка",
                             3);
    }
  }
  return a;
}

bool DirectLink::ReadRTC(uint8_t* dest, int address, int count) {
  return ReadDirect(ReadKind::Clock, dest, 0, address, count);
}

bool DirectLink::ReadFLASH(uint8_t* dest, int sector, int address, int count) {
  return ReadDirect(ReadKind::Flash, dest, sector, address, count);
}

bool DirectLink::EnsureSession(ReadKind kind, const std::string& noLink) {
  const bool flash = kind == ReadKind::Flash;
  // A failed port ends the session; if the link is also not connected the user is asked, and No
  // stops the transfer.
  if (!port_ || port_->Status != 0) {
    if (port_) port_->SessionBudget = 0;
    if (!fields_.Connected) {
      if (host_.dialogs.AskYesNo(noLink, "Подтверждение") != Answer::Yes) {
        host_.AbortCode = AbortCode::Stopped;
        return false;
      }
    }
  }
  if (!port_ || port_->SessionBudget == 0) {
    EnterServiceMode(flash ? kBudgetFlash : kBudgetClock);
    // For flash the budget becomes kBudgetFlash after the handshake, replacing the budget plus one
    // that Completion stored.
    if (flash && port_) port_->SessionBudget = kBudgetFlash;
    if (host_.AbortCode != AbortCode::None) return false;
    if (!port_) return false;
  }
  return true;
}

void DirectLink::SendRequest(ReadKind kind, int sector, int address, int chunk) {
  if (kind == ReadKind::Flash) {
    // Flash requests carry address low and high bytes, the sector in 3 bits and the length; clock
    // requests only address and length. Each byte goes as a pair, so 256 goes out as 0, e.g.
    // address 0x1234, sector 9 gives 0x34, 0x12, 1, 0.
    for (int b : {0x01, 0x46, address & 0xFF, (address >> 8) & 0xFF, sector & 7, chunk & 0xFF}) {
      SendPair(static_cast<uint8_t>(b));
    }
  } else {
    for (int b : {0x01, 0x52, address & 0xFF, chunk & 0xFF}) SendPair(static_cast<uint8_t>(b));
  }
}

DirectLink::Reply DirectLink::ReceiveReply(int chunk, uint8_t* into) {
  Reply r;
  // The reply's length is known: data and two checksum bytes.
  if (ByteTransport* t = port_->Transport()) t->ExpectInput(chunk + 2);
  for (int j = 0; j < chunk; ++j) {
    // The device may need a while to fetch the block before the first byte.
    port_->LongWait = j == 0;
    const uint8_t b = Read(10);
    port_->LongWait = false;
    // A byte that fails to arrive stops the loop with missing set; the checksum covers only the
    // bytes received.
    if (port_->Status != 0) {
      r.missing = true;
      break;
    }
    into[j] = b;
    DeviceCrc(r.crc, b);
    ++r.received;
  }
  if (port_->Status == 0) {
    const uint8_t lo = Read(10);
    if (port_->Status == 0) {
      const uint8_t hi = Read(10);
      // The device's checksum arrives low byte first and stays 0 if either byte is missing.
      r.sent = static_cast<uint16_t>(lo | (hi << 8));
    }
  }
  if (ByteTransport* t = port_->Transport()) t->ExpectInput(0);  // a short reply ends here
  return r;
}

bool DirectLink::RetryAfterFailure(int& failures, const std::string& noLink) {
  // Under an abort this returns true and the loop's own abort check ends the read; otherwise it
  // retries until 20 failures in a row.
  if (host_.AbortCode != AbortCode::None || ++failures < kFailuresBeforeQuestion) return true;
  // A device that keeps answering wrongly must not hold the read forever.
  failures = 0;
  if (host_.dialogs.AskYesNo(noLink, "Ошибка", 15) == Answer::Yes) return true;
  host_.AbortCode = AbortCode::Stopped;
  return false;
}

bool DirectLink::ReadDirect(ReadKind kind, uint8_t* dest, int sector, int address, int count) {
  // Count 0 means 256; longer counts are read in chunks of up to 256, e.g. 600 as 256, 256, 88.
  if (count == 0) count = 256;
  if (count < 0 || !dest) return false;
  const bool flash = kind == ReadKind::Flash;
  const int64_t start = host_.clock.MonotonicMs();
  int next = 0;
  int addr = address;
  int chunk = std::min(count, 256);
  int failures = 0;
  const std::string noLink = flash ? "Ошибка 11: Нет связи с прибором. Повторить попытку?"
                                   : "Ошибка 10: Нет связи с прибором. Повторить попытку?";
  observer_->Started(kind);
  std::vector<uint8_t> buf(256);

  while (chunk > 0) {
    Pump();
    observer_->Attempt(kind, chunk);
    if (!flash) Pump();
    if (host_.AbortCode != AbortCode::None) break;
    if (!EnsureSession(kind, noLink)) break;
    observer_->Sending(kind, chunk, port_->SessionBudget);
    // Each request spends one unit of the session budget before it is sent.
    --port_->SessionBudget;

    SendRequest(kind, sector, addr, chunk);
    const bool sendFailed = port_->Status != 0;
    const Reply reply = ReceiveReply(chunk, buf.data());
    if (reply.missing) observer_->ByteMissing(kind);
    observer_->ReplyChecked(kind, reply.sent, reply.crc, reply.received);
    uint16_t crc = reply.crc;
    // An empty flash reply never passes.
    if (flash && reply.sent == 0 && crc == 0 && reply.received == 0) crc = 1;
    // Only a complete reply counts, even when a partial one happens to agree.
    const bool complete = !reply.missing && reply.received == chunk && port_->Status == 0;
    const bool good = complete && reply.sent == crc;

    if (good) {
      if (flash) RepeatConnectDevice = 0;
      std::memcpy(dest + next, buf.data(), static_cast<size_t>(chunk));
      observer_->Stored(kind, next, next + chunk);
      // On success the destination offset and device address advance together; a failed chunk is
      // requested again at the same address.
      next += chunk;
      addr += chunk;
      if (next > count) host_.dialogs.ShowMessageBox("Ошибка 2:IB>Count");
      chunk = next >= count ? 0 : std::min(256, count - next);
      observer_->NextChunk(kind, chunk);
      failures = 0;
    }
    // The speed tested is the whole count over the elapsed time, while the text shows bytes stored
    // so far; slowness alone only informs the observer.
    const bool slow = MeasureSpeed(start, count, next) < kMinSpeed;
    if (!good || sendFailed || reply.missing || slow) observer_->Failed(kind, chunk);
    if (!good && !RetryAfterFailure(failures, noLink)) break;
  }
  // True only when every byte up to count was stored.
  return chunk == 0 && next == count;
}

bool DirectLink::WriteBlock(uint8_t letter, uint8_t address, uint8_t count, const uint8_t* data) {
  if (!port_) return false;
  // count 0 stands for 256 data bytes; four header bytes precede the data, each sent as a pair,
  // and a send failure stops the frame.
  const int n = count == 0 ? 256 : count;
  std::vector<uint8_t> frame = {0x02, letter, address, count};
  frame.insert(frame.end(), data, data + n);
  for (uint8_t b : frame) {
    SendPair(b);
    if (port_->Status != 0) break;
  }
  const uint8_t answer = Read(20);
  // Any answer but 'K' on a healthy line marks the port not acknowledged.
  if (port_->Status == 0 && answer != 'K') port_->Status = TComPortBase::kStatusNotAcknowledged;
  return port_->Status == 0;
}

void DirectLink::ClockBlock(TDateTime when, uint8_t block[10]) {
  const CivilDateTime c = DecodeDateTime(when);
  // Years from 2000 count from 2000, earlier ones from 1900, e.g. 2024 becomes 0x24 and 1999
  // becomes 0x99.
  const int year = c.year >= 2000 ? c.year - 2000 : c.year - 1900;
  // Bytes 1, 3, 5 and 6 stay zero.
  std::memset(block, 0, 10);
  block[0] = Bcd(c.second);
  block[2] = Bcd(c.minute);
  block[4] = Bcd(c.hour);
  block[7] = Bcd(c.day);
  block[8] = Bcd(c.month);
  block[9] = Bcd(year);
}

bool DirectLink::WriteDeviceClock(DeviceService& through) {
  uint8_t block[10];
  ClockBlock(host_.clock.Now(), block);
  // Opening and service mode go through the given service, while the block itself is written on
  // this object's port.
  through.OpenLink();
  if (port_) port_->Serial.clear();
  if (fields_.Connected) through.EnterServiceMode(kBudgetClockWrite);
  Log("SYS режим установлен");
  // Nothing is written after the user stopped the transfer.
  const bool ok = host_.AbortCode == AbortCode::None && WriteBlock('R', 0, 10, block);
  host_.dialogs.ShowMessageBox(ok ? "Процедура записи даты в прибор завершена. Опросите прибор "
                                    "повторно и убедитесь в правильности установленного времени."
                                  : "Ошибка записи времени в прибор");
  if (settings_.Modem() && modem_) modem_->HangUpModem(*this);
  return ok;
}

bool DirectLink::RequestCurrentValues(int limitMs, CurrentValuesRecord& record,
                                      const CurrentValuesWait& wait) {
  if (!port_) return false;
  port_->SendByte('n');
  const int64_t start = host_.clock.MonotonicMs();
  // The request is resent whenever elapsed time rounds to the next multiple of 5 s, the first from
  // 4.5 s.
  int nextResend = 5;
  for (;;) {
    // Waiting ends when input is pending, the limit passes, or the caller's stop flag returns
    // true.
    if (port_->GetStatus() & TComPortBase::kInputWaiting) break;
    const int64_t elapsed = host_.clock.MonotonicMs() - start;
    if (elapsed > limitMs) return false;
    if (wait.Stop && wait.Stop()) return false;
    if (ByteTransport* t = port_->Transport()) {
      // With a transport the wait blocks up to 20 ms for input; otherwise it sleeps 20 ms.
      t->WaitInput(20);
    } else {
      host_.clock.SleepMs(20);
    }
    Pump();
    const int64_t now = host_.clock.MonotonicMs() - start;
    if (wait.Waited) wait.Waited(static_cast<int>(now / 1000));
    if (std::lround(now / 1000.0) >= nextResend) {
      port_->SendByte('n');
      nextResend += 5;
    }
  }
  // All 48 bytes are read with a short timeout each; the record counts only if its first byte
  // carries the valid mark.
  for (int i = 0; i < CurrentValuesRecord::kSize; ++i) {
    record.Bytes[static_cast<size_t>(i)] = Read(10);
    if (port_->Status != 0) return false;  // a record with a missing byte is no record
  }
  return record.Valid();
}

int DirectLink::MeasureSpeed(int64_t startMs, int byteCount, int receivedBytes) {
  const double seconds = static_cast<double>(host_.clock.MonotonicMs() - startMs) / 1000.0;
  const auto rate = [seconds](int bytes) {
    // No elapsed time gives 1 instead of dividing by zero.
    return seconds <= 0 ? 1
                        : static_cast<int>(std::nearbyint(static_cast<double>(bytes) / seconds));
  };
  const int speed = rate(byteCount);
  if (!port_) return speed;
  int32_t* h = port_->SpeedHistory;
  // A first value of 0 means an empty history, filled with the new speed in all eight slots;
  // otherwise older values shift and the oldest drops.
  if (h[0] == 0) {
    std::fill(h, h + 8, speed);
  } else {
    std::memmove(h + 1, h, 7 * sizeof(int32_t));
    h[0] = speed;
  }
  if (receivedBytes >= 0) {
    Show(TransferLabel::SpeedText, std::to_string(rate(receivedBytes)) + " байт/сек");
    return speed;
  }
  // Without received bytes the text shows the eight-slot average, e.g. 800 and seven of 400 show
  // 450.
  int64_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += h[i];
  Show(TransferLabel::SpeedText,
       std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(sum) / 8))) +
           " байт/сек");
  return speed;
}

}  // namespace vorn
