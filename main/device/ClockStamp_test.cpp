/*
 * Checks several things about ClockStamp. It covers the text form on both sides of the 90 year
 * split and with an erased hour byte. It covers hour shifting across month, year and leap-day
 * borders, and that invalid or out-of-range stamps are not shifted. It also covers conversion to
 * TDateTime and from values, and that a device's start of operation is shifted only by contract
 * hours 1 to 23.
 */
#include "main/device/ClockStamp.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "main/device/TDevObj.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

// Builds a stamp from a literal byte array; the constructor copies the four bytes, so the
// temporary array may go away afterwards.
ClockStamp Stamp(std::array<uint8_t, 4> b) { return ClockStamp(b.data()); }

TEST(ClockStampTest, Text) {
  struct Case {
    std::array<uint8_t, 4> bytes;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{0x13, 0x05, 0x03, 0x08}, "13:00  05-03-2008"},
      {{0x00, 0x31, 0x12, 0x90}, "00:00  31-12-2090"},
      {{0x07, 0x01, 0x01, 0x91}, "07:00  01-01-1991"},
      {{0x23, 0x28, 0x02, 0x99}, "23:00  28-02-1999"},
      {{0xFF, 0x01, 0x01, 0x08}, "Нет"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "Нет"},
  };
  for (const auto& c : cases) EXPECT_EQ(Stamp(c.bytes).Text(), c.text);
}

TEST(ClockStampTest, ShiftByContractHour) {
  struct Case {
    std::array<uint8_t, 4> bytes;
    int hours;
    const char* text;
  };
  // Bytes that form no valid date or hour come back unchanged, so the 0x1A day still prints
  // through Day() as 20. A shift that ends past 2099 keeps the old stamp, while 0x91 is shifted as
  // 2091 and prints as 1991 again.
  const std::vector<Case> cases = {
      {{0x22, 0x31, 0x01, 0x23}, 5, "03:00  01-02-2023"},  // into the next month
      {{0x22, 0x31, 0x12, 0x23}, 5, "03:00  01-01-2024"},  // into the next year
      {{0x22, 0x28, 0x02, 0x24}, 5, "03:00  29-02-2024"},  // leap day
      {{0x09, 0x01, 0x02, 0x23}, 10, "19:00  01-02-2023"},
      {{0x09, 0x01, 0x02, 0x23}, 0, "09:00  01-02-2023"},
      {{0xFF, 0x01, 0x02, 0x23}, 5, "Нет"},
      // not a date: left as it is
      {{0x09, 0x32, 0x02, 0x23}, 5, "09:00  32-02-2023"},
      {{0x09, 0x1A, 0x02, 0x23}, 5, "09:00  20-02-2023"},
      {{0x24, 0x01, 0x02, 0x23}, 5, "24:00  01-02-2023"},
      // past 2099 the year no longer fits two digits
      {{0x23, 0x31, 0x12, 0x99}, 1, "23:00  31-12-1999"},
      // 91 means 2091 while shifting and prints as 1991 again
      {{0x20, 0x30, 0x06, 0x91}, 6, "02:00  01-07-1991"},
  };
  for (const auto& c : cases) {
    // Labels each failure with its expected text, since all cases share one loop.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Stamp(c.bytes).ShiftedBy(c.hours).Text(), c.text);
  }
}

TEST(ClockStampTest, ToDateTime) {
  const auto dt = Stamp({0x13, 0x05, 0x03, 0x08}).ToDateTime();
  ASSERT_TRUE(dt);
  EXPECT_EQ(FormatDateTime(*dt), "05.03.2008 13:00:00");
  EXPECT_FALSE(Stamp({0xFF, 0xFF, 0xFF, 0xFF}).ToDateTime());
  // Day 0 and 30 February are valid BCD but no calendar date.
  EXPECT_FALSE(Stamp({0x13, 0x00, 0x03, 0x08}).ToDateTime());
  EXPECT_FALSE(Stamp({0x13, 0x30, 0x02, 0x08}).ToDateTime());
  EXPECT_EQ(ClockStamp::FromValues(13, 5, 3, 2008).Bytes(),
            (std::array<uint8_t, 4>{0x13, 0x05, 0x03, 0x08}));
  EXPECT_EQ(ClockStamp::FromValues(7, 1, 1, 1991).Bytes(),
            (std::array<uint8_t, 4>{0x07, 0x01, 0x01, 0x91}));
}

TEST(ClockStampTest, StartOfOperationShiftedOnlyForContractHoursOneToTwentyThree) {
  struct Case {
    int contractHour;
    const char* text;
  };
  // Contract hours 0, 24 and 0xFF leave the start unshifted, and the unshifted accessor never
  // changes.
  for (const Case c : {Case{0, "22:00  31-01-2023"}, Case{1, "23:00  31-01-2023"},
                       Case{5, "03:00  01-02-2023"}, Case{23, "21:00  01-02-2023"},
                       Case{24, "22:00  31-01-2023"}, Case{0xFF, "22:00  31-01-2023"}}) {
    TDevObj obj;
    obj.LoadImage(
        ImageBuilder('-').StartOfOperation(22, 31, 1, 2023).ContractHour(c.contractHour).Build());
    EXPECT_EQ(obj.StartOfOperationShifted().Text(), c.text) << c.contractHour;
    EXPECT_EQ(obj.StartOfOperation().Text(), "22:00  31-01-2023");
  }
}

}  // namespace
}  // namespace vorn
