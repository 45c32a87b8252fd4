#pragma once
// Time source of every timeout, countdown and poll-duration text. Tests use
// FakeClock so that minutes of device time pass in microseconds.
#include <cstdint>
#include <functional>

#include "common/DateTime.h"

namespace vorn {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime Now() = 0;        // local wall time
  virtual int64_t MonotonicMs() = 0;  // never goes back
  virtual void SleepMs(int64_t ms) = 0;
};

class SystemClock final : public Clock {
 public:
  TDateTime Now() override;
  int64_t MonotonicMs() override;
  void SleepMs(int64_t ms) override;
  static SystemClock& Instance();
};

// Time moves only when told, or by SleepMs. Advance moves the wall time and
// the monotonic milliseconds together (a negative step counts as 0), then
// runs the optional hook so a test can press "stop" at a chosen moment.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(TDateTime start = 45000.0) : now_(start) {}
  TDateTime Now() override;
  int64_t MonotonicMs() override { return mono_; }
  void SleepMs(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms);
  void SetNow(TDateTime t) { now_ = t; }
  void SetOnAdvance(std::function<void(int64_t mono)> hook) { hook_ = std::move(hook); }

 private:
  TDateTime now_;
  int64_t mono_ = 0;
  std::function<void(int64_t)> hook_;
};

}  // namespace vorn
