#pragma once
// Calendar date of a dBase 'D' field; all zero means the empty date.
#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"

namespace vorn {

struct DbfDate {
  int year = 0, month = 0, day = 0;

  bool IsEmpty() const { return year == 0 && month == 0 && day == 0; }
  bool IsValid() const;  // a real calendar date, years 1..9999
  static DbfDate FromDateTime(TDateTime dt);
  // nullopt for the empty or an invalid date
  std::optional<TDateTime> ToDateTime() const;

  // "YYYYMMDD" as stored; the empty date is eight blanks.
  std::string ToYmd() const;
  // Blanks or zeros give the empty date; nullopt for text that is no date.
  static std::optional<DbfDate> FromYmd(std::string_view text);
  std::string ToDisplay() const;  // "07.03.2009", "" when empty

  friend bool operator==(const DbfDate&, const DbfDate&) = default;
  friend auto operator<=>(const DbfDate&, const DbfDate&) = default;
};

}  // namespace vorn
