/*
 * Connects to a serial device server by parsing "host:port", resolving it, and trying each address
 * with a non-blocking connect bounded by a timeout. The resulting transport stays non-blocking and
 * only moves bytes; settings and modem calls succeed without effect. closed_ is a sticky flag that
 * Read, Write, WaitInput and Fault set when the peer goes away or the socket fails. Once it is
 * set, every call reports failure, and WaitInput still sleeps its full timeout so a caller's
 * polling loop does not spin.
 */
#include "common/serial/TcpTransport.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace vorn {

namespace {

// A steady clock keeps the deadlines unaffected by wall-clock changes.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A poll on no descriptors serves as a millisecond sleep; zero or negative times skip it.
void SleepMs(int64_t ms) {
  if (ms > 0) poll(nullptr, 0, static_cast<int>(ms));
}

}  // namespace

TcpTransport::~TcpTransport() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<TcpTransport> TcpTransport::Connect(const std::string& hostPort, std::string* error,
                                                    int connectTimeoutMs) {
  std::string host = hostPort;
  std::string port;
  const size_t colon = hostPort.rfind(':');
  if (colon != std::string::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty() || port.empty()) {
    if (error) *error = "expected tcp://host:port, got " + hostPort;
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int gai = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  if (gai != 0) {
    if (error) *error = "cannot resolve " + hostPort + ": " + gai_strerror(gai);
    return nullptr;
  }
  std::string why = "no address";
  int fd = -1;
  // The loop stops at the first address that connects; why keeps the text of the last failure.
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = poll(&p, 1, connectTimeoutMs) == 1 ? 0 : -1;
      int soerr = rc == 0 ? 0 : ETIMEDOUT;
      socklen_t len = sizeof soerr;
      if (rc == 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
      errno = soerr;
      rc = soerr == 0 ? 0 : -1;
    }
    if (rc != 0) {
      why = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  if (fd < 0) {
    if (error) *error = "cannot connect to " + hostPort + ": " + why;
    return nullptr;
  }
  // Frames are a few bytes written one at a time: send them at once.
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::unique_ptr<TcpTransport>(new TcpTransport(fd));
}

// Line settings belong to the server, so this only tells whether the connection is still up.
bool TcpTransport::ApplySettings(const LineSettings&) { return !closed_; }

int TcpTransport::InputQueued() {
  if (closed_) return -1;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) return -1;
  return n;
}

// Nothing is held locally, so nothing is ever queued while the connection is open.
int TcpTransport::OutputQueued() { return closed_ ? -1 : 0; }

bool TcpTransport::WaitInput(int64_t timeoutMs) {
  const int64_t deadline = NowMs() + std::max<int64_t>(timeoutMs, 0);
  // Once closed, the whole timeout still passes before false is returned.
  if (closed_) {
    SleepMs(timeoutMs);
    return false;
  }
  for (;;) {
    const int64_t left = std::max<int64_t>(deadline - NowMs(), 0);
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    // After an interrupted poll, the remaining time is recomputed from the fixed deadline.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (InputQueued() > 0) return true;
    // Readable with nothing queued: the server closed the connection.
    closed_ = true;
    // Sleeping out the rest of the time keeps a caller that retries at once from spinning on the
    // dead socket.
    SleepMs(deadline - NowMs());
    return false;
  }
}

bool TcpTransport::WaitOutputDrained(int64_t) { return !closed_; }

int TcpTransport::Read(uint8_t* buf, int n) {
  if (closed_) return -1;
  for (;;) {
    // MSG_DONTWAIT keeps Read from blocking: an empty socket yields 0, not a wait.
    const ssize_t r = recv(fd_, buf, static_cast<size_t>(n), MSG_DONTWAIT);
    if (r > 0) return static_cast<int>(r);
    // A zero-length receive means the server shut the connection down.
    if (r == 0) {
      closed_ = true;
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    why_ = std::strerror(errno);
    closed_ = true;
    return -1;
  }
}

int TcpTransport::Write(const uint8_t* buf, int n) {
  if (closed_) return -1;
  int done = 0;
  // The whole write is bounded by about one second; on timeout the count sent so far is returned,
  // which may be less than n.
  const int64_t deadline = NowMs() + 1000;
  while (done < n) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
    const ssize_t r = send(fd_, buf + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
    if (r > 0) {
      done += static_cast<int>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      why_ = std::strerror(errno);
      closed_ = true;
      return -1;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  return done;
}

std::string TcpTransport::Fault() {
  if (!closed_) {
    // Readable with nothing queued, or an error: the server has gone.
    pollfd p{fd_, POLLIN, 0};
    int n = 0;
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) &&
        (ioctl(fd_, FIONREAD, &n) != 0 || n <= 0)) {
      closed_ = true;
    }
  }
  if (!closed_) return {};
  // A fixed message stands in when the close came without an errno text.
  return why_.empty() ? "соединение закрыто сервером" : why_;
}

bool TcpTransport::FlushInput() {
  uint8_t scratch[256];
  while (InputQueued() > 0) {
    // Read returns 0 when nothing is left and -1 once closed; either ends the drain.
    if (Read(scratch, sizeof scratch) <= 0) break;
  }
  return !closed_;
}

}  // namespace vorn
