#include "testing/FakeClock.h"

namespace vorn {

TDateTime FakeClock::Now() { return now_; }

void FakeClock::Advance(int64_t ms) {
  if (ms < 0) ms = 0;  // the monotonic time never goes back
  // Whole milliseconds on the time line, so many small steps do not drift.
  now_ = IncMilliseconds(now_, ms);
  mono_ += ms;
  if (hook_) hook_(mono_);
}

}  // namespace vorn
