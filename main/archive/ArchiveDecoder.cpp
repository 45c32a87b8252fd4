#include "main/archive/ArchiveDecoder.h"

#include <cmath>

#include "common/Bytes.h"

namespace vorn {
namespace {

constexpr double kKgfToMPa = 0.0980665;
constexpr double kHuge = 1e12;
constexpr double kTiny = 1e-5;

// Sign checks look at the stored float's sign bit, so -0 and an erased
// 0xFFFFFFFF count as negative whatever the scaling does to a NaN.

// Pressure: negative or next to nothing reads as 0, absurdly large as invalid.
double CheckPressure(float raw, double scale) {
  const double p = raw * scale;
  if (std::signbit(raw) || p < kTiny) return 0;
  if (p > kHuge) return -1;
  return p;
}

// A volume counter must be positive; crumbs below 1e-5 are rounding noise.
double CheckVolume(float raw, double scale, bool zeroTiny) {
  const double v = raw * scale;
  if (std::signbit(raw) || v > kHuge) return -1;
  if (zeroTiny && v > 0 && v < kTiny) return 0;
  return v;
}

double CheckHeat(double q) {
  if (q < -0.0001) return 0;
  if (q > kHuge) return -1;
  return q;
}

// A "no value" float (exponent all ones) that slipped through every check
// is stored as invalid rather than as a NaN text.
double Finite(double v) { return std::isfinite(v) ? v : -1; }

int CapTemperature(int t, int limit) { return t > limit ? 0 : t; }

void DecodeCounters(const uint8_t* p, ArchiveRecord& r) {
  r.NPIT = GetU16(p + 20);
  r.NDAT = GetU16(p + 22);
  r.VIZD = GetU16(p + 24);
}

}  // namespace

RecordState ClassifyRecord(const RawArchiveRecord& raw) {
  if (raw[1] == 0xFF && raw[2] == 0xFF && raw[3] == 0xFF && raw[5] == 0xFF) {
    return RecordState::Erased;
  }
  bool allZero = raw[1] == 0 && raw[2] == 0 && raw[3] == 0;
  for (int i = 5; allZero && i <= 20; ++i) allZero = raw[i] == 0;
  return allZero ? RecordState::Skip : RecordState::Normal;
}

bool SlotLooksZero(const uint8_t* block, int slot) {
  if (slot < 0 || slot > 8) return false;
  const uint8_t* p = block + slot * 26;
  for (int i = 1; i <= 8; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

bool IsMPrgV6(std::string_view programVersion) { return programVersion.starts_with("MPrgV6"); }

ArchiveRecord DecodeFamilyRecord(const RawArchiveRecord& raw, TableFamily family, bool mprgV6) {
  const uint8_t* p = raw.data();
  ArchiveRecord r;
  r.family = family;
  DecodeCounters(p, r);
  switch (family) {
    case TableFamily::GVRas:
    case TableFamily::C3H8: {
      const double volumeScale = family == TableFamily::GVRas ? 0.001 : 1.0;
      r.P = Finite(CheckPressure(GetF32(p), kKgfToMPa));
      r.T = CapTemperature(GetU16(p + 4), 10000);
      r.VP = Finite(CheckVolume(GetF32(p + 6), volumeScale, false));
      r.VC = Finite(CheckVolume(GetF32(p + 10), volumeScale, true));
      break;
    }
    case TableFamily::GVSU: {
      float vc = GetF32(p + 10);
      // The orifice channel keeps a replacement volume for a counter that
      // went wrong.
      if (vc < 0 || vc > kHuge) vc = GetF32(p + 6);
      r.P = Finite(CheckPressure(GetF32(p), kKgfToMPa));
      r.T = CapTemperature(GetU16(p + 4), 10000);
      r.VC = Finite(CheckVolume(vc, 0.001, true));
      break;
    }
    case TableFamily::Par: {
      double q = 0;
      if (mprgV6) {
        q = GetF32(p + 14);
        r.TX = 0;
      } else {
        r.TX = GetU16(p + 14);
        q = GetF32(p + 16);
      }
      r.P = Finite(CheckPressure(GetF32(p), kKgfToMPa));
      r.T = CapTemperature(GetU16(p + 4), 20000);
      r.TX = CapTemperature(r.TX, 20000);
      double m = GetF32(p + 6);
      r.M = Finite(m < -0.0001 ? 0 : m);
      r.Q = Finite(CheckHeat(q));
      r.VK = Finite(CheckVolume(GetF32(p + 10), 0.001, false));
      break;
    }
    case TableFamily::Heat:
      r.P1 = GetU16(p);
      r.T1 = CapTemperature(GetU16(p + 2), 20000);
      r.M1 = Finite(GetF32(p + 4));
      r.P2 = GetU16(p + 8);
      r.T2 = CapTemperature(GetU16(p + 10), 20000);
      r.M2 = Finite(GetF32(p + 12));
      r.Q = Finite(CheckHeat(GetF32(p + 16)));
      break;
    case TableFamily::Fluid:
      r.V = Finite(CheckVolume(GetF32(p), 0.001, true));
      r.P = Finite(CheckPressure(GetF32(p + 4), kKgfToMPa));
      r.T = CapTemperature(GetU16(p + 8), 50000);
      break;
  }
  return r;
}

DecodedRecord DecodeArchiveRecord(const RawArchiveRecord& raw, ArchivePeriod kind,
                                  TableFamily family, bool mprgV6, TDateTime recordDate) {
  DecodedRecord out;
  out.state = ClassifyRecord(raw);
  if (out.state == RecordState::Skip) return out;
  RawArchiveRecord rec = raw;
  if (out.state == RecordState::Erased) {
    // An erased slot is time the device was off: zeros with the power-off
    // time of one hour, one day, or (below) the whole month.
    rec.fill(0);
    if (kind == ArchivePeriod::Hourly) PutU16(rec.data() + 20, 10);
    if (kind == ArchivePeriod::Daily) PutU16(rec.data() + 20, 240);
    if (kind == ArchivePeriod::Monthly) out.state = RecordState::EmptyMonth;
  }
  out.record = DecodeFamilyRecord(rec, family, mprgV6);
  if (out.state == RecordState::EmptyMonth) {
    int y = 0, m = 0, d = 0;
    DecodeDate(recordDate, y, m, d);
    out.record.NPIT = d * 240;
  }
  return out;
}

}  // namespace vorn
