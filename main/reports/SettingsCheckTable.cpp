/*
 * Computes the rows of the settings description's check tables. CheckTablePoint picks the printed
 * signal of row p for the sensor type. ConversionValue turns a signal into its physical value
 * through the sensor's coefficients or conversion table. ThermometerResistance inverts a
 * thermometer's cubic by fitting the inverse over a resistance window twice. AirMassFlow combines
 * one row's pressure, differential pressure and temperature into a mass flow.
 */
#include "main/reports/SettingsCheckTable.h"

#include <array>
#include <cmath>
#include <limits>

namespace vorn {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Polynomial(const TSensorRecord& s, double x) {
  // Horner form of c1·u³ + c2·u² + c3·u + c4, with u = x + c0.
  const double u = x + s.Coefficient(0);
  return ((s.Coefficient(1) * u + s.Coefficient(2)) * u + s.Coefficient(3)) * u + s.Coefficient(4);
}

// 2 decimals, one more for every factor of ten the quantity lies below 100.
int DecimalsFor(double quantity) {
  int decimals = 2;
  double q = quantity;
  // Each tenfold step below 100 adds one decimal, so 5 steps through 5, 50 and 500 and gets 4
  // decimals. Values of 100 or more, zero, negatives and NaN keep 2, and the count stops at 12.
  while (q > 0 && q < 100 && decimals < 12) {
    ++decimals;
    q *= 10;
  }
  return decimals;
}

// Cubic r(t) through four points, its value at t; NaN when the points do
// not determine one.
double InverseCubicAt(const std::array<double, 4>& ts, const std::array<double, 4>& rs, double t) {
  // Augmented Vandermonde system: row i is 1, t, t², t³ | r for point i. It is solved by
  // Gauss-Jordan elimination with partial pivoting.
  double m[4][5];
  for (int i = 0; i < 4; ++i) {
    m[i][0] = 1;
    for (int j = 1; j < 4; ++j) m[i][j] = m[i][j - 1] * ts[i];
    m[i][4] = rs[i];
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    }
    // A zero or non-finite pivot means the points fix no cubic, as when two temperatures coincide.
    if (m[pivot][col] == 0 || !std::isfinite(m[pivot][col])) return kNaN;
    if (pivot != col) {
      for (int k = 0; k < 5; ++k) std::swap(m[pivot][k], m[col][k]);
    }
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int k = col; k < 5; ++k) m[r][k] -= f * m[col][k];
    }
  }
  double result = 0;
  double power = 1;
  for (int i = 0; i < 4; ++i) {
    // After elimination only the diagonal remains, so m[i][4]/m[i][i] is the coefficient of t to
    // the power i.
    result += m[i][4] / m[i][i] * power;
    power *= t;
  }
  return result;
}

double FitOver(const TSensorRecord& s, double from, double to, double kelvin) {
  std::array<double, 4> rs{};
  std::array<double, 4> ts{};
  for (int i = 0; i < 4; ++i) {
    // Four resistances evenly spaced over [from, to], each mapped to its temperature, give the
    // points for the inverse fit.
    rs[i] = from + (to - from) * i / 3.0;
    ts[i] = Polynomial(s, rs[i]);
  }
  return InverseCubicAt(ts, rs, kelvin);
}

}  // namespace

double ConversionValue(const TSensorRecord& s, const ConversionTableEntry* table, double x) {
  switch (s.ConversionKind()) {
    case 'L':
      return s.Coefficient(0) * x + s.Coefficient(1);
    case 'Z':
      return s.Coefficient(0) * x;
    case 'P':
      return Polynomial(s, x);
    case 'A':
      return table != nullptr ? table->Evaluate(x) : 0.0;
    default:
      return kNaN;
  }
}

double ThermometerResistance(const TSensorRecord& s, double kelvin) {
  const double r0 = -static_cast<double>(s.Coefficient(0));
  // r0 = −c0 is the resistance where u is zero, and the window widens with distance from 0 °C. For
  // r0 = 100 at 323.15 K, k = 20 and the first window runs from 84 to 124. The floor of 1 stops
  // the window collapsing to one point at 273.15 K, where k would be 0.
  double k = (r0 / 250) * (kelvin - 273.15);
  if (std::fabs(k) < 1) k = 1;
  const double first = FitOver(s, r0 - 0.8 * k, r0 + 1.2 * k, kelvin);
  if (!std::isfinite(first)) return kNaN;
  return FitOver(s, 0.95 * first, 1.05 * first, kelvin);
}

std::optional<CheckPoint> CheckTablePoint(const TSensorRecord& s, const ConversionTableEntry* table,
                                          int p, std::optional<double> nominalK) {
  CheckPoint out;
  const uint8_t type = s.Type();
  // With a nominal value, the signal inverts the linear conversion: (v − c1)/c0 for "L", v/c0
  // otherwise. A result outside 0..span, or NaN, falls back to the row's even step.
  auto currentSignal = [&](double span, double fallback) {
    double x = fallback;
    if (nominalK) {
      const double c0 = s.Coefficient(0);
      x = s.ConversionKind() == 'L' ? (*nominalK - s.Coefficient(1)) / c0 : *nominalK / c0;
      if (!(x >= 0 && x <= span)) x = fallback;
    }
    return x;
  };
  switch (type) {
    case 'A':
    case 'I': {
      // Row p = 8 gives 16 mA of span, printed as 20 mA after adding 4 mA; p = 1 gives 2, printed
      // as 6.
      const double x = currentSignal(16, 2.0 * p);
      out.decimals = 4;
      out.value = ConversionValue(s, table, x);
      out.signal = x + 4;
      return out;
    }
    case 'B':
    case 'J': {
      const double x = currentSignal(5, 0.625 * p);
      out.decimals = 4;
      out.value = ConversionValue(s, table, x);
      out.signal = x;
      return out;
    }
    case 'F': {
      const double upper = s.Range();
      out.decimals = DecimalsFor(upper);
      out.signal = p * upper / 8;
      out.value = ConversionValue(s, table, out.signal);
      return out;
    }
    case 'P': {
      const double shortest = s.Range();
      out.decimals = DecimalsFor(8 * shortest);
      // Pulse rows run from the shortest period at p = 8 to eight times it at p = 1; the value is
      // c0 divided by that period.
      out.signal = 8 * shortest / p;
      out.value = s.Coefficient(0) / out.signal;
      return out;
    }
    case '1':
    case '2':
    case '3':
    case '4': {
      out.decimals = 3;
      out.signal = ThermometerResistance(s, nominalK.value_or(273.15));
      out.value = Polynomial(s, out.signal);
      return out;
    }
    default:
      return std::nullopt;
  }
}

double AirMassFlow(double p, double dp, double t, double basePressure, double areaTerm,
                   double flowCoefficient, double betaPow4) {
  const double pa = p + basePressure;
  const double tc = 373.15 - t;
  const double z = 1 - (-5.599e-6 * tc + 9.955e-8 * tc * tc) * pa;
  const double kappa = 1.4;
  const double kt = 1 + 1.65e-5 * (t - 293.15);
  const double beta2 = std::sqrt(betaPow4);
  const double bk = beta2 * kt;
  const double eps = 1 - (0.41 + 0.35 * bk * bk) * dp / (pa * kappa);
  // 21.09 d2 is the stored area term.
  return areaTerm * flowCoefficient * kt * kt * std::sqrt(dp * pa / (t * z)) * eps;
}

}  // namespace vorn
