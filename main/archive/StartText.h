#pragma once
// The start-of-operation text as the settings description prints it
// ("10:00  05-03-2008"): hour in characters 1-2, day 8-9, month 11-12,
// year 14-17. A device without a start of operation prints "Нет".
#include <optional>
#include <string_view>

#include "common/DateTime.h"

namespace vorn {

struct StartOfOperation {
  TDateTime date = 0;  // day only
  int hour = 0;
};

std::optional<StartOfOperation> ParseStartText(std::string_view text);

}  // namespace vorn
