/*
 * Byte-level helpers for UTF-8 text: counting, cutting and skipping by characters, encoding and
 * checked decoding of code points, and trimming.
 */
#include "common/Utf8Text.h"

#include <algorithm>

namespace vorn {

namespace {

// Bytes of the character that starts with `lead`.
size_t CharBytes(unsigned char lead) {
  // The lead byte alone decides the length; any byte from 0x80 to 0xDF counts as a two-byte lead.
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Byte offset after `chars` characters from `at` (at most the size).
size_t Skip(std::string_view s, size_t at, size_t chars) {
  for (size_t n = 0; at < s.size() && n < chars; ++n) {
    at += CharBytes(static_cast<unsigned char>(s[at]));
  }
  // The clamp keeps a character cut short at the end from pointing past the string.
  return std::min(at, s.size());
}

std::string_view TrimOf(std::string_view s, std::string_view blanks) {
  const size_t b = s.find_first_not_of(blanks);
  // A text made only of blanks gives an empty view.
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

}  // namespace

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  // Each byte that is not a continuation byte (10xxxxxx) starts a character: "Ошибка" is 12 bytes
  // and 6 characters.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Utf8Prefix(std::string_view s, size_t chars) {
  return std::string(s.substr(0, Skip(s, 0, chars)));
}

std::string Utf8Sub(std::string_view s, size_t from, size_t chars) {
  const size_t begin = Skip(s, 0, from);
  return std::string(s.substr(begin, Skip(s, begin, chars) - begin));
}

// Bit slices of the code point fill the lead and continuation bytes: U+041E gives 0xD0 0x9E.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// `i` must be below s.size(). On any failure `i` moves one byte on, so a caller can step past bad
// bytes and go on.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int extra = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // All `extra` continuation bytes must lie inside the string.
  if (i + extra >= s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // This rejects overlong forms (C0 80 would give 0, below the 0x80 minimum), values above
  // U+10FFFF, and surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += 1 + extra;
  return true;
}

std::string_view TrimSpaces(std::string_view s) { return TrimOf(s, " "); }

// TrimBlanks also strips tabs; TrimSpaces strips only the space character.
std::string_view TrimBlanks(std::string_view s) { return TrimOf(s, " \t"); }

}  // namespace vorn
