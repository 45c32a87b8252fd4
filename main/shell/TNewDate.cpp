/*
 * Keeps the main window's date range as two dates and turns it into picker values and
 * year-selector items. CopyChars cuts the start-of-operation text by character, not by byte, and
 * Clamp holds a date inside the device limits.
 */
#include "main/shell/TNewDate.h"

namespace vorn {

namespace {

// Characters `first`..`first + count - 1` (1-based) of a UTF-8 text, cut at
// its end like a Pascal Copy.
std::string CopyChars(std::string_view s, size_t first, size_t count) {
  std::string out;
  size_t index = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The sequence length comes from the lead byte. A stray continuation byte counts as a one-byte
    // character.
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    ++index;
    if (index >= first && index < first + count) out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

TDateTime Clamp(TDateTime d, const DateLimits& l) {
  // The lower limit is applied first, so with crossed limits the result is LatestDate.
  if (d < l.EarliestDate) d = l.EarliestDate;
  if (d > l.LatestDate) d = l.LatestDate;
  return d;
}

}  // namespace

void TNewDate::Init(TDateTime latestDate) {
  // If the text does not parse, EncodeDate gives the same date.
  BeginDate = StrToDate("1.1.2000").value_or(EncodeDate(2000, 1, 1));
  EndDate = latestDate;
}

std::vector<std::string> TNewDate::FillYearList() const {
  std::vector<std::string> items{"Все года"};
  int y1, m, d, y2;
  DecodeDate(BeginDate, y1, m, d);
  DecodeDate(EndDate, y2, m, d);
  for (int y = y1; y <= y2; ++y) items.push_back(std::to_string(y));
  return items;
}

PickerDates TNewDate::ClampAndShowPeriod(const DateLimits& limits, std::string_view startText,
                                         std::string_view imageSerial, TDateTime now) {
  BeginDate = Clamp(BeginDate, limits);
  EndDate = Clamp(EndDate, limits);
  PickerDates p;
  // For "10-00  05.03.2008", characters 8-9, 11-12 and 14-17 give "05.03.2008".
  std::string text = CopyChars(startText, 8, 2) + "." + CopyChars(startText, 11, 2) + "." +
                     CopyChars(startText, 14, 4);
  if (auto start = StrToDate(text)) {
    p.From = *start;
  } else {
    p.From = now;
    p.Message = "Ошибка98: Ошибка в дате " + std::string(imageSerial);
  }
  p.To = EndDate;
  return p;
}

PickerDates TNewDate::Apply() const { return {BeginDate, EndDate, {}}; }

}  // namespace vorn
