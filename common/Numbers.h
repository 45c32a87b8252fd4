#pragma once
// Number texts exactly as grids, reports and tables show them.
#include <string>
#include <string_view>

namespace vorn {

// General format with at most 15 significant digits, no trailing zeros,
// "." as separator; scientific ("1E-6", "1.5E20") when the value is below
// 0.00001 in magnitude or has more than 15 integer digits. NaN/inf -> "NAN"/"INF".
std::string FloatToStr(double v);

// General format with `precision` significant digits (same rules as above).
std::string FloatToStrG(double v, int precision);

// The settings report's format: 7 significant digits, fixed when
// 0.0001 <= |v| and at most 7 integer digits, else "1E-005" / "2.5E007"
// (exponent at least three digits, sign only when negative). Zero is "0".
// Returns "" for a value that is not a finite number.
std::string FloatToStrSettings(double v);

// Fixed notation with exactly `decimals` decimals (rounded half away from
// zero on the decimal value, as the original's text conversion does).
std::string FormatFixed(double v, int decimals);

// Pascal "v:width:decimals": fixed text right-aligned in `width` characters.
std::string FormatWidth(double v, int width, int decimals);

// Text right-aligned (left padded with spaces) to `width`; longer text stays.
std::string PadLeft(std::string_view text, size_t width);
std::string PadRight(std::string_view text, size_t width);

// Round to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double v);
// Multiply by 10^decimals, round halves to even, divide again.
double RoundDecimals(double v, int decimals);
// Round to `digits` significant digits (halves to even).
double RoundSignificant(double v, int digits);

// Parses a decimal number with "." separator (leading/trailing blanks allowed).
bool TryStrToFloat(std::string_view text, double& out);
bool TryStrToInt(std::string_view text, long long& out);

}  // namespace vorn
