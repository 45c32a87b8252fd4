#include "main/session/DownloadDeadline.h"

namespace vorn {

DownloadDeadline::DownloadDeadline(Clock& clock, std::function<void()> expire)
    : clock_(clock), expire_(std::move(expire)) {}

void DownloadDeadline::Arm(int64_t limitMs) {
  expired_ = false;
  armed_ = limitMs > 0;
  deadline_ = armed_ ? clock_.MonotonicMs() + limitMs : 0;
}

bool DownloadDeadline::Disarm() {
  armed_ = false;
  return expired_;
}

void DownloadDeadline::ProcessMessages() {
  if (!armed_ || clock_.MonotonicMs() < deadline_) return;
  // Again on every pump: a step that clears the stop state must not revive
  // the stalled transfer.
  expired_ = true;
  if (expire_) expire_();
}

}  // namespace vorn
