#pragma once
// The byte pipe under a serial port object: a real UART (termios), a serial
// device server over TCP, or a scripted line in tests. The port object keeps
// the protocol rules; a transport only moves bytes and reports line state.
#include <cstdint>
#include <string>

namespace vorn {

struct LineSettings {
  int baud = 9600;
  int dataBits = 8;
  char parity = 'N';  // 'N', 'E' or 'O'
  int stopBits = 1;   // 1 or 2
};

struct ModemLines {
  bool cts = true;
  bool dsr = true;
  bool carrier = true;
  bool ring = false;
  // The lines could not be read although the port has them (an unplugged
  // USB adapter answers EIO): the port is gone, not "all lines on".
  bool failed = false;
};

// Line error bits as the port's status word carries them.
enum LineErrorBits : uint16_t {
  kLineOverrun = 0x02,
  kLineParity = 0x04,
  kLineFraming = 0x08,
  kLineBreak = 0x10,
};

class ByteTransport {
 public:
  virtual ~ByteTransport() = default;

  virtual bool ApplySettings(const LineSettings& settings) = 0;
  // Bytes waiting to be read / still to be sent; -1 when the query failed.
  virtual int InputQueued() = 0;
  virtual int OutputQueued() = 0;
  // Blocks until at least one byte can be read or timeoutMs passed; true when
  // a byte is there. Never returns early without data before the timeout.
  virtual bool WaitInput(int64_t timeoutMs) = 0;
  // Blocks until the output queue is empty or timeoutMs passed.
  virtual bool WaitOutputDrained(int64_t timeoutMs) = 0;
  // Reads at most n bytes that are already queued; never blocks. -1 on failure.
  virtual int Read(uint8_t* buf, int n) = 0;
  virtual int Write(const uint8_t* buf, int n) = 0;
  // Lines a transport does not have are accepted as set.
  virtual bool SetDtr(bool on) = 0;
  virtual bool SetRts(bool on) = 0;
  virtual ModemLines GetModemLines() = 0;
  // Line error bits seen since the previous call.
  virtual uint16_t TakeLineErrors() = 0;
  virtual bool FlushInput() = 0;
  // Drops what is written but not yet sent; transports without a queue of
  // their own have nothing to drop.
  virtual bool FlushOutput() { return true; }
  // A hint that `bytes` more bytes are expected now (0: nothing known). A
  // transport may let them gather before waking the reader; without the hint
  // it wakes for every few bytes.
  virtual void ExpectInput(int bytes) { (void)bytes; }
  // Why the line is gone for good (a hang-up, a device that went away, a
  // server that closed the connection); empty while it works. Such a port
  // only works again once it is closed and opened anew.
  virtual std::string Fault() { return {}; }
};

}  // namespace vorn
