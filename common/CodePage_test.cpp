/*
 * Checks both code pages against a hand-picked character table, then exhaustively: every byte
 * decodes to a distinct character and re-encodes to itself. Further cases cover whole texts,
 * replacement of unmapped or malformed UTF-8, and agreement of the device letter shift with the
 * full tables.
 */
#include "common/CodePage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

// Holds all 256 byte values in order, NUL first. std::string keeps them because it tracks a
// length, not a terminator.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// Zero can mark a missing code because no listed character sits at byte 0.
struct CharCase {
  const char* utf8;
  uint8_t cp866;   // 0 when the character has no 866 code
  uint8_t cp1251;  // 0 when the character has no 1251 code
};

// Letters at the block edges and the non-letter characters the device texts
// and reports use, checked in both directions.
const CharCase kChars[] = {
    {"А", 0x80, 0xC0}, {"П", 0x8F, 0xCF}, {"Р", 0x90, 0xD0},      {"Я", 0x9F, 0xDF},
    {"а", 0xA0, 0xE0}, {"п", 0xAF, 0xEF}, {"р", 0xE0, 0xF0},      {"я", 0xEF, 0xFF},
    {"Ё", 0xF0, 0xA8}, {"ё", 0xF1, 0xB8}, {"№", 0xFC, 0xB9},      {"°", 0xF8, 0xB0},
    {"·", 0xFA, 0xB7}, {"¤", 0xFD, 0xA4}, {"\u00A0", 0xFF, 0xA0}, {"Є", 0xF2, 0xAA},
    {"ї", 0xF5, 0xBF}, {"Ў", 0xF6, 0xA1}, {"ў", 0xF7, 0xA2},      {"€", 0, 0x88},
    {"—", 0, 0x97},    {"«", 0, 0xAB},    {"»", 0, 0xBB},         {"™", 0, 0x99},
    {"Ґ", 0, 0xA5},    {"і", 0, 0xB3},    {"╔", 0xC9, 0},         {"░", 0xB0, 0},
    {"█", 0xDB, 0},    {"│", 0xB3, 0},    {"√", 0xFB, 0},         {"■", 0xFE, 0},
    {"∙", 0xF9, 0},    {"╬", 0xCE, 0},
};

// A character with no code in a page must come out as the default replacement '?'.
TEST(CodePage, SingleCharactersBothWays) {
  for (const auto& c : kChars) {
    SCOPED_TRACE(c.utf8);
    if (c.cp866) {
      const std::string b(1, static_cast<char>(c.cp866));
      EXPECT_EQ(Cp866ToUtf8(b), c.utf8);
      EXPECT_EQ(Utf8ToCp866(c.utf8), b);
    } else {
      EXPECT_EQ(Utf8ToCp866(c.utf8), "?");
    }
    if (c.cp1251) {
      const std::string b(1, static_cast<char>(c.cp1251));
      EXPECT_EQ(Cp1251ToUtf8(b), c.utf8);
      EXPECT_EQ(Utf8ToCp1251(c.utf8), b);
    } else {
      EXPECT_EQ(Utf8ToCp1251(c.utf8), "?");
    }
  }
}

TEST(CodePage, EveryByteRoundTripsAndMapsToADistinctCharacter) {
  const std::string all = AllBytes();
  // encode is passed '?' explicitly below because a pointer to the function does not carry its
  // default argument.
  for (auto [decode, encode, name] : {std::tuple{&Cp866ToUtf8, &Utf8ToCp866, "866"},
                                      std::tuple{&Cp1251ToUtf8, &Utf8ToCp1251, "1251"}}) {
    SCOPED_TRACE(name);
    const std::string utf8 = decode(all);
    EXPECT_EQ(encode(utf8, '?'), all);
    std::set<std::string> seen;
    // 256 distinct decodings show that no table entry repeats. BuildReverse needs this to map each
    // code point back to a single byte.
    for (int b = 0; b < 256; ++b) seen.insert(decode(std::string(1, static_cast<char>(b))));
    EXPECT_EQ(seen.size(), 256u);
  }
}

TEST(CodePage, TextsConvertBetweenPages) {
  const std::string text = "Ворн-2 №15 ёлка ЁЖ abc 123";
  EXPECT_EQ(Cp866ToUtf8(Utf8ToCp866(text)), text);
  EXPECT_EQ(Cp1251ToUtf8(Utf8ToCp1251(text)), text);
  EXPECT_EQ(Utf8ToCp1251("Ошибка"), "\xCE\xF8\xE8\xE1\xEA\xE0");
  EXPECT_EQ(Utf8ToCp866("Ошибка"), "\x8E\xE8\xA8\xA1\xAA\xA0");
}

// Each rejected byte becomes one '#', so the count of '#' equals the bytes refused: the surrogate
// row gives three. The four-byte emoji decodes correctly but has no code, so it gives one. The
// last row keeps an embedded NUL, built with an explicit length.
TEST(CodePage, UnmappedAndMalformedInputBecomesReplacement) {
  struct Case {
    std::string in;
    std::string out1251;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a#b"},                  // not UTF-8 at all
      {"a\xD0", "a#"},          // truncated two-byte sequence
      {"\xE2\x82", "##"},       // truncated three-byte sequence
      {"\xC0\xAF", "##"},       // overlong '/'
      {"\xED\xA0\x80", "###"},  // surrogate half
      {"\x80x", "#x"},          // stray continuation byte
      {"日本", "##"},           // no 1251 code
      {"😀", "#"},               // four-byte sequence, no code
      {std::string("\0z", 2), std::string("\0z", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Utf8ToCp1251(c.in, '#'), c.out1251);
  }
}

TEST(CodePage, ConvertDeviceCharMovesLettersOnly) {
  struct Case {
    uint8_t device, windows;
  };
  const Case toWindows[] = {{0x80, 0xC0}, {0x9F, 0xDF}, {0xAF, 0xEF}, {0xE0, 0xF0},
                            {0xEF, 0xFF}, {0x41, 0x41}, {0x7F, 0x7F}, {0xB0, 0xB0},
                            {0xDF, 0xDF}, {0xF0, 0xF0}, {0xFF, 0xFF}, {0x00, 0x00}};
  for (const auto& c : toWindows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.device));
    EXPECT_EQ(ConvertDeviceChar(c.device, 1), c.windows);
  }
  // Any direction other than 1 converts toward the device, so 0 and 2 must agree.
  const Case toDevice[] = {{0x80, 0xC0}, {0xAF, 0xEF}, {0xE0, 0xF0}, {0xEF, 0xFF},
                           {0xBF, 0xBF}, {0x41, 0x41}, {0xA8, 0xA8}, {0x7F, 0x7F}};
  for (const auto& c : toDevice) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.windows));
    EXPECT_EQ(ConvertDeviceChar(c.windows, 0), c.device);
    EXPECT_EQ(ConvertDeviceChar(c.windows, 2), c.device);
  }
  // The letter conversion agrees with the full tables for every Cyrillic letter.
  for (int b = 0x80; b <= 0xEF; ++b) {
    // Skips 0xB0..0xDF, which direction 1 leaves in place, so only the shifted ranges are compared
    // with the tables.
    if (b >= 0xB0 && b <= 0xDF) continue;
    const std::string dev(1, static_cast<char>(b));
    const std::string win(1, static_cast<char>(ConvertDeviceChar(static_cast<uint8_t>(b), 1)));
    EXPECT_EQ(Cp866ToUtf8(dev), Cp1251ToUtf8(win)) << b;
  }
}

}  // namespace
}  // namespace vorn
