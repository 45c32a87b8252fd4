#pragma once
#include <cstdint>
#include <functional>

#include "common/Clock.h"

namespace vorn {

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
