#pragma once
// Character counts, cuts and blank trimming of UTF-8 texts. Field widths of
// the settings record, the registry and the tables count characters, not
// bytes, so a Cyrillic text is never cut inside a letter.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// Characters (code points) in the text.
size_t Utf8Length(std::string_view s);
// The first `chars` characters (all when there are fewer).
std::string Utf8Prefix(std::string_view s, size_t chars);
// `chars` characters from character `from` on (fewer at the end).
std::string Utf8Sub(std::string_view s, size_t from, size_t chars);
// The code point as UTF-8 (one to four bytes) at the end of `out`.
void AppendUtf8(std::string& out, char32_t cp);
// Reads the code point at byte `i` and moves `i` past it. A malformed
// sequence (stray continuation byte, overlong form, surrogate, cut short)
// gives false and moves `i` on by one byte.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp);

// Without the spaces at both ends.
std::string_view TrimSpaces(std::string_view s);
// Without the spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace vorn
