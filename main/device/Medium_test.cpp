/*
 * Checks that every known letter maps to its medium and back, with its name and report flag. Bytes
 * outside the table map to Medium::None, and each accessor gives its empty answer for None.
 */
#include "main/device/Medium.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

TEST(MediumTest, LettersTextsAndReportableChannels) {
  struct Case {
    char letter;
    Medium medium;
    std::string name;
    bool reportable;
  };
  const Case cases[] = {
      {'A', Medium::AirOrifice, "СЖАТЫЙ ВОЗДУХ (СУ)", true},
      {'B', Medium::AirFlowmeter, "СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)", true},
      {'D', Medium::GasOrifice, "ГАЗ (СУ)", true},
      {'H', Medium::HeatOrifice, "ТЕПЛО (СУ)", true},
      {'L', Medium::Liquid, "ЖИДКОСТЬ", true},
      {'P', Medium::Propane, "Сжиженый пропан", true},
      {'Q', Medium::SteamFlowmeter, "ПАР (С РАСХОДОМЕРОМ)", true},
      {'S', Medium::SteamOrifice, "ПАР (СУ)", true},
      {'V', Medium::GasFlowmeter, "ГАЗ (С РАСХОДОМЕРОМ)", true},
      {'T', Medium::OutdoorAir, "", false},
      {'W', Medium::ColdWater, "ХОЛОДНАЯ ВОДА", false},
  };
  for (const Case& c : cases) {
    // The trace tags each failure with the letter being checked.
    SCOPED_TRACE(std::string(1, c.letter));
    EXPECT_EQ(MediumOfLetter(static_cast<unsigned char>(c.letter)), c.medium);
    EXPECT_EQ(LetterOf(c.medium), c.letter);
    EXPECT_EQ(std::string(MediumName(c.medium)), c.name);
    EXPECT_EQ(HasReportArchives(c.medium), c.reportable);
  }
}

TEST(MediumTest, AnyOtherByteIsNoMedium) {
  // Covers the zero byte, the erased byte 0xFF, a space, a lowercase letter and a digit.
  const unsigned char others[] = {0x00, 0xFF, ' ', 'a', '2'};
  for (const unsigned char b : others) {
    // int{b} makes the byte print as a number, since an unsigned char would stream as a character.
    EXPECT_EQ(MediumOfLetter(b), Medium::None) << int{b};
  }
  EXPECT_EQ(LetterOf(Medium::None), '\0');
  EXPECT_TRUE(MediumName(Medium::None).empty());
  // None has no table row, so each accessor takes its fallback.
  EXPECT_FALSE(HasReportArchives(Medium::None));
}

}  // namespace
}  // namespace vorn
