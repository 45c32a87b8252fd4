/*
 * Turns SIGTERM and SIGINT into an ordinary quit of the event loop: Handler only writes a byte to
 * a non-blocking pipe, a QSocketNotifier on its read end wakes the loop, and the slot drains the
 * pipe and calls quit. The destructor restores default handling before it closes the pipe.
 */
#include "netmon/app/QuitOnSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace vorn {

namespace {

// The handler may only write to a pipe; the loop reads it.
int g_pipe[2] = {-1, -1};

}  // namespace

void QuitOnSignals::Handler(int) {
  // errno is saved and restored because write may change it while the interrupted code is between
  // a call and its errno check.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

QuitOnSignals::QuitOnSignals(QCoreApplication& app) {
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [&app] {
    char buf[16];
    // Several signals may have left several bytes, so the slot reads until the non-blocking read
    // fails; otherwise the notifier would fire again.
    while (::read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    app.quit();
  });
  struct sigaction sa {};
  sa.sa_handler = Handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

QuitOnSignals::~QuitOnSignals() {
  if (g_pipe[0] < 0) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  delete notifier_;
  ::close(g_pipe[0]);
  ::close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace vorn
