/*
 * Runs Modbus RTU transactions over the port's byte transport. ConfigurePort must succeed first.
 * Each transaction then goes SendFrame (wait for a quiet line, add the CRC, write, remember the
 * address and function) and ReceiveFrame (read until the frame checks or time runs out), with the
 * slave's exception code as the result. The tunnel calls build on register reads and writes. They
 * fill TransferBuffer at a caller-chosen offset and report through ModbusStatus, so only one
 * transaction may run at a time.
 */
#include "netmon/modbus/ModbusMaster.h"

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "common/Log.h"
#include "common/modbus/ModbusFrame.h"
#include "common/serial/TermiosTransport.h"

namespace vorn {

using namespace modbus;

namespace {

constexpr const char* kLog = "modbus";
constexpr const char* kFrames = "frames";
// A byte gap shorter than this is scheduling noise on a pseudo-terminal or a
// serial device server, not the end of a reply.
constexpr int64_t kIntervalFloorMs = 50;
// Quiet-line rounds are bounded: a line that never goes quiet fails the frame.
constexpr int64_t kQuietLimitUs = 1'000'000;

// Sleeps on the monotonic clock. When a signal interrupts the sleep, clock_nanosleep writes the
// time left back into ts, so the loop resumes with only the remainder. It returns the error number
// directly rather than through errno.
void NanoSleep(int64_t us) {
  if (us <= 0) return;
  timespec ts{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
  }
}

// Any mode other than 1 or 2 gives no parity.
char ParityChar(uint8_t mode) { return mode == 1 ? 'E' : mode == 2 ? 'O' : 'N'; }

}  // namespace

ModbusMaster::ModbusMaster(TComPortBase* port, Clock& clock)
    : port_(port), clock_(clock), sleep_(NanoSleep) {}

// All gaps go through sleep_, so a test can record them instead of sleeping.
void ModbusMaster::Gap(int64_t us) { sleep_(us); }

bool ModbusMaster::ConfigurePort(std::string* error) {
  ByteTransport* t = port_ ? port_->Transport() : nullptr;
  if (!t) {
    if (error) *error = "Порт не открыт";
    return false;
  }
  if (const std::string fault = t->Fault(); !fault.empty()) {
    if (error) *error = "Порт недоступен: " + fault;
    return false;
  }
  LineSettings s;
  s.baud = BaudRate;
  s.dataBits = 8;
  // Two stop bits force no parity, so a character stays 11 bits long either way: 1 start, 8 data,
  // then parity and 1 stop, or 2 stops.
  s.parity = StopBits == 2 ? 'N' : ParityChar(ParityMode);
  s.stopBits = StopBits == 2 ? 2 : 1;
  if (!t->ApplySettings(s)) {
    // termios has no constant for 14400, 28800 or 76800: set the exact rate.
    auto* tty = dynamic_cast<TermiosTransport*>(t);
    std::string why = "драйвер порта не принимает эти параметры";
    // Fallback for rates termios cannot name. The other settings go in at 9600 first, then the
    // termios2 call replaces only the rate. This works only on a TermiosTransport.
    LineSettings base = s;
    base.baud = 9600;
    if (!tty || !t->ApplySettings(base) || !SetExactRate(tty->Fd(), BaudRate, &why)) {
      // A port fault found at this point is reported as an unavailable port rather than a refused
      // rate.
      if (const std::string fault = t->Fault(); !fault.empty()) {
        if (error) *error = "Порт недоступен: " + fault;
        return false;
      }
      if (error)
        *error = "Скорость " + std::to_string(BaudRate) + " бит/с не устанавливается на порту (" +
                 why + ")";
      VORN_LOG(kLog, "rate " + std::to_string(BaudRate) + " refused: " + why);
      return false;
    }
  }
  port_->SetLines(TComPortBase::kDtrOn);
  // Drops anything queued under the old settings so the first reply read is not mixed with stale
  // bytes.
  t->FlushOutput();
  t->FlushInput();
  t->TakeLineErrors();
  port_->Status = TComPortBase::kStatusOk;
  return true;
}

int16_t ModbusMaster::SendFrame(const uint8_t* body, int length) {
  // A body under 2 bytes is also refused, since its address and function are read below.
  if (length > kMaxBody || length < 2) return kTooLong;
  ByteTransport* t = port_ ? port_->Transport() : nullptr;
  if (!t) return kShortReply;
  // A line that went away answers nothing: no waiting for replies on it.
  if (!t->Fault().empty()) return kShortReply;
  t->TakeLineErrors();
  // Wait for a quiet line: 3.5 characters with nothing arriving, then 4 more.
  const int64_t quiet = std::max<int64_t>(QuietGapUs(BaudRate), 1);
  for (int64_t waited = 0;; waited += quiet) {
    // Each round discards what is queued and then waits. Bytes that arrive during the wait mean
    // another station is still talking.
    t->FlushOutput();
    t->FlushInput();
    Gap(quiet);
    if (t->InputQueued() <= 0) break;
    if (waited >= kQuietLimitUs) {
      VORN_LOG(kLog, "line never went quiet");
      return kShortReply;
    }
  }
  Gap(FrameGapUs(BaudRate));
  const std::vector<uint8_t> frame = WithCrc(body, static_cast<size_t>(length));
  VORN_LOG(kFrames, "out " + log::Hex(frame.data(), frame.size()));
  // ReceiveFrame checks the reply against these two bytes.
  expectAddress_ = body[0];
  expectFunction_ = body[1];
  // A partial write counts as a failed transaction.
  if (t->Write(frame.data(), static_cast<int>(frame.size())) != static_cast<int>(frame.size())) {
    VORN_LOG(kLog, "write failed");
    return kShortReply;
  }
  return kOk;
}

// Waits up to the fixed part plus the per-byte part for the reply's data and CRC. At 1200, six
// registers expect 15 bytes, giving 500 + 1 × 17 = 517 ms. At 9600 both per-byte values round to
// 0, so only 500 ms remains, and the byte gap is raised to the 50 ms floor.
int16_t ModbusMaster::ReceiveFrame(uint8_t* destination, int expectedAfterHeader) {
  ByteTransport* t = port_ ? port_->Transport() : nullptr;
  if (!t) return kShortReply;
  t->TakeLineErrors();
  const ReadTimeouts to = Timeouts();
  const int64_t start = clock_.MonotonicMs();
  const int64_t deadline = start + to.constantMs + to.multiplierMs * (expectedAfterHeader + 2);
  const int64_t interval = std::max(to.intervalMs, kIntervalFloorMs);
  std::array<uint8_t, kMaxBody + 8> buf{};
  size_t got = 0;
  FrameCheck check;
  t->ExpectInput(expectedAfterHeader + 2);
  for (;;) {
    // CheckReply reports NeedMore until the frame is whole. Once it knows the frame length, the
    // reads ask for exactly the bytes still missing, and never more.
    check = CheckReply(buf.data(), got, static_cast<size_t>(expectedAfterHeader));
    if (check.state != FrameState::NeedMore) break;
    const size_t want = check.length ? check.length : 2;
    // A declared length beyond the buffer ends the read, and the reply is treated as short.
    if (want > buf.size()) break;
    const int64_t now = clock_.MonotonicMs();
    int64_t left = deadline - now;
    // After the first byte, a silence longer than the byte gap ends the reply even before the
    // deadline.
    if (got > 0) left = std::min(left, interval);
    if (left <= 0) break;
    if (!t->WaitInput(left)) break;
    const int n = t->Read(buf.data() + got, static_cast<int>(want - got));
    if (n < 0) break;
    got += static_cast<size_t>(n);
  }
  t->ExpectInput(0);
  VORN_LOG(kFrames, "in  " + log::Hex(buf.data(), got));
  if (check.state == FrameState::NeedMore) return kShortReply;
  if (check.state == FrameState::Invalid) return kBadCrc;
  // A reply that is not from the slave asked, or to another function, is
  // as good as garbled.
  if (buf[0] != expectAddress_ || (buf[1] & 0x7F) != expectFunction_) return kBadCrc;
  // Copies the frame from the address on and leaves out its two CRC bytes. The destination must
  // hold that many bytes.
  std::memcpy(destination, buf.data(), check.length - 2);
  return kOk;
}

// A set high bit in the function byte marks an exception reply, whose next byte is the code.
// Otherwise the result is 0, that is kOk.
uint8_t ModbusMaster::ExceptionCode(const uint8_t* frame) {
  return (frame[1] & 0x80) ? frame[2] : 0;
}

// The result is kOk, a negative frame-layer code, or the slave's positive exception code.
int16_t ModbusMaster::Transact(const std::vector<uint8_t>& body, uint8_t* reply,
                               int expectedAfterHeader) {
  int16_t rc = SendFrame(body.data(), static_cast<int>(body.size()));
  if (rc != kOk) return rc;
  rc = ReceiveFrame(reply, expectedAfterHeader);
  if (rc != kOk) return rc;
  return ExceptionCode(reply);
}

// Quantity is at most 123, so its high byte is always 0. The reply holds a byte count, the data
// and the CRC: 2 × 6 + 3 = 15 bytes for six registers.
int16_t ModbusMaster::ReadRegisters(uint8_t slave, uint8_t* destination, uint16_t first,
                                    uint16_t quantity) {
  if (quantity == 0 || quantity > kMaxReadRegisters) return kTooLong;
  const std::vector<uint8_t> body{slave,
                                  0x03,
                                  static_cast<uint8_t>(first >> 8),
                                  static_cast<uint8_t>(first),
                                  0,
                                  static_cast<uint8_t>(quantity)};
  std::array<uint8_t, kMaxBody + 8> reply{};
  const int16_t rc = Transact(body, reply.data(), 2 * quantity + 3);
  if (rc != kOk) return rc;
  // A byte count that does not match the request is treated like a garbled reply.
  if (reply[2] != 2 * quantity) return kBadCrc;
  std::memcpy(destination, reply.data() + 3, 2u * quantity);
  return kOk;
}

int16_t ModbusMaster::WriteRegisters(uint8_t slave, const uint8_t* data, uint16_t first,
                                     int byteCount, uint16_t quantity) {
  // A byte count of at most 243 keeps the body, with its 7 header bytes, within 250.
  if (byteCount < 0 || byteCount > kMaxBody - 7) return kTooLong;
  std::vector<uint8_t> body{slave,
                            0x10,
                            static_cast<uint8_t>(first >> 8),
                            static_cast<uint8_t>(first),
                            0,
                            static_cast<uint8_t>(quantity),
                            static_cast<uint8_t>(byteCount)};
  body.insert(body.end(), data, data + byteCount);
  std::array<uint8_t, 16> reply{};
  // The echo of start and quantity plus the CRC is 6 bytes. Its content is not checked; only the
  // status counts.
  return Transact(body, reply.data(), 6);
}

int16_t ModbusMaster::ProbeNode(uint8_t slave, uint16_t* echoed) {
  // Function 8 with subfunction 0 asks the slave to echo the data word 0x2143.
  const std::vector<uint8_t> body{slave, 0x08, 0x00, 0x00, 0x21, 0x43};
  std::array<uint8_t, 16> reply{};
  const int16_t rc = Transact(body, reply.data(), 6);
  if (rc == kOk && echoed) *echoed = static_cast<uint16_t>(reply[4] << 8 | reply[5]);
  return rc;
}

int16_t ModbusMaster::TunnelWrite(uint8_t slave, const uint8_t* bytes, int n) {
  // The byte count is bounded by 242.
  if (n <= 0 || n > kMaxBody - 8) return kTooLong;
  const uint16_t quantity = static_cast<uint16_t>((n + 1) / 2);
  std::vector<uint8_t> data(bytes, bytes + n);
  data.resize(2u * quantity, 0);  // an odd count carries one padding byte
  // The register number carries the parity of the byte count. Three bytes go to register 1 as 2
  // registers of 4 bytes, the last being padding.
  return WriteRegisters(slave, data.data(), static_cast<uint16_t>(n & 1), 2 * quantity, quantity);
}

// Seventeen bytes read 9 registers from register 1, and 130 bytes read 65 from register 0. Only n
// bytes are copied, so the padding byte is dropped.
int16_t ModbusMaster::TunnelRead(uint8_t slave, uint8_t* destination, int n) {
  if (n <= 0) return kTooLong;
  const uint16_t quantity = static_cast<uint16_t>((n + 1) / 2);
  std::array<uint8_t, 2 * kMaxReadRegisters> data{};
  // More than 246 bytes would need more than 123 registers.
  if (quantity > kMaxReadRegisters) return kTooLong;
  const int16_t rc = ReadRegisters(slave, data.data(), static_cast<uint16_t>(n & 1), quantity);
  if (rc == kOk) std::memcpy(destination, data.data(), static_cast<size_t>(n));
  return rc;
}

// Writes "SYS", reads the 17-byte answer, then writes one budget byte. ModbusStatus stays
// kHandshakeNotLetter unless all three steps succeed and the first answer byte is an uppercase
// letter. The 16 bytes after it are stored even when it is not.
uint8_t ModbusMaster::TunnelHandshake() {
  ModbusStatus = kHandshakeNotLetter;
  static const uint8_t kSys[] = {'S', 'Y', 'S'};
  if (TunnelWrite(ModbusSlave, kSys, 3) != kOk) return 0;
  uint8_t answer[17] = {};
  if (TunnelRead(ModbusSlave, answer, 17) != kOk) return 0;
  const uint8_t budget = 0;  // no session budget through the tunnel
  if (TunnelWrite(ModbusSlave, &budget, 1) != kOk) return 0;
  std::memcpy(TransferBuffer.data() + kHandshakeStore, answer + 1, 16);
  if (answer[0] >= 'A' && answer[0] <= 'Z') ModbusStatus = kOk;
  VORN_LOG(kLog,
           "handshake of " + std::to_string(ModbusSlave) + ": " + std::to_string(ModbusStatus));
  return answer[0];
}

// Each of the four request bytes goes as its complement followed by itself: 'R', address 0 and
// count 240 give FE 01 AD 52 FF 00 0F F0. The reply read is count + 2 bytes (242, that is 121
// registers), and only the first count bytes are kept.
void ModbusMaster::TunnelReadArea(uint8_t letter, uint8_t address, uint8_t count, int offset) {
  // 0 would mean 256 bytes, which no reply frame holds.
  if (count == 0 || count + 2 > 2 * kMaxReadRegisters || offset < 0 ||
      offset + count > kTransferSize) {
    ModbusStatus = kTooLong;
    return;
  }
  const uint8_t request[] = {0x01, letter, address, count};
  uint8_t paired[8];
  for (int i = 0; i < 4; ++i) {
    paired[2 * i] = static_cast<uint8_t>(~request[i]);
    paired[2 * i + 1] = request[i];
  }
  ModbusStatus = TunnelWrite(ModbusSlave, paired, 8);
  if (ModbusStatus != kOk) return;
  std::array<uint8_t, 2 * kMaxReadRegisters> data{};
  ModbusStatus = TunnelRead(ModbusSlave, data.data(), count + 2);
  if (ModbusStatus == kOk) std::memcpy(TransferBuffer.data() + offset, data.data(), count);
}

void ModbusMaster::TunnelReadFlash(uint8_t sector, uint16_t address, uint8_t count, int offset) {
  // A direct count of 0 means 256, and 258 bytes exceed one read, so it is refused here.
  // TunnelReadFlashBlocks splits it instead.
  const int n = count == 0 ? 256 : count;
  if (n + 2 > 2 * kMaxReadRegisters || offset < 0 || offset + n > kTransferSize) {
    ModbusStatus = kTooLong;
    return;
  }
  const uint8_t request[] = {
      0x01, 'F', static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), sector, count};
  uint8_t paired[12];
  for (int i = 0; i < 6; ++i) {
    paired[2 * i] = static_cast<uint8_t>(~request[i]);
    paired[2 * i + 1] = request[i];
  }
  ModbusStatus = TunnelWrite(ModbusSlave, paired, 12);
  if (ModbusStatus != kOk) return;
  std::array<uint8_t, 2 * kMaxReadRegisters> data{};
  ModbusStatus = TunnelRead(ModbusSlave, data.data(), n + 2);
  if (ModbusStatus == kOk) std::memcpy(TransferBuffer.data() + offset, data.data(), n);
}

// Any count above 128 goes as 128 bytes and then the rest, at address + 128 and offset + 128. For
// example, 234 goes as 128 and 106, and 0 goes as 128 and 128. If the first request fails, the
// second is not sent.
void ModbusMaster::TunnelReadFlashBlocks(uint8_t sector, uint16_t address, uint8_t count,
                                         int offset) {
  const int n = count == 0 ? 256 : count;
  if (n > kMaxTunnelChunk) {
    TunnelReadFlash(sector, address, kMaxTunnelChunk, offset);
    if (ModbusStatus != kOk) return;
    TunnelReadFlash(sector, static_cast<uint16_t>(address + kMaxTunnelChunk),
                    static_cast<uint8_t>(n - kMaxTunnelChunk), offset + kMaxTunnelChunk);
    return;
  }
  TunnelReadFlash(sector, address, static_cast<uint8_t>(n), offset);
}

}  // namespace vorn
