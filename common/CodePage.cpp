/*
 * Converts text between UTF-8 and two single-byte Cyrillic code pages. Each page is a 128-entry
 * table of code points for bytes 0x80..0xFF. Decoding indexes the table once per byte and appends
 * UTF-8. Encoding walks the UTF-8 with NextCodePoint and looks each code point up in a reverse map
 * built from the same table on first use. ASCII bypasses both tables, and anything that fails to
 * decode or has no entry becomes the caller's replacement. ConvertDeviceChar works apart from the
 * tables, shifting byte ranges by fixed offsets.
 */
#include "common/CodePage.h"

#include <array>
#include <unordered_map>

namespace vorn {
namespace {

// Upper halves (0x80..0xFF) of the two code pages. The lower half is ASCII in
// both. 1251 has no character at 0x98; it maps to the C1 control U+0098 so
// every byte survives a round trip.
constexpr std::array<char16_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

using Reverse = std::unordered_map<char32_t, uint8_t>;

// Entry i becomes the key for byte 0x80 + i. emplace keeps the first byte if a code point repeats,
// so an exact round trip needs all 128 entries to be distinct.
Reverse BuildReverse(const std::array<char16_t, 128>& high) {
  Reverse r;
  for (size_t i = 0; i < high.size(); ++i) r.emplace(high[i], static_cast<uint8_t>(0x80 + i));
  return r;
}

// Built on the first encode through this page and kept for the program's life. C++ initialises a
// function-local static once, even when first calls race.
const Reverse& Reverse866() {
  static const Reverse r = BuildReverse(kCp866High);
  return r;
}

const Reverse& Reverse1251() {
  static const Reverse r = BuildReverse(kCp1251High);
  return r;
}

// Uses 1 to 4 bytes by code point size, and each continuation byte carries six bits under a 10
// prefix. Example: 0x410 is below 0x800, so it becomes 0xC0|(0x410>>6) = 0xD0, then
// 0x80|(0x410&0x3F) = 0x90.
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

// The reserve guesses two output bytes per input byte. Entries at 0x800 and above take three bytes
// and simply grow the string. Bytes below 0x80, NUL included, are kept as the same code point.
std::string DecodeSingleByte(std::string_view bytes, const std::array<char16_t, 128>& high) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    AppendUtf8(out, b < 0x80 ? char32_t{b} : char32_t{high[b - 0x80]});
  }
  return out;
}

// Reads one code point; malformed sequences (stray continuation bytes,
// overlong forms, surrogates, truncated tails) yield nullopt and consume one byte.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
  // The caller must keep i below s.size(). Each failure moves i by exactly one byte, so
  // EncodeSingleByte writes one replacement and retries at the next byte. For example, a truncated
  // three-byte lead plus one continuation gives two replacements.
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int extra = 0;
  char32_t min = 0;
  // The lead byte's high bits give the number of continuation bytes and the payload bits kept. min
  // is the smallest code point that length may carry, used below to reject overlong forms.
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
  // All continuation bytes must lie inside s. A two-byte lead in the last position, where i + 1 ==
  // size, fails here.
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
  // Example: C0 AF assembles 0x2F, which is below min 0x80 and so refused as overlong. ED A0 80
  // assembles 0xD800, a surrogate.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += 1 + extra;
  return true;
}

std::string EncodeSingleByte(std::string_view utf8, const Reverse& rev, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp)) {
      out += replacement;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const auto it = rev.find(cp);
    out += it == rev.end() ? replacement : static_cast<char>(it->second);
  }
  return out;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) { return DecodeSingleByte(bytes, kCp1251High); }

std::string Cp866ToUtf8(std::string_view bytes) { return DecodeSingleByte(bytes, kCp866High); }

std::string Utf8ToCp1251(std::string_view utf8, char replacement) {
  return EncodeSingleByte(utf8, Reverse1251(), replacement);
}

std::string Utf8ToCp866(std::string_view utf8, char replacement) {
  return EncodeSingleByte(utf8, Reverse866(), replacement);
}

// Direction 1 moves 0x80..0xAF up by 0x40 and 0xE0..0xEF up by 0x10; for example, 0x9F becomes
// 0xDF. Any other direction moves 0xC0..0xEF down by 0x40 and 0xF0..0xFF down by 0x10, leaving
// bytes below 0xC0 untouched.
uint8_t ConvertDeviceChar(uint8_t c, uint8_t direction) {
  if (direction == 1) {
    if (c >= 0x80 && c <= 0xAF) return static_cast<uint8_t>(c + 0x40);
    if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c + 0x10);
    return c;
  }
  if (c >= 0xC0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x40);
  if (c >= 0xF0) return static_cast<uint8_t>(c - 0x10);
  return c;
}

}  // namespace vorn
