/*
 * Checks that the UTF-8 helpers count and cut by characters, not bytes, for two-, three- and
 * four-byte letters and for a text cut short inside a letter, and that each trim removes only its
 * own blanks.
 */
#include "common/Utf8Text.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(Utf8Text, CountsAndCutsWholeCharacters) {
  struct Case {
    std::string text;
    size_t from, chars;
    std::string prefix, sub;
  } cases[] = {
      {"", 0, 3, "", ""},         {"abc", 0, 2, "ab", "ab"},
      {"abc", 1, 5, "abc", "bc"}, {"Ворн-2", 2, 3, "Вор", "рн-"},
      {"Ворн-2", 6, 1, "В", ""},  {"Ворн-2", 9, 7, "Ворн-2", ""},
      {"a€b", 1, 1, "a", "€"},  // three bytes
      {"x😀y", 1, 1, "x", "😀"},  // four bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Prefix(c.text, c.chars), c.prefix) << c.text;
    EXPECT_EQ(Utf8Sub(c.text, c.from, c.chars), c.sub) << c.text;
  }
  EXPECT_EQ(Utf8Length("Ворн-2"), 6u);
  EXPECT_EQ(Utf8Length("x😀y"), 3u);
  EXPECT_EQ(Utf8Length(""), 0u);
  // A text cut short inside a letter never reads past its end.
  const std::string torn = std::string("Во").substr(0, 3);
  EXPECT_EQ(Utf8Prefix(torn, 5), torn);
  // The first two bytes form one whole letter, so the stray lead byte left over counts as the
  // second character and comes back alone.
  EXPECT_EQ(Utf8Sub(torn, 1, 5), "\xD0");
}

TEST(Utf8Text, TrimsOnlyItsBlanks) {
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimSpaces("    "), "");
  EXPECT_EQ(TrimBlanks(" \ta b\t "), "a b");
  EXPECT_EQ(TrimBlanks("\n"), "\n");
  EXPECT_EQ(TrimBlanks(""), "");
}

}  // namespace
}  // namespace vorn
