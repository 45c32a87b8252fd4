/*
 * Helpers shared by the line benchmarks: a transfer view that keeps only the buffer-state text,
 * user-plus-system CPU and monotonic clocks in seconds, and port settings whose transport opens
 * the termios line and wraps it in a byte counter.
 */
#include "tests/BenchSupport.h"

#include <sys/resource.h>

#include <chrono>
#include <memory>

#include "common/serial/TermiosTransport.h"

namespace vorn::e2e {

void QuietTransferView::SetText(TransferLabel label, const std::string& text) {
  // Every other label is dropped, so Text gives back only what was last set for BufferState and an
  // empty string for the rest.
  if (label == TransferLabel::BufferState) bufferState_ = text;
}

std::string QuietTransferView::Text(TransferLabel label) const {
  return label == TransferLabel::BufferState ? bufferState_ : std::string();
}

// User and system time of the whole process are summed, so other threads' work counts as well.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double MonoSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DirectPortSettings CountingPort(const std::string& link, ByteCounts& counts) {
  DirectPortSettings s;
  s.PortName = link;
  // `counts` is captured by reference, so it must outlive every open of the port; each open wraps
  // a fresh termios transport, and a failed open returns null with `error` as filled by
  // TermiosTransport::Open.
  s.OpenTransport = [link, &counts](std::string* error) -> std::unique_ptr<ByteTransport> {
    auto inner = TermiosTransport::Open(link, error);
    if (!inner) return nullptr;
    return std::make_unique<CountingTransport>(std::move(inner), counts);
  };
  return s;
}

}  // namespace vorn::e2e
