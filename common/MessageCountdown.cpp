#include "common/MessageCountdown.h"

namespace vorn {

void MessageCountdown::Start(int seconds) {
  seconds_ = seconds;
  running_ = true;
}

void MessageCountdown::Stop() {
  seconds_ = 0;
  running_ = false;
}

MessageCountdown::Step MessageCountdown::Tick() {
  if (!running_) return {};
  if (seconds_ <= 0) {
    // No countdown for this box. The text is cleared here too, so a countdown
    // left over from a box closed by its button does not linger.
    Stop();
    return {};
  }
  if (seconds_ == 1) {
    Stop();
    return {"", true};
  }
  --seconds_;
  return {Text(seconds_), false};
}

std::string MessageCountdown::Text(int seconds) {
  return "Время ожидания вашего выбора:" + std::to_string(seconds) + " сек.";
}

}  // namespace vorn
