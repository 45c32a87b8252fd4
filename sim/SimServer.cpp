/*
 * Runs a simulated device on one line, either a pseudo-terminal or a loopback TCP connection, in a
 * single ppoll loop. Bytes read from the host are stamped with the time they would finish arriving
 * at the configured baud rate. They are then passed to the modem, when there is one, or straight
 * to the protocol. Every reply byte is queued in out_ with its departure time and written once
 * that time has come. OpenPty or ListenTcp must succeed before Run, HandleSignals is optional, and
 * Stop ends Run through an eventfd. A host going away clears pending output and hangs up the
 * modem.
 */
#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace vorn::sim {

namespace {

// While no program holds the slave open, the master reports a hang-up on
// every poll; the server then looks again at this interval.
constexpr int64_t kHangUpRetryNs = 20'000'000;

// Appends the text for the current errno, so it must be called before anything else can change
// errno.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Splits nanoseconds into seconds and remainder, e.g. 1'500'000'000 becomes 1 s and 500'000'000
// ns; Run only passes values of 0 or more.
timespec ToTimespec(int64_t ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

}  // namespace

SimServer::SimServer(SimDevice& device, const ProtocolFaults& faults, const LineOptions& line,
                     std::optional<ModemOptions> modem)
    : device_(device), protocol_(device, faults), line_(line) {
  // A byte is 10 bits on the line, so its time is 10e9 / baud ns: 9600 baud gives 1'041'666 ns,
  // about 1.04 ms.
  if (line_.baud > 0) byteNs_ = 10'000'000'000LL / line_.baud;
  // The eventfd becomes readable once Stop writes to it, and Run then returns.
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (modem) {
    // The modem reaches the device through FeedDevice, so the protocol sees the same bytes and
    // writes the same traces as without a modem.
    modem_.emplace([this](uint8_t byte, int64_t monoMs,
                          std::vector<uint8_t>& reply) { FeedDevice(byte, monoMs, reply); },
                   *modem);
    modem_->SetTrace([this](const std::string& text) { Trace(text); });
  }
}

SimServer::~SimServer() {
  if (!link_.empty()) {
    // Remove the link only while it still points at our slave.
    char target[256];
    // readlink adds no terminating NUL, so the target is built from the returned length; a link
    // now aimed at some other terminal is left alone.
    const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == slave_) unlink(link_.c_str());
  }
  // Descriptors still at -1 were never opened and are skipped.
  for (int fd : {stopFd_, signalFd_, ptyFd_, listenFd_, connFd_}) {
    if (fd >= 0) close(fd);
  }
}

// CLOCK_MONOTONIC does not jump with wall-clock changes, so all scheduling in this file uses it.
int64_t SimServer::NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t SimServer::MonotonicMs() { return NowNs() / 1'000'000; }

// Creates a pseudo-terminal whose master this server keeps and whose slave the host program opens,
// optionally behind a symbolic link. On any failure the master is closed and nothing is stored.
bool SimServer::OpenPty(const std::string& link, std::string* slavePath, std::string* error) {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = Errno("cannot open a pseudo-terminal");
    return false;
  }
  char name[128];
  // grantpt and unlockpt must succeed before the slave can be opened; ptsname_r gives its path for
  // the link and for *slavePath.
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    *error = Errno("cannot prepare the pseudo-terminal");
    close(fd);
    return false;
  }
  // Raw mode on the slave side (set through the master): no echo of the
  // device's replies back to it, no line editing, all 256 byte values.
  termios tio{};
  // If the attributes cannot be read, the terminal keeps its current settings and is still used.
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
  }
  // Non-blocking so that ReadInput and WriteDue can drain or fill until EAGAIN without stalling
  // the loop.
  SetNonBlocking(fd);
  if (!link.empty()) {
    struct stat st;
    // An existing symbolic link is replaced; any other file at that path is refused, so it is
    // never deleted.
    if (lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        *error = link + " exists and is not a symbolic link; not replacing it";
        close(fd);
        return false;
      }
      unlink(link.c_str());
    }
    if (symlink(name, link.c_str()) != 0) {
      *error = Errno("cannot create the link " + link);
      close(fd);
      return false;
    }
    link_ = link;
  }
  ptyFd_ = fd;
  slave_ = name;
  // No program holds the slave yet, so the line starts hung up; Run probes for a host before
  // polling the master for data.
  ptyHungUp_ = true;
  if (slavePath) *slavePath = name;
  return true;
}

// Listens on the loopback address only. With port 0 the kernel picks a free port, and getsockname
// reports the one actually bound through *boundPort.
bool SimServer::ListenTcp(int port, int* boundPort, std::string* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = Errno("cannot create a socket");
    return false;
  }
  const int one = 1;
  // SO_REUSEADDR lets a restart bind a port whose old connections are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The backlog of 4 lets further clients wait in the queue, since Run stops polling the listener
  // while a connection is open.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    *error = Errno("cannot listen on 127.0.0.1:" + std::to_string(port));
    close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (boundPort) *boundPort = ntohs(addr.sin_port);
  SetNonBlocking(fd);
  listenFd_ = fd;
  return true;
}

// Blocks SIGINT, SIGTERM and SIGHUP so they are read from signalFd_ instead of running their
// default action, and Run returns 0 when one arrives. Only the calling thread's mask changes, and
// threads started afterwards inherit it.
bool SimServer::HandleSignals(std::string* error) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
    *error = "cannot block signals";
    return false;
  }
  signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd_ < 0) {
    *error = Errno("cannot create a signal descriptor");
    return false;
  }
  // Writing to a client that went away must not kill the device.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void SimServer::Stop() {
  // Adds 1 to the eventfd counter, making stopFd_ readable until Run returns; repeated calls only
  // raise the counter.
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) < 0) {
    // the counter is saturated: a stop is already pending
  }
}

void SimServer::Trace(const std::string& text) {
  if (!line_.verbose) return;
  // Timestamps use the device's own clock at the current monotonic time, so traces match the clock
  // the host reads.
  const SimDateTime t = device_.Now(MonotonicMs());
  std::fprintf(stderr, "vorn2sim [%s] %s\n", FormatDateTime(t).c_str(), text.c_str());
}

// Also called for each new TCP client, so a new host never receives bytes queued for the previous
// one.
void SimServer::Disconnected() {
  // Bytes on a line nobody listens to are lost.
  out_.clear();
  // The host's port is gone, as if DTR dropped: the modem hangs up, so that
  // the next host finds it in command mode.
  if (modem_) modem_->HangUp();
}

// Drains the descriptor until it would block, so one readiness event consumes every byte waiting.
void SimServer::ReadInput(int64_t now) {
  const int fd = ptyFd_ >= 0 ? ptyFd_ : connFd_;
  uint8_t buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      counters_.bytesIn += n;
      for (ssize_t i = 0; i < n; ++i) {
        // On a real line the k-th byte of a burst ends k byte times later;
        // the device sees it then, and any answer leaves after that.
        int64_t at = now > lastArrival_ ? now : lastArrival_;
        at += byteNs_;
        lastArrival_ = at;
        Receive(buf[i], at);
      }
      continue;
    }
    // EAGAIN means nothing more is waiting; anything else, including a read of 0, is treated as
    // the host leaving.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of a TCP client, or the last slave descriptor closed (EIO).
    if (ptyFd_ >= 0) {
      // The trace is printed only on the change from open to hung up.
      if (!ptyHungUp_) Trace("line closed by the host");
      ptyHungUp_ = true;
    } else if (connFd_ >= 0) {
      Trace("client disconnected");
      // Closing the connection makes Run go back to polling the listener for the next client.
      close(connFd_);
      connFd_ = -1;
    }
    Disconnected();
    return;
  }
}

void SimServer::Receive(uint8_t byte, int64_t at) {
  // Modem output carries its own times and direction, so it goes through Schedule, and none of it
  // may leave before the byte that caused it arrived.
  if (modem_) {
    std::vector<SimModem::Timed> out;
    modem_->Feed(byte, MonoMs(at), out);
    Schedule(out, at);
    return;
  }
  std::vector<uint8_t> reply;
  // Without a modem every reply is the device's, so --slow-ms and byte drops apply to it.
  FeedDevice(byte, MonoMs(at), reply);
  Send(reply, at, true);
}

void SimServer::FeedDevice(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
  // When responder_ is set it answers alone, and none of the protocol traces below are written.
  if (responder_) {
    responder_(byte, monoMs, reply);
    return;
  }
  // A copy is taken before Feed; comparing it with the counters afterwards tells why a request got
  // no reply.
  const ProtocolCounters before = protocol_.Counters();
  protocol_.Feed(byte, monoMs, reply);
  const ProtocolCounters& after = protocol_.Counters();
  if (after.silentHandshakes != before.silentHandshakes) Trace("handshake ignored on purpose");
  if (after.outsideSession != before.outsideSession) {
    Trace("request outside a service session ignored");
  }
  if (after.badFrames != before.badFrames) Trace("garbled request frame ignored");
  if (!reply.empty()) Trace(protocol_.LastRequest());
}

// Places bytes on the outgoing timeline. Each byte takes one byte time after the previous one, and
// start is never earlier than lastDeparture_. This keeps out_ sorted by time even when a later
// call asks for an earlier moment, and WriteDue relies on that order.
void SimServer::Send(const std::vector<uint8_t>& bytes, int64_t at, bool fromDevice) {
  if (bytes.empty()) return;
  int64_t start = at;
  // --slow-ms delays only the device's bytes; bytes not from the device are sent at their own
  // time.
  if (fromDevice) start += static_cast<int64_t>(line_.slowMs) * 1'000'000;
  if (start < lastDeparture_) start = lastDeparture_;
  for (uint8_t b : bytes) {
    start += byteNs_;
    if (fromDevice) {
      ++replyBytes_;
      // replyBytes_ counts across all replies, so with dropEvery 3 the 3rd, 6th and 9th device
      // byte overall are lost, wherever the reply boundaries fall.
      if (line_.dropEvery > 0 && replyBytes_ % line_.dropEvery == 0) {
        ++counters_.bytesDropped;
        continue;  // the slot on the line passes without the byte
      }
    }
    out_.emplace_back(start, b);
  }
  lastDeparture_ = start;
}

// Converts the modem's millisecond times to nanoseconds and lifts any that lie before notBefore;
// with 0 the modem's own times are kept.
void SimServer::Schedule(const std::vector<SimModem::Timed>& out, int64_t notBefore) {
  for (const SimModem::Timed& t : out) {
    const int64_t at = t.atMs * 1'000'000;
    Send(t.bytes, at > notBefore ? at : notBefore, t.fromDevice);
  }
}

bool SimServer::WriteDue(int64_t now) {
  const int fd = ptyFd_ >= 0 ? ptyFd_ : connFd_;
  // With no connection or a hung-up pty, bytes whose time has passed are discarded as lost on the
  // line, and the call reports no blockage so Run keeps waking for the rest.
  if (fd < 0 || (ptyFd_ >= 0 && ptyHungUp_)) {
    while (!out_.empty() && out_.front().first <= now) out_.pop_front();
    return true;
  }
  uint8_t buf[4096];
  size_t n = 0;
  // Only bytes already due are taken, at most one buffer's worth; because out_ is sorted, the
  // first byte not yet due ends the batch.
  for (auto it = out_.begin(); it != out_.end() && it->first <= now && n < sizeof buf; ++it) {
    buf[n++] = it->second;
  }
  if (n == 0) return true;
  const ssize_t w = write(fd, buf, n);
  if (w < 0) {
    // Returning false makes Run poll for POLLOUT instead of waking on the queued bytes' times.
    if (errno == EAGAIN || errno == EINTR) return false;  // wait for room
    // Any other write error counts as the host leaving.
    Disconnected();
    return true;
  }
  counters_.bytesOut += w;
  out_.erase(out_.begin(), out_.begin() + w);
  // A short write leaves the rest queued and reports blocked, so Run waits until the descriptor
  // accepts more.
  return static_cast<size_t>(w) == n;
}

// Each pass advances the modem's timers, writes what is due, and works out the next moment
// something must happen. It then sleeps in ppoll until that moment or until a descriptor is ready.
// Returns 0 on Stop or a blocked signal and 1 if ppoll fails.
int SimServer::Run() {
  bool writeBlocked = false;
  for (;;) {
    const int64_t now = NowNs();
    if (modem_) {
      std::vector<SimModem::Timed> due;
      modem_->Advance(MonoMs(now), due);
      Schedule(due, 0);
    }
    writeBlocked = !WriteDue(now);

    int64_t wake = -1;
    // While writing is blocked, the queued times are not used for the timeout, since POLLOUT on
    // the data descriptor wakes the loop instead.
    if (!out_.empty() && !writeBlocked) wake = out_.front().first;
    if (modem_) {
      // Later than now: Advance has just emitted everything due by now.
      if (const auto next = modem_->NextDueMs()) {
        const int64_t at = *next * 1'000'000;
        if (wake < 0 || at < wake) wake = at;
      }
    }

    // At most three entries are used: the stop eventfd, the signal descriptor when present, and
    // one of the pty, the connection or the listener.
    pollfd fds[4];
    int nfds = 0;
    fds[nfds++] = {stopFd_, POLLIN, 0};
    if (signalFd_ >= 0) fds[nfds++] = {signalFd_, POLLIN, 0};
    int dataIndex = -1;
    int listenIndex = -1;
    if (ptyFd_ >= 0) {
      if (ptyHungUp_) {
        // Is a host there again? A quick look, then a timed wait.
        pollfd probe{ptyFd_, POLLIN, 0};
        // Polling a master with no slave open reports POLLHUP, and the bit clears once a host
        // opens the slave.
        if (poll(&probe, 1, 0) >= 0 && !(probe.revents & POLLHUP)) {
          ptyHungUp_ = false;
          Trace("line opened by the host");
        }
      }
      if (ptyHungUp_) {
        // The master is left out of the poll set while hung up because it would report POLLHUP at
        // once.
        const int64_t retry = now + kHangUpRetryNs;
        if (wake < 0 || retry < wake) wake = retry;
      } else {
        dataIndex = nfds;
        fds[nfds++] = {ptyFd_, static_cast<short>(POLLIN | (writeBlocked ? POLLOUT : 0)), 0};
      }
    } else if (connFd_ >= 0) {
      dataIndex = nfds;
      fds[nfds++] = {connFd_, static_cast<short>(POLLIN | (writeBlocked ? POLLOUT : 0)), 0};
    } else if (listenFd_ >= 0) {
      listenIndex = nfds;
      fds[nfds++] = {listenFd_, POLLIN, 0};
    }

    timespec timeout;
    timespec* timeoutPtr = nullptr;
    // With nothing scheduled the timeout stays null and ppoll waits for a descriptor only; a time
    // already past becomes a zero timeout.
    if (wake >= 0) {
      timeout = ToTimespec(wake > now ? wake - now : 0);
      timeoutPtr = &timeout;
    }
    const int ready = ppoll(fds, static_cast<nfds_t>(nfds), timeoutPtr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "vorn2sim: %s\n", Errno("poll").c_str());
      return 1;
    }
    // Stop and signals end the loop before any pending input is read.
    if (fds[0].revents & POLLIN) return 0;
    if (signalFd_ >= 0 && (fds[1].revents & POLLIN)) return 0;
    // Input is stamped with the time after ppoll returned, since the wait may have been long.
    const int64_t after = NowNs();
    if (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN)) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        const int one = 1;
        // TCP_NODELAY sends small writes at once instead of merging them, so paced bytes keep
        // their timing.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        connFd_ = fd;
        // A new client starts with an empty output queue and a hung-up modem, as on a freshly
        // opened port.
        Disconnected();
        Trace("client connected");
      }
    }
    if (dataIndex >= 0) {
      const short ev = fds[dataIndex].revents;
      // POLLHUP and POLLERR also go to ReadInput, whose read then fails or returns 0 and runs the
      // disconnect handling.
      if (ev & (POLLIN | POLLHUP | POLLERR)) ReadInput(after);
    }
  }
}

}  // namespace vorn::sim
