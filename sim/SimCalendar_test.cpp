/*
 * Checks the calendar helpers with gtest. A table gives texts that strict date-time parsing must
 * accept or reject, followed by day and month arithmetic, a round trip through seconds, and
 * formatting.
 */
#include "sim/SimCalendar.h"

#include <gtest/gtest.h>

namespace vorn::sim {
namespace {

TEST(SimCalendar, ParsesDatesAndTimesStrictly) {
  struct Case {
    const char* text;
    bool ok;
    SimDateTime value;
  };
  // Each rejected row breaks one rule. 29 February is allowed only in a leap year, the year needs
  // four digits, the time part is required, the hour must be below 24, the minute below 60, and
  // the date needs dots. Single-digit fields and a missing seconds field are accepted.
  const Case cases[] = {
      {"15.03.2026 12:20:05", true, {{2026, 3, 15}, 12, 20, 5}},
      {"1.2.2026 7:05", true, {{2026, 2, 1}, 7, 5, 0}},
      {"29.02.2028 00:00:00", true, {{2028, 2, 29}, 0, 0, 0}},
      {"29.02.2027 00:00:00", false, {}},
      {"15.03.26 12:00:00", false, {}},
      {"15.03.2026", false, {}},
      {"15.03.2026 24:00:00", false, {}},
      {"15.03.2026 12:60", false, {}},
      {"15-03-2026 12:00:00", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const auto t = ParseDateTime(c.text);
    EXPECT_EQ(t.has_value(), c.ok) << c.text;
    // Values are compared only when both the parse and the row succeed, so a wrong outcome above
    // never dereferences an empty optional.
    if (t && c.ok) {
      EXPECT_EQ(*t, c.value) << c.text;
    }
  }
  EXPECT_EQ(ParseDate("31.12.2025"), (SimDate{2025, 12, 31}));
  EXPECT_FALSE(ParseDate("31.04.2025"));
}

TEST(SimCalendar, DayArithmeticAndMonthSteps) {
  EXPECT_EQ(AddDays(SimDate{2026, 3, 1}, -1), (SimDate{2026, 2, 28}));
  EXPECT_EQ(AddDays(SimDate{2024, 2, 28}, 1), (SimDate{2024, 2, 29}));
  EXPECT_EQ(AddMonths(SimDate{2026, 1, 20}, -1), (SimDate{2025, 12, 1}));
  // From November 2026, 14 months on is January 2028, and the day becomes 1 whatever it was.
  EXPECT_EQ(AddMonths(SimDate{2026, 11, 3}, 14), (SimDate{2028, 1, 1}));
  const SimDateTime t{{2026, 3, 15}, 12, 20, 5};
  // Adding 43200 seconds to 12:20:05 crosses midnight and gives 00:20:05 on the 16th.
  EXPECT_EQ(FromSeconds(ToSeconds(t) + 12 * 3600), (SimDateTime{{2026, 3, 16}, 0, 20, 5}));
  EXPECT_EQ(FormatDateTime(t), "15.03.2026 12:20:05");
}

}  // namespace
}  // namespace vorn::sim
