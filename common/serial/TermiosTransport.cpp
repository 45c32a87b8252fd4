#include "common/serial/TermiosTransport.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vorn {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepMs(int64_t ms) {
  if (ms > 0) poll(nullptr, 0, static_cast<int>(ms));
}

speed_t SpeedOf(int baud) {
  switch (baud) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 134:
      return B134;
    case 150:
      return B150;
    case 200:
      return B200;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return 0;
  }
}

// No modem lines (pseudo-terminal, some adapters): not a broken port.
bool NoLines(int err) { return err == ENOTTY || err == EINVAL; }

// A device that went away (unplugged adapter, closed pseudo-terminal).
bool Gone(int err) { return err == EIO || err == ENXIO || err == ENODEV || err == EBADF; }

constexpr const char* kHangUp = "линия отключена (hang-up)";

}  // namespace

TermiosTransport::~TermiosTransport() {
  if (fd_ < 0) return;
  // The exclusive mark stays on a pseudo-terminal after close; without this a
  // reopening by an ordinary user would be refused.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
}

std::unique_ptr<TermiosTransport> TermiosTransport::Open(const std::string& path,
                                                         std::string* error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    if (error) *error = path + " is not a serial device";
    close(fd);
    return nullptr;
  }
  // Exclusive: a second program on the port would steal replies; not every
  // driver knows it.
  ioctl(fd, TIOCEXCL);
  return std::unique_ptr<TermiosTransport>(new TermiosTransport(fd));
}

bool TermiosTransport::ApplySettings(const LineSettings& s) {
  const speed_t speed = SpeedOf(s.baud);
  if (speed == 0 || s.dataBits < 5 || s.dataBits > 8) return false;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) {
    if (Gone(errno)) NoteFault(std::strerror(errno));
    return false;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  switch (s.dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (s.parity == 'E') t.c_cflag |= PARENB;
  if (s.parity == 'O') t.c_cflag |= PARENB | PARODD;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    if (Gone(errno)) NoteFault(std::strerror(errno));
    return false;
  }
  baud_ = s.baud;
  return true;
}

int TermiosTransport::InputQueued() {
  // Bytes already taken from the driver come first; the driver is asked
  // only when they are used up.
  if (pending_ > 0) return pending_;
  int n = 0;
  return ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
}

int TermiosTransport::OutputQueued() {
  int n = 0;
  return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

bool TermiosTransport::WaitInput(int64_t timeoutMs) {
  if (pending_ > 0) return true;
  const int64_t deadline = NowMs() + std::max<int64_t>(timeoutMs, 0);
  for (;;) {
    const int64_t left = std::max<int64_t>(deadline - NowMs(), 0);
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && (p.revents & POLLIN) && InputQueued() > 0) {
      CollectFewMore(deadline);
      return true;
    }
    if (r > 0) {
      // Hang-up or error with nothing to read: stay quiet for the rest of the
      // time instead of spinning on a dead line.
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) NoteFault(kHangUp);
      SleepMs(deadline - NowMs());
    }
    return InputQueued() > 0;
  }
}

// Waking the reader for every byte of a reply costs more CPU than the line
// itself at 9600 baud. Like a UART's receive FIFO threshold, let a few bytes
// gather first; this delays the end of a reply by at most a few byte times.
void TermiosTransport::CollectFewMore(int64_t deadlineMs) {
  // Without a hint a few bytes; with one, up to what is still expected, so
  // the end of a reply is not delayed at all.
  constexpr int kGatherBytes = 8;
  constexpr int kMaxGatherBytes = 64;
  const int want = expected_ > 0 ? std::min(expected_, kMaxGatherBytes) : kGatherBytes;
  const int queued = InputQueued();
  if (queued <= 0 || queued >= want) return;
  int64_t us = int64_t{want - queued} * 10 * 1000000 / std::max(baud_, 1);
  us = std::min<int64_t>(us, std::max<int64_t>(deadlineMs - NowMs(), 0) * 1000);
  if (us <= 0) return;
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool TermiosTransport::WaitOutputDrained(int64_t timeoutMs) {
  const int64_t deadline = NowMs() + std::max<int64_t>(timeoutMs, 0);
  for (;;) {
    const int q = OutputQueued();
    if (q <= 0) return true;  // a driver that cannot tell is taken as drained
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    // Sleep about as long as the queued characters take on the wire.
    const int64_t wire = std::max<int64_t>(1, int64_t{q} * 10 * 1000 / std::max(baud_, 1));
    SleepMs(std::min(wire, left));
  }
}

int TermiosTransport::Read(uint8_t* buf, int n) {
  if (n <= 0) return 0;
  if (pending_ == 0) {
    // One system call for all that has arrived, not one per byte.
    for (;;) {
      const ssize_t r = read(fd_, inbox_, sizeof inbox_);
      if (r >= 0) {
        head_ = 0;
        pending_ = static_cast<int>(r);
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      if (Gone(errno)) NoteFault(std::strerror(errno));
      return -1;
    }
  }
  const int take = std::min(n, pending_);
  std::memcpy(buf, inbox_ + head_, static_cast<size_t>(take));
  head_ += take;
  pending_ -= take;
  expected_ = std::max(expected_ - take, 0);
  return take;
}

int TermiosTransport::Write(const uint8_t* buf, int n) {
  int done = 0;
  const int64_t deadline = NowMs() + 1000;
  while (done < n) {
    const ssize_t r = write(fd_, buf + done, static_cast<size_t>(n - done));
    if (r > 0) {
      done += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) {
      if (Gone(errno)) NoteFault(std::strerror(errno));
      return -1;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  return done;
}

bool TermiosTransport::SetModemBit(int bit, bool on) {
  if (noModemLines_) return true;
  if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return true;
  if (!NoLines(errno)) return false;
  noModemLines_ = true;
  return true;
}

bool TermiosTransport::SetDtr(bool on) { return SetModemBit(TIOCM_DTR, on); }
bool TermiosTransport::SetRts(bool on) { return SetModemBit(TIOCM_RTS, on); }

ModemLines TermiosTransport::GetModemLines() {
  int bits = 0;
  if (noModemLines_) return ModemLines{};
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    if (NoLines(errno)) {
      noModemLines_ = true;
      return ModemLines{};
    }
    return ModemLines{false, false, false, false, true};
  }
  ModemLines m;
  m.cts = (bits & TIOCM_CTS) != 0;
  m.dsr = (bits & TIOCM_DSR) != 0;
  m.carrier = (bits & TIOCM_CD) != 0;
  m.ring = (bits & TIOCM_RI) != 0;
  return m;
}

uint16_t TermiosTransport::TakeLineErrors() {
  serial_icounter_struct c{};
  if (noLineCounts_) return 0;
  if (ioctl(fd_, TIOCGICOUNT, &c) != 0) {
    if (NoLines(errno)) noLineCounts_ = true;
    return 0;
  }
  uint16_t bits = 0;
  if (haveCounts_) {
    if (c.overrun != lastOverrun_) bits |= kLineOverrun;
    if (c.parity != lastParity_) bits |= kLineParity;
    if (c.frame != lastFrame_) bits |= kLineFraming;
    if (c.brk != lastBrk_) bits |= kLineBreak;
  }
  haveCounts_ = true;
  lastOverrun_ = c.overrun;
  lastParity_ = c.parity;
  lastFrame_ = c.frame;
  lastBrk_ = c.brk;
  return bits;
}

void TermiosTransport::NoteFault(const std::string& why) {
  if (fault_.empty()) fault_ = why;
}

std::string TermiosTransport::Fault() {
  if (!fault_.empty() || pending_ > 0) return fault_;
  // A hang-up is seen without waiting: the other end of a pseudo-terminal
  // closed, or the adapter was unplugged.
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0 || n <= 0) NoteFault(kHangUp);
  }
  return fault_;
}

bool TermiosTransport::FlushInput() {
  pending_ = 0;
  expected_ = 0;
  head_ = 0;
  return tcflush(fd_, TCIFLUSH) == 0;
}

bool TermiosTransport::FlushOutput() { return tcflush(fd_, TCOFLUSH) == 0; }

}  // namespace vorn
