/*
 * Checks that each period and its letter map to each other both ways, and that no other character,
 * upper-case letters included, names a period.
 */
#include "main/archive/ArchivePeriod.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ArchivePeriodTest, LettersOfTableNamesAndBack) {
  const struct {
    ArchivePeriod period;
    char letter;
  } kCases[] = {
      {ArchivePeriod::Monthly, 'm'},
      {ArchivePeriod::Daily, 'd'},
      {ArchivePeriod::Hourly, 'h'},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PeriodLetter(c.period), c.letter);
    EXPECT_EQ(PeriodFromLetter(c.letter), c.period) << c.letter;
  }
  // Only the lower-case letters name a period.
  for (char other : {'M', 'D', 'H', 'a', '0', '\0', ' '}) {
    EXPECT_FALSE(PeriodFromLetter(other)) << static_cast<int>(other);
  }
}

}  // namespace
}  // namespace vorn
