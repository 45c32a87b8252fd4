/*
 * Translates field text between UTF-8 and the three code pages a table may use, and works out a
 * table's page from its language driver byte or its ".cpg" text. Code page 437 is converted here
 * through one 128-entry table for the bytes from 0x80 up, in both directions; 866 and 1251 go to
 * the shared code-page converters. Encoding gives nullopt rather than a substituted byte when any
 * character has no code.
 */
#include "common/dbf/DbfCodePage.h"

#include <cctype>

#include "common/CodePage.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// Upper half of code page 437 (files of DOS-era tools without a Cyrillic driver).
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Every byte maps to exactly one code point, so any byte string decodes; bytes below 0x80 pass
// through and the rest index the table by their offset from 0x80.
std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c < 0x80 ? c : kCp437High[c - 0x80]);
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp)) return std::nullopt;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // Linear search of the table: the byte written is 0x80 plus the index of the matching entry.
    int found = -1;
    for (int k = 0; k < 128; ++k) {
      if (kCp437High[k] == cp) {
        found = k;
        break;
      }
    }
    // A code point absent from the table makes the whole text unencodable instead of dropping that
    // character.
    if (found < 0) return std::nullopt;
    out += static_cast<char>(0x80 + found);
  }
  return out;
}

}  // namespace

std::optional<DbfCodePage> DbfCodePageFromDriver(uint8_t driver) {
  switch (driver) {
    case 0xC9:  // Russian Windows
      return DbfCodePage::Cp1251;
    case 0x26:  // Russian MS-DOS
    case 0x65:
      return DbfCodePage::Cp866;
    case 0x01:  // US MS-DOS
      return DbfCodePage::Cp437;
    default:
      return std::nullopt;
  }
}

uint8_t DbfDriverByte(DbfCodePage cp) {
  switch (cp) {
    case DbfCodePage::Cp866:
      return 0x65;
    case DbfCodePage::Cp437:
      return 0x01;
    case DbfCodePage::Cp1251:
      break;
  }
  return 0xC9;
}

std::optional<DbfCodePage> DbfCodePageFromCpg(std::string_view text) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The number decides: "1251", "CP1251", "ANSI 1251", "WINDOWS-1251", "OEM 866".
  std::string digits;
  // Keeps only the first run of digits: "WINDOWS-1251" gives "1251", "OEM 866" gives "866", and
  // "UTF-8" gives "8", which matches nothing.
  for (char c : upper) {
    if (c >= '0' && c <= '9')
      digits += c;
    else if (!digits.empty())
      break;
  }
  if (digits == "1251") return DbfCodePage::Cp1251;
  if (digits == "866") return DbfCodePage::Cp866;
  if (digits == "437") return DbfCodePage::Cp437;
  // Only a text with no digits at all may name ASCII, taken as 437; the upper-casing above lets
  // "ascii" match too.
  if (digits.empty() && (upper.find("ASCII") != std::string::npos)) return DbfCodePage::Cp437;
  return std::nullopt;
}

std::string DbfDecodeText(std::string_view bytes, DbfCodePage cp) {
  switch (cp) {
    case DbfCodePage::Cp866:
      return Cp866ToUtf8(bytes);
    case DbfCodePage::Cp437:
      return Cp437ToUtf8(bytes);
    case DbfCodePage::Cp1251:
      break;
  }
  return Cp1251ToUtf8(bytes);
}

std::optional<std::string> DbfEncodeText(std::string_view utf8, DbfCodePage cp) {
  // Validates the whole text as UTF-8 first, so a malformed sequence gives nullopt for every page
  // before any converter sees it.
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    if (!NextCodePoint(utf8, i, cp)) return std::nullopt;
  }
  if (cp == DbfCodePage::Cp437) return Utf8ToCp437(utf8);
  // NUL never occurs in field text, so it marks a character without a code.
  if (utf8.find('\0') != std::string_view::npos) return std::nullopt;
  // The second argument stands for a character without a code; any NUL in the result therefore
  // means an unencodable character, since the check above rules out a NUL in the input.
  std::string out = cp == DbfCodePage::Cp866 ? Utf8ToCp866(utf8, '\0') : Utf8ToCp1251(utf8, '\0');
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace vorn
