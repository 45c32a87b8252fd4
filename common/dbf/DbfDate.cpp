/*
 * Converts the dBase date between its stored YYYYMMDD text, the day.month.year display form and
 * TDateTime, keeping the all-zero empty date apart from real dates in every direction.
 */
#include "common/dbf/DbfDate.h"

#include <cmath>
#include <cstdio>

namespace vorn {

bool DbfDate::IsValid() const { return year >= 1 && year <= 9999 && IsValidDate(year, month, day); }

DbfDate DbfDate::FromDateTime(TDateTime dt) {
  // Days of 01.01.0001 and 31.12.9999: outside them there is no date to decode.
  if (!std::isfinite(dt) || dt < -693594.0 || dt >= 2958466.0) return {};
  DbfDate d;
  DecodeDate(dt, d.year, d.month, d.day);
  if (!d.IsValid()) return {};
  return d;
}

std::optional<TDateTime> DbfDate::ToDateTime() const {
  if (!IsValid()) return std::nullopt;
  return TryEncodeDate(year, month, day);
}

std::string DbfDate::ToYmd() const {
  // An invalid date is written as blanks too, so a stored field reads back either as a valid date
  // or as the empty date.
  if (IsEmpty() || !IsValid()) return std::string(8, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day);
  return buf;
}

std::optional<DbfDate> DbfDate::FromYmd(std::string_view text) {
  bool blank = true;
  for (char c : text) {
    // Any mix of blanks, zeros and NULs, of any length and including the empty text, counts as the
    // empty date; so does "00000000".
    if (c != ' ' && c != '0' && c != '\0') blank = false;
  }
  if (blank) return DbfDate{};
  if (text.size() != 8) return std::nullopt;
  int v[8];
  for (size_t i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v[i] = text[i] - '0';
  }
  // Digits by position: "20090307" gives year 2009, month 3, day 7.
  DbfDate d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
  if (!d.IsValid()) return std::nullopt;
  return d;
}

std::string DbfDate::ToDisplay() const {
  if (IsEmpty()) return "";
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
  return buf;
}

}  // namespace vorn
