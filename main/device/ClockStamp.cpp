/*
 * Wraps four BCD bytes (hour, day, month, two-digit year) and turns them into text, into a
 * TDateTime, or into a stamp shifted by whole hours. Shifting goes through ToDateTime and
 * DecodeDateTime and then re-encodes the result. Year() splits the two digits at 90 between 1900
 * and 2000, while ToDateTime always adds 2000.
 */
#include "main/device/ClockStamp.h"

#include <algorithm>
#include <cstdio>

#include "common/Bytes.h"

namespace vorn {

ClockStamp::ClockStamp(const uint8_t* bytes) { std::copy(bytes, bytes + 4, bytes_.begin()); }

ClockStamp ClockStamp::FromValues(int hour, int day, int month, int year) {
  ClockStamp s;
  // Example: 1991 stores 0x91 and 2008 stores 0x08.
  const int twoDigit = year >= 2000 ? year - 2000 : year - 1900;
  s.bytes_ = {ToBcd(hour), ToBcd(day), ToBcd(month), ToBcd(twoDigit)};
  return s;
}

int ClockStamp::Hour() const { return FromBcd(bytes_[0]); }
int ClockStamp::Day() const { return FromBcd(bytes_[1]); }
int ClockStamp::Month() const { return FromBcd(bytes_[2]); }

int ClockStamp::Year() const {
  const int y = FromBcd(bytes_[3]);
  // 0x90 reads as 2090 and 0x91 as 1991.
  return y <= 90 ? 2000 + y : 1900 + y;
}

std::string ClockStamp::Text() const {
  if (IsEmpty()) return "Нет";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:00  %02d-%02d-%04d", Hour(), Day(), Month(), Year());
  return buf;
}

std::optional<TDateTime> ClockStamp::ToDateTime() const {
  for (uint8_t b : bytes_) {
    if (!IsValidBcd(b)) return std::nullopt;
  }
  if (Hour() > 23) return std::nullopt;
  // Year byte 0x91 becomes 2091 here, unlike in Year().
  const auto date = TryEncodeDate(2000 + FromBcd(bytes_[3]), Month(), Day());
  if (!date) return std::nullopt;
  return *date + EncodeTime(Hour(), 0, 0);
}

ClockStamp ClockStamp::ShiftedBy(int hours) const {
  if (hours == 0 || IsEmpty()) return *this;
  const auto start = ToDateTime();
  if (!start) return *this;
  // Hours are added as a fraction of a day, so 22:00 31-12-2023 plus 5 gives 03:00 01-01-2024.
  const CivilDateTime c = DecodeDateTime(*start + hours / 24.0);
  if (c.year < 2000 || c.year > 2099) return *this;
  ClockStamp s;
  s.bytes_ = {ToBcd(c.hour), ToBcd(c.day), ToBcd(c.month), ToBcd(c.year - 2000)};
  return s;
}

}  // namespace vorn
