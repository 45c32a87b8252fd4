#pragma once
// The message window's self-closing countdown as a plain state machine, so
// the Qt window, the console and the tests share one rule. One Tick per
// second while Running(): a box started with n seconds shows n-1 .. 1 and
// closes as "Нет" at the n-th tick. 0 seconds means no countdown.
#include <string>

namespace vorn {

class MessageCountdown {
 public:
  struct Step {
    // Text beside the buttons: "Время ожидания вашего выбора:" + n + " сек.",
    // or empty (clear it).
    std::string text;
    // The box closes by itself now and counts as answered "Нет".
    bool closeAsNo = false;
  };

  // Arms the countdown with the seconds of the box.
  void Start(int seconds);
  // A button or the frame closed the box: no further ticks.
  void Stop();
  Step Tick();
  // False once the countdown is over or was never armed: the timer stops.
  bool Running() const { return running_; }
  int Remaining() const { return seconds_; }

  static std::string Text(int seconds);

 private:
  int seconds_ = 0;
  bool running_ = false;
};

}  // namespace vorn
