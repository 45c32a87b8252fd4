#pragma once
// "Let pending window messages be processed": long transfers call this between
// steps so the stop button and the window's close reach them.
#include <functional>

namespace vorn {

class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void ProcessMessages() = 0;
};

class NullEventPump final : public EventPump {
 public:
  void ProcessMessages() override {}
};

// Calls a function on every pump; tests use it to act "during" a transfer.
class CallbackEventPump final : public EventPump {
 public:
  explicit CallbackEventPump(std::function<void()> f = {}) : f_(std::move(f)) {}
  void Set(std::function<void()> f) { f_ = std::move(f); }
  void ProcessMessages() override {
    if (f_) f_();
  }

 private:
  std::function<void()> f_;
};

}  // namespace vorn
