/*
 * Compares the device clock with the computer's for one reading. The difference in whole seconds
 * feeds the drift verdict, the signed text form, and the line and warning shown to the user. A
 * threshold setting outside one second to one day falls back to the default.
 */
#include "main/evidence/ClockCheck.h"

#include <cstdlib>

namespace vorn {

int64_t ClockDifferenceSeconds(const ClockReading& r) {
  const int64_t ms = MillisecondsBetween(r.pc, r.device);
  // Rounds half away from zero the same way in both directions: 120400 ms gives 120, 120600 gives
  // 121, and -120600 gives -121.
  return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}

bool ClockDriftExceeds(int64_t differenceSeconds, int thresholdSeconds) {
  // The comparison is strict, so a difference equal to the threshold passes.
  return std::llabs(differenceSeconds) > thresholdSeconds;
}

std::string FormatClockDifference(int64_t d) {
  const int64_t a = std::llabs(d);
  std::string sign = d > 0 ? "+" : d < 0 ? "-" : "";
  const int64_t h = a / 3600, m = a % 3600 / 60, s = a % 60;
  std::string out = sign;
  if (h) out += std::to_string(h) + " ч ";
  if (h || m) out += std::to_string(m) + " мин ";
  // Seconds get two digits only after minutes or hours: 65 gives "+1 мин 05 с", while 12 gives "12
  // с".
  out += (h || m) && s < 10 ? "0" + std::to_string(s) : std::to_string(s);
  return out + " с";
}

std::string ClockCheckLine(const ClockReading& r) {
  return "Время прибора " + FormatDateTime(r.device) + ", время компьютера " +
         FormatDateTime(r.pc) + ", разница " + FormatClockDifference(ClockDifferenceSeconds(r));
}

std::string ClockWarningText(const ClockReading& r, int thresholdSeconds) {
  // A positive threshold formats with a leading '+', which substr(1) drops, so 120 becomes "2 мин
  // 00 с".
  return "Внимание: часы прибора расходятся с часами компьютера на " +
         FormatClockDifference(ClockDifferenceSeconds(r)) + " (допустимо " +
         FormatClockDifference(thresholdSeconds).substr(1) +
         "). Время прибора не изменено; при необходимости установите его командой установки "
         "времени.";
}

int SaneClockThreshold(int seconds) {
  // 0, negative values and anything over a day become 120.
  return seconds >= 1 && seconds <= 86400 ? seconds : kDefaultClockThresholdSeconds;
}

}  // namespace vorn
