#pragma once
// The arithmetic of the settings description's check tables: the signal a
// sensor gives at a table row and the physical value it stands for, and the
// mass flow of an air orifice row.
#include <cstdint>
#include <optional>

#include "main/device/ConversionTableEntry.h"
#include "main/device/TSensorRecord.h"

namespace vorn {

struct CheckPoint {
  double signal = 0;  // as printed (4-20 mA: with the 4 mA added)
  int decimals = 0;   // of the printed signal
  double value = 0;   // physical value in device units; NaN when none
};

// The sensor's conversion function at x: 'L' c0x+c1, 'Z' c0x, 'P' the cubic
// around -c0, 'A' the table (0 without one); NaN for any other kind.
double ConversionValue(const TSensorRecord& s, const ConversionTableEntry* table, double x);

// Row p (8 down to 1) of a check table for the sensor; `nominalK` is the
// row's nominal temperature for a temperature slot. None for a sensor type
// that has no check-table signal.
std::optional<CheckPoint> CheckTablePoint(const TSensorRecord& s, const ConversionTableEntry* table,
                                          int p, std::optional<double> nominalK);

// Resistance at which the thermometer's polynomial gives `kelvin`.
double ThermometerResistance(const TSensorRecord& s, double kelvin);

// Mass flow of an air orifice in kg/h. `p` gauge pressure and `dp`
// differential pressure in kgf/cm2, `t` in K; the base pressure is added to
// `p`; `areaTerm` is 21.09 d2.
double AirMassFlow(double p, double dp, double t, double basePressure, double areaTerm,
                   double flowCoefficient, double betaPow4);

// The base pressure added to every air check-table row: 1.0332 kgf/cm2.
inline constexpr double kAirBasePressure = 1.0332;

}  // namespace vorn
