#pragma once
// Number texts exactly as grids, reports and tables show them.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

// All texts start from the value's first 18 significant decimal digits and
// round those on the decimal text, halves up (away from zero): 0.125 with two
// digits is "0.13", while 2.675 (2.67499999... in binary) is "2.67".

// General format with at most 15 significant digits, no trailing zeros,
// "." as separator; scientific ("1E-5", "1.5E20") when the value is below
// 0.0001 in magnitude or has more than 15 integer digits. NaN/inf -> "NAN"/"INF".
std::string FloatToStr(double v);

// General format with `precision` significant digits (same rules as above).
std::string FloatToStrG(double v, int precision);

// The settings report's format: 7 significant digits, fixed when
// 0.0001 <= |v| and at most 7 integer digits, else "1E-005" / "2.5E007"
// (exponent at least three digits, sign only when negative). Zero is "0".
// Returns "" for a value that is not a finite number.
std::string FloatToStrSettings(double v);

// Fixed notation with exactly `decimals` decimals (rounded half away from
// zero on the decimal value, so that reports agree with those already printed). A result
// that rounds to zero has no minus sign ("0.00", never "-0.00").
std::string FormatFixed(double v, int decimals);

// Pascal "v:width:decimals": fixed text right-aligned in `width` characters.
std::string FormatWidth(double v, int width, int decimals);

// Text right-aligned (left padded with spaces) to `width` characters (UTF-8
// code points, not bytes); longer text stays.
std::string PadLeft(std::string_view text, size_t width);
std::string PadRight(std::string_view text, size_t width);

// Round to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double v);
// Multiply by 10^decimals, round halves to even, divide again. The product is
// taken in 80-bit extended precision, so that reports agree with those already
// printed: 0.125 and 0.375 at two decimals are exact halves (0.12, 0.38),
// 2.675 stays below its half (2.67), and 0.00005 (a hair above 5e-5 in
// binary) rounds up to 0.0001 at four decimals where a double product would
// be exactly 0.5 and go to 0.
// Negative `decimals` round to tens, hundreds, ...
double RoundDecimals(double v, int decimals);
// Round to `digits` significant digits (halves to even).
double RoundSignificant(double v, int digits);

// Parses a decimal number with "." separator (leading/trailing blanks allowed,
// optional sign and exponent). "NAN", "INF", hexadecimal and out-of-range
// texts fail; `out` is left alone on failure.
bool TryStrToFloat(std::string_view text, double& out);
bool TryStrToInt(std::string_view text, long long& out);

}  // namespace vorn
