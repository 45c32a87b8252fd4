#pragma once
// Time source of every timeout, countdown and poll-duration text. Tests use
// testing/FakeClock so that minutes of device time pass in microseconds.
#include <cstdint>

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

}  // namespace vorn
