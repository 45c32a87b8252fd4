#include "common/Numbers.h"
#include "common/Utf8Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vorn {
namespace {

// Decimal form of a value as the reports have always printed it:
// 0.d1d2d3... x 10^exponent, digits without trailing zeros, empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The text first takes 18 significant digits of the value (rounded by
// the FPU, halves to even) and then cuts them to the wanted length on the
// decimal digits, rounding halves up (away from zero). glibc's printf gives
// the first step exactly; the second is done here on the digit string.
Decimal ToDecimal(double v, int precision, int decimals) {
  Decimal d;
  if (v == 0.0) return d;
  d.negative = std::signbit(v);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
  std::string all;
  all += buf[0];
  all.append(buf + 2, 17);
  d.exponent = std::atoi(buf + 20) + 1;  // "d.ddd...e+XX": the exponent starts at 20

  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  long keep = precision;
  if (static_cast<long>(d.exponent) + decimals < keep) keep = d.exponent + decimals;
  if (keep < 0) return Decimal{};  // far below the last kept decimal

  const bool up = keep < static_cast<long>(all.size()) && all[static_cast<size_t>(keep)] >= '5';
  std::string kept = all.substr(0, static_cast<size_t>(keep));
  if (up) {
    long i = keep - 1;
    for (; i >= 0; --i) {
      if (kept[static_cast<size_t>(i)] == '9') {
        kept[static_cast<size_t>(i)] = '0';
      } else {
        ++kept[static_cast<size_t>(i)];
        break;
      }
    }
    if (i < 0) {  // all nines (or nothing kept): carry into a new leading digit
      kept.insert(kept.begin(), '1');
      ++d.exponent;
    }
  }
  while (!kept.empty() && kept.back() == '0') kept.pop_back();
  if (kept.empty()) return Decimal{};
  d.digits = std::move(kept);
  return d;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// General format: fixed while exponent lies in [minFixedExponent, precision],
// else d.dddE[-]x with at least expDigits exponent digits and no '+'.
std::string General(double v, int precision, int minFixedExponent, int expDigits) {
  if (!std::isfinite(v)) return NonFinite(v);
  const Decimal d = ToDecimal(v, precision, 9999);
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent > precision || d.exponent < minFixedExponent) {
    out += d.digits[0];
    if (n > 1) {
      out += '.';
      out.append(d.digits, 1);
    }
    out += 'E';
    int e = d.exponent - 1;
    if (e < 0) {
      out += '-';
      e = -e;
    }
    std::string digits = std::to_string(e);
    if (static_cast<int>(digits.size()) < expDigits) {
      out.append(static_cast<size_t>(expDigits) - digits.size(), '0');
    }
    out += digits;
    return out;
  }
  if (d.exponent <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.exponent), '0');
    out += d.digits;
    return out;
  }
  if (n <= d.exponent) {
    out += d.digits;
    out.append(static_cast<size_t>(d.exponent - n), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(d.exponent));
    out += '.';
    out.append(d.digits, static_cast<size_t>(d.exponent));
  }
  return out;
}

long double Pow10(int n) {
  long double p = 1.0L;
  for (int i = 0; i < n; ++i) p *= 10.0L;
  return p;
}

}  // namespace

std::string FloatToStr(double v) { return FloatToStrG(v, 15); }

std::string FloatToStrG(double v, int precision) { return General(v, precision, -3, 0); }

std::string FloatToStrSettings(double v) {
  if (!std::isfinite(v)) return {};
  return General(v, 7, -3, 3);
}

std::string FormatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (decimals < 0) decimals = 0;
  const Decimal d = ToDecimal(v, 18, decimals);
  std::string out = d.negative && !d.digits.empty() ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent <= 0 || d.digits.empty()) {
    out += '0';
  } else {
    out.append(d.digits, 0, static_cast<size_t>(std::min(n, d.exponent)));
    if (n < d.exponent) out.append(static_cast<size_t>(d.exponent - n), '0');
  }
  if (decimals == 0) return out;
  out += '.';
  for (int i = 0; i < decimals; ++i) {
    const int index = d.exponent + i;  // position of this decimal in digits
    out += d.digits.empty() || index < 0 || index >= n ? '0' : d.digits[static_cast<size_t>(index)];
  }
  return out;
}

std::string FormatWidth(double v, int width, int decimals) {
  return PadLeft(FormatFixed(v, decimals), width < 0 ? 0 : static_cast<size_t>(width));
}

std::string PadLeft(std::string_view text, size_t width) {
  const size_t len = Utf8Length(text);
  std::string out;
  if (len < width) out.assign(width - len, ' ');
  out += text;
  return out;
}

std::string PadRight(std::string_view text, size_t width) {
  std::string out(text);
  const size_t len = Utf8Length(text);
  if (len < width) out.append(width - len, ' ');
  return out;
}

double RoundHalfEven(double v) { return std::nearbyint(v); }

double RoundDecimals(double v, int decimals) {
  if (!std::isfinite(v)) return v;
  // Scaled in 80-bit extended precision, as reports already printed were, so a value
  // such as 0.125 * 100 is an exact half and goes to the even neighbour.
  if (decimals > 27) decimals = 27;
  if (decimals < -27) decimals = -27;
  if (decimals >= 0) {
    const long double p = Pow10(decimals);
    return static_cast<double>(std::nearbyintl(static_cast<long double>(v) * p) / p);
  }
  const long double p = Pow10(-decimals);
  return static_cast<double>(std::nearbyintl(static_cast<long double>(v) / p) * p);
}

double RoundSignificant(double v, int digits) {
  if (!std::isfinite(v) || v == 0.0) return v;
  if (digits < 1) digits = 1;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
  const int e = std::atoi(buf + 20);
  return RoundDecimals(v, digits - 1 - e);
}

bool TryStrToFloat(std::string_view text, double& out) {
  std::string_view s = TrimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Only plain decimal digits: no "inf", "nan" or hexadecimal forms.
  if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  out = negative ? -v : v;
  return true;
}

bool TryStrToInt(std::string_view text, long long& out) {
  std::string_view s = TrimBlanks(text);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-') return false;
  }
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

}  // namespace vorn
