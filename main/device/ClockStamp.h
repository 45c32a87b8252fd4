#pragma once
// Four BCD bytes hour, day, month, year - 2000 (time of programming, start of
// operation).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/DateTime.h"

namespace vorn {

class ClockStamp {
 public:
  ClockStamp() = default;  // erased: 0xFF x 4
  explicit ClockStamp(const uint8_t* bytes);
  static ClockStamp FromValues(int hour, int day, int month, int year);  // year 2000..2099

  const std::array<uint8_t, 4>& Bytes() const { return bytes_; }
  bool IsEmpty() const { return bytes_[0] == 0xFF; }  // hour byte erased
  int Hour() const;
  int Day() const;
  int Month() const;
  int Year() const;  // two-digit value + 2000 (<= 90) or + 1900 (> 90)

  // "13:00  05-03-2008", or "Нет" when the hour byte is 0xFF.
  std::string Text() const;
  // Date and hour with the year taken as 2000 + two digits; nullopt when the
  // bytes do not form a valid date and hour.
  std::optional<TDateTime> ToDateTime() const;
  // The stamp moved on by `hours` (re-encoded with year - 2000); unchanged
  // when hours is 0, the hour byte is 0xFF or the bytes are no valid date.
  ClockStamp ShiftedBy(int hours) const;

 private:
  std::array<uint8_t, 4> bytes_{0xFF, 0xFF, 0xFF, 0xFF};
};

}  // namespace vorn
