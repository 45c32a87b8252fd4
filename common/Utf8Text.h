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
// Without the spaces at both ends.
std::string_view TrimSpaces(std::string_view s);
// Without the spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace vorn
