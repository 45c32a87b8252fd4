/*
 * Trims dBase field text, folds letter case for comparisons, and converts between numeric field
 * text and doubles. All formatting ends in FormatNumberText. FormatNumber renders a double as
 * shortest fixed-point text and passes it on. Exponent text goes the other way: it is parsed to a
 * double and re-rendered, so decimal rounding and padding happen in one place.
 */
#include "common/dbf/DbfText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/Utf8Text.h"

namespace vorn::dbftext {

// Strips trailing spaces and NUL bytes, the padding a fixed-width field may hold; Trim strips only
// spaces at the front, not NULs.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string FoldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Decodes only well-formed two-byte UTF-8; stray bytes and longer sequences are copied byte by
  // byte unchanged.
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
      ++i;
      continue;
    }
    // Two-byte sequences cover all of Cyrillic; anything else is copied as is.
    if ((c & 0xE0) == 0xC0 && i + 1 < s.size() &&
        (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      uint32_t cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      // А–Я shift up by 0x20 to а–я, and Ѐ–Џ shift by 0x50, so Ё (U+0401) becomes ё (U+0451).
      if (cp >= 0x410 && cp <= 0x42F)
        cp += 0x20;
      else if (cp >= 0x400 && cp <= 0x40F)
        cp += 0x50;
      AppendUtf8(out, cp);
      i += 2;
      continue;
    }
    out += s[i];
    ++i;
  }
  return out;
}

std::optional<double> ParseNumber(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  // from_chars rejects a leading '+', so it is dropped here; trailing junk, an empty remainder and
  // inf or nan text all give nullopt.
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

DbfStatus FormatNumber(double v, int width, int decimals, std::string& out) {
  if (!std::isfinite(v)) {
    return DbfStatus::Fail(DbfError::BadValue, "Значение не является числом");
  }
  // The shortest text that reads back as v, so rounding works on the decimal
  // value the user sees (2.675 -> 2.68), not on its binary neighbour.
  char buf[400];
  // Fixed notation with no precision gives the shortest round-tripping digits and never an
  // exponent, so FormatNumberText does not call back into this function.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) {
    return DbfStatus::Fail(DbfError::ValueTooWide,
                           "Число не помещается в поле шириной " + std::to_string(width));
  }
  return FormatNumberText(std::string_view(buf, static_cast<size_t>(p - buf)), width, decimals,
                          out);
}

DbfStatus FormatNumberText(std::string_view text, int width, int decimals, std::string& out) {
  std::string_view t = Trim(text);
  auto notNumber = [&] {
    return DbfStatus::Fail(DbfError::BadValue, "\"" + std::string(t) + "\" не является числом");
  };
  // Exponent forms such as 1E-6 are turned into a double and re-rendered in fixed notation before
  // rounding.
  if (t.find_first_of("eE") != std::string_view::npos) {
    auto v = ParseNumber(t);
    if (!v) return notNumber();
    return FormatNumber(*v, width, decimals, out);
  }
  bool negative = false;
  std::string_view s = t;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  size_t dot = s.find('.');
  std::string_view ip = s.substr(0, dot);
  std::string_view fp = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  // Rejects text with no digits at all, such as "." or "-".
  if (ip.empty() && fp.empty()) return notNumber();
  for (char c : ip) {
    if (c < '0' || c > '9') return notNumber();
  }
  for (char c : fp) {
    if (c < '0' || c > '9') return notNumber();
  }
  std::string digits(ip);
  if (digits.empty()) digits = "0";
  std::string frac(fp);
  bool roundUp = false;
  if (frac.size() > static_cast<size_t>(decimals)) {
    // Only the first dropped digit decides, which rounds the magnitude half away from zero:
    // "2.675" with 2 decimals keeps "67" and rounds up because the next digit is '5'.
    roundUp = frac[static_cast<size_t>(decimals)] >= '5';
    frac.resize(static_cast<size_t>(decimals));
  }
  frac.append(static_cast<size_t>(decimals) - frac.size(), '0');
  std::string all = digits + frac;
  // The carry runs right to left over integer and fraction digits together: "9.995" with 2
  // decimals gives "999", which becomes "1000" and reads as 10.00.
  if (roundUp) {
    size_t i = all.size();
    while (i > 0) {
      --i;
      if (all[i] == '9') {
        all[i] = '0';
      } else {
        ++all[i];
        break;
      }
      if (i == 0) all.insert(all.begin(), '1');
    }
  }
  size_t intLen = all.size() - static_cast<size_t>(decimals);
  std::string intPart = all.substr(0, intLen);
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  std::string result;
  // A result that rounds to all zeros loses its sign: "-0.001" with 2 decimals gives "0.00".
  bool zero = all.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) result += '-';
  result += intPart;
  if (decimals > 0) {
    result += '.';
    result += all.substr(intLen);
  }
  if (result.size() > static_cast<size_t>(width)) {
    return DbfStatus::Fail(
        DbfError::ValueTooWide,
        "Число " + result + " не помещается в поле шириной " + std::to_string(width));
  }
  // The number is right-aligned with spaces: "3" in width 5 with 2 decimals becomes " 3.00".
  out.assign(static_cast<size_t>(width) - result.size(), ' ');
  out += result;
  return {};
}

}  // namespace vorn::dbftext
