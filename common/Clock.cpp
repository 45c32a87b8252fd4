#include "common/Clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace vorn {

TDateTime SystemClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  CivilDateTime c;
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  // A leap second (tm_sec 60) is shown as the last second of the minute.
  c.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  c.msec = static_cast<int>(ts.tv_nsec / 1000000);
  return EncodeDateTime(c);
}

int64_t SystemClock::MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::SleepMs(int64_t ms) {
  if (ms <= 0) return;
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  timespec rem{};
  // A signal cuts the sleep short; sleep the rest.
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

SystemClock& SystemClock::Instance() {
  static SystemClock clock;
  return clock;
}

}  // namespace vorn
