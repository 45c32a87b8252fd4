#include "common/Utf8Text.h"

#include <algorithm>

namespace vorn {

namespace {

// Bytes of the character that starts with `lead`.
size_t CharBytes(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Byte offset after `chars` characters from `at` (at most the size).
size_t Skip(std::string_view s, size_t at, size_t chars) {
  for (size_t n = 0; at < s.size() && n < chars; ++n) {
    at += CharBytes(static_cast<unsigned char>(s[at]));
  }
  return std::min(at, s.size());
}

std::string_view TrimOf(std::string_view s, std::string_view blanks) {
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

}  // namespace

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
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

std::string_view TrimSpaces(std::string_view s) { return TrimOf(s, " "); }

std::string_view TrimBlanks(std::string_view s) { return TrimOf(s, " \t"); }

}  // namespace vorn
