/*
 * Parses the start-of-operation text by fixed character positions into a day and an hour; the
 * minutes and the separators are not checked. For example, "10:00  05-03-2008" gives hour 10 and 5
 * March 2008. A text that is too short, has a non-digit field, has an hour above 23 or has a date
 * TryEncodeDate rejects gives nullopt.
 */
#include "main/archive/StartText.h"

namespace vorn {

namespace {

// Digits at 1-based character positions [from, from + count).
std::optional<int> Digits(std::string_view text, size_t from, size_t count) {
  // from is 1-based, so the field covers indices from - 1 up to from - 2 + count.
  if (text.size() < from - 1 + count) return std::nullopt;
  int v = 0;
  for (size_t i = from - 1; i < from - 1 + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::optional<StartOfOperation> ParseStartText(std::string_view text) {
  auto hour = Digits(text, 1, 2);
  auto day = Digits(text, 8, 2);
  auto month = Digits(text, 11, 2);
  auto year = Digits(text, 14, 4);
  if (!hour || !day || !month || !year || *hour > 23) return std::nullopt;
  auto date = TryEncodeDate(*year, *month, *day);
  if (!date) return std::nullopt;
  return StartOfOperation{*date, *hour};
}

}  // namespace vorn
