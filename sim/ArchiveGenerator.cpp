/*
 * Produces a simulated device's archive contents from a Scenario without stored state: hourly,
 * daily and monthly 26-byte records, a 48-byte current-values record, and 16-byte parameter-change
 * records. Every value comes from hashing the scenario seed with a channel, day, hour and salt, so
 * the same arguments always give the same bytes. Daily and monthly records are built from the same
 * hourly values through Accumulator. A slot that is out of range, before the scenario start, or
 * not yet closed at now stays all 0xFF.
 */
#include "sim/ArchiveGenerator.h"

#include <cmath>
#include <cstring>

namespace vorn::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Multi-byte values are stored little-endian: the low byte comes first.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Packs 0..99 into two decimal digits, one per nibble. Example: 47 gives 4*16+7 = 0x47.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// Values on a binary grid survive float storage and decimal scaling exactly.
float Grid(double x, double step) { return static_cast<float>(std::round(x / step) * step); }

uint16_t Whole(double x) { return static_cast<uint16_t>(std::lround(x)); }

// Sums and means of hourly values over a day or a month, kept in double and
// stored as the device's floats at the end.
class Accumulator {
 public:
  void AddHour(const ArchiveValues& v) {
    // hours_ counts only the hours that had power, so the means in Result are taken over those
    // hours alone.
    ++hours_;
    p_ += v.P;
    t_ += v.T;
    tx_ += v.TX;
    p1_ += v.P1;
    t1_ += v.T1;
    p2_ += v.P2;
    t2_ += v.T2;
    vp_ += v.VP;
    vc_ += v.VC;
    m_ += v.M;
    vk_ += v.VK;
    q_ += v.Q;
    m1_ += v.M1;
    m2_ += v.M2;
    v_ += v.V;
    npit_ += v.NPIT;
    ndat_ += v.NDAT;
    vizd_ += v.VIZD;
  }
  // An hour without power adds nothing to the sums and counts 10 tenths, a whole hour, toward
  // NPIT.
  void AddHourWithoutPower() { npit_ += 10; }

  ArchiveValues Result() const {
    ArchiveValues r;
    // Pressures and temperatures are means, and they are set only when at least one hour had
    // power; the flows and counters below are sums.
    if (hours_ > 0) {
      r.P = static_cast<float>(p_ / hours_);
      r.T = Whole(t_ / hours_);
      r.TX = Whole(tx_ / hours_);
      r.P1 = Whole(p1_ / hours_);
      r.T1 = Whole(t1_ / hours_);
      r.P2 = Whole(p2_ / hours_);
      r.T2 = Whole(t2_ / hours_);
    }
    r.VP = static_cast<float>(vp_);
    r.VC = static_cast<float>(vc_);
    r.M = static_cast<float>(m_);
    r.VK = static_cast<float>(vk_);
    r.Q = static_cast<float>(q_);
    r.M1 = static_cast<float>(m1_);
    r.M2 = static_cast<float>(m2_);
    r.V = static_cast<float>(v_);
    r.NPIT = static_cast<uint16_t>(npit_);
    r.NDAT = static_cast<uint16_t>(ndat_);
    r.VIZD = static_cast<uint16_t>(vizd_);
    return r;
  }

 private:
  int hours_ = 0;
  double p_ = 0, t_ = 0, tx_ = 0, p1_ = 0, t1_ = 0, p2_ = 0, t2_ = 0;
  double vp_ = 0, vc_ = 0, m_ = 0, vk_ = 0, q_ = 0, m1_ = 0, m2_ = 0, v_ = 0;
  long npit_ = 0, ndat_ = 0, vizd_ = 0;
};

void PutParameterTime(uint8_t* r, const SimDateTime& t) {
  r[3] = Bcd(t.minute);
  r[4] = Bcd(t.hour);
  r[5] = Bcd(t.date.day);
  r[6] = Bcd(t.date.month);
  r[7] = Bcd(t.date.year - 2000);
}

}  // namespace

ArchiveGenerator::ArchiveGenerator(const Scenario& scenario) : scenario_(scenario) {}

uint64_t ArchiveGenerator::Hash(int channel, int64_t day, int hour, int salt) const {
  // splitmix64 over the packed key
  uint64_t x = (static_cast<uint64_t>(scenario_.Seed()) << 32) ^
               (static_cast<uint64_t>(day) << 12) ^ (static_cast<uint64_t>(hour) << 7) ^
               (static_cast<uint64_t>(channel) << 3) ^ (static_cast<uint64_t>(salt) << 40);
  // The seed, day, hour, channel and salt are combined into one word first; the splitmix64
  // finaliser then spreads the bits of that key.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

double ArchiveGenerator::Uniform(int channel, int64_t day, int hour, int salt) const {
  // The top 53 bits of the hash are scaled into [0, 1). Different salts give independent draws for
  // the same slot.
  return static_cast<double>(Hash(channel, day, hour, salt) >> 11) * (1.0 / 9007199254740992.0);
}

SlotState ArchiveGenerator::Glitch(int channel, int64_t day, int hour, int salt) const {
  // About 1.2% of slots are erased (r 0..11) and 1.2% are zeroed (r 12..23); the rest are normal.
  const uint64_t r = Hash(channel, day, hour, salt) % 1000;
  if (r < 12) return SlotState::Erased;
  if (r < 24) return SlotState::Zero;
  return SlotState::Normal;
}

SimDate ArchiveGenerator::AccountingDayOf(const SimDateTime& t) const {
  // Hours before the contract hour belong to the previous accounting day. Example: with contract
  // hour 10, 09:00 on the 5th belongs to the 4th.
  return t.hour >= scenario_.ContractHour() ? t.date : AddDays(t.date, -1);
}

SimDateTime ArchiveGenerator::SlotStart(const SimDate& accountingDay, int hour) const {
  SimDateTime t;
  // This is the inverse of AccountingDayOf: hours before the contract hour fall on the next
  // calendar date.
  t.date = hour >= scenario_.ContractHour() ? accountingDay : AddDays(accountingDay, 1);
  t.hour = hour;
  return t;
}

bool ArchiveGenerator::HourWithoutPower(int channel, const SimDate& accountingDay, int hour) const {
  // This uses the same salt, 100, as the glitch check in Hourly, so an erased hourly slot is
  // exactly an hour that the daily and monthly sums count as without power.
  return Glitch(channel, DayNumber(accountingDay), hour, 100) == SlotState::Erased;
}

ArchiveValues ArchiveGenerator::HourValues(int channel, const SimDate& accountingDay,
                                           int hour) const {
  const int64_t day = DayNumber(accountingDay);
  auto u = [&](int salt) { return Uniform(channel, day, hour, salt); };
  // Consumption follows the time of day and drifts slowly with the season.
  const double daily = 0.75 + 0.25 * std::sin(2 * kPi * (hour - 9) / 24.0);
  const double season = 1.0 + 0.2 * std::cos(2 * kPi * static_cast<double>(day % 365) / 365.0);
  const double load = daily * season * (0.9 + 0.2 * u(3));
  ArchiveValues v;
  switch (scenario_.Family(channel)) {
    case RecordFamily::GVRas: {
      v.P = Grid(5.0 + 0.6 * u(1), 1.0 / 256);
      // T is held in tenths, and it is divided by 10 wherever it is used as a temperature.
      v.T = Whole(2781.5 + 60 * u(2));
      v.VC = Grid(180 * load, 1.0 / 64);
      // VP is computed from the gridded VC, P and T, so the stored values stay consistent with one
      // another.
      v.VP = Grid(v.VC * 1.0332 / (v.P + 1.0332) * (v.T / 10.0) / 293.15, 1.0 / 64);
      break;
    }
    case RecordFamily::GVSU: {
      v.P = Grid(6.2 + 0.5 * u(1), 1.0 / 256);
      v.T = Whole(2881.5 + 50 * u(2));
      v.VC = Grid(95 * load, 1.0 / 64);
      break;
    }
    case RecordFamily::C3H8: {
      v.P = Grid(11.0 + 1.0 * u(1), 1.0 / 256);
      v.T = Whole(2791.5 + 80 * u(2));
      v.VP = Grid(0.9 * load, 1.0 / 1024);
      v.VC = Grid(v.VP * 0.51, 1.0 / 1024);
      break;
    }
    case RecordFamily::Par: {
      v.P = Grid(9.0 + 0.8 * u(1), 1.0 / 256);
      v.T = Whole(4501.5 + 80 * u(2));
      v.M = Grid(2.0 * load, 1.0 / 256);
      v.VK = Grid(v.M * 1.04, 1.0 / 256);
      v.TX = Whole(2831.5 + 40 * u(4));
      v.Q = Grid(v.M * 0.62, 1.0 / 1024);
      break;
    }
    case RecordFamily::Fluid: {
      v.V = Grid(32 * load, 1.0 / 64);
      v.P = Grid(3.5 + 0.4 * u(1), 1.0 / 256);
      v.T = Whole(2851.5 + 30 * u(2));
      break;
    }
    case RecordFamily::Heat: {
      v.P1 = Whole(600 + 40 * u(1));
      v.T1 = Whole(3531.5 + 100 * u(2));
      v.M1 = Grid(25 * load, 1.0 / 256);
      v.P2 = Whole(380 + 30 * u(4));
      v.T2 = Whole(3231.5 + 60 * u(5));
      v.M2 = Grid(v.M1 * (0.97 + 0.02 * u(6)), 1.0 / 256);
      // Q follows from the mass M1 and the temperature difference T1 - T2, with both temperatures
      // in tenths.
      v.Q = Grid(v.M1 * (v.T1 - v.T2) / 10.0 / 1000.0, 1.0 / 4096);
      break;
    }
    case RecordFamily::None:
      return v;
  }
  // Now and then a short outage inside the hour, missing data or a limit
  // exceeded, in tenths of an hour.
  if (u(7) < 0.01) v.NPIT = static_cast<uint16_t>(1 + u(8) * 8);
  if (u(9) < 0.02) v.NDAT = static_cast<uint16_t>(1 + u(10) * 9);
  if (u(11) < 0.02) v.VIZD = static_cast<uint16_t>(1 + u(12) * 9);
  return v;
}

std::array<uint8_t, 26> ArchiveGenerator::Encode(RecordFamily family, const ArchiveValues& v,
                                                 bool steamV6) {
  std::array<uint8_t, 26> r{};
  uint8_t* p = r.data();
  // The field offsets differ by family, but every family except None ends with its three counters
  // at bytes 20, 22 and 24.
  switch (family) {
    case RecordFamily::GVRas:
    case RecordFamily::C3H8:
      PutF32(p + 0, v.P);
      PutU16(p + 4, v.T);
      PutF32(p + 6, v.VP);
      PutF32(p + 10, v.VC);
      break;
    case RecordFamily::GVSU:
      PutF32(p + 0, v.P);
      PutU16(p + 4, v.T);
      PutF32(p + 6, v.VC);  // the replacement volume the device keeps beside VC
      PutF32(p + 10, v.VC);
      break;
    case RecordFamily::Par:
      PutF32(p + 0, v.P);
      PutU16(p + 4, v.T);
      PutF32(p + 6, v.M);
      PutF32(p + 10, v.VK);
      // The steamV6 layout has no TX and puts Q at 14; the other layout puts TX at 14 and Q at
      // 16..19.
      if (steamV6) {
        PutF32(p + 14, v.Q);
      } else {
        PutU16(p + 14, v.TX);
        PutF32(p + 16, v.Q);
      }
      break;
    case RecordFamily::Heat:
      PutU16(p + 0, v.P1);
      PutU16(p + 2, v.T1);
      PutF32(p + 4, v.M1);
      PutU16(p + 8, v.P2);
      PutU16(p + 10, v.T2);
      PutF32(p + 12, v.M2);
      PutF32(p + 16, v.Q);
      break;
    case RecordFamily::Fluid:
      PutF32(p + 0, v.V);
      PutF32(p + 4, v.P);
      PutU16(p + 8, v.T);
      break;
    case RecordFamily::None:
      r.fill(0xFF);
      return r;
  }
  PutU16(p + 20, v.NPIT);
  PutU16(p + 22, v.NDAT);
  PutU16(p + 24, v.VIZD);
  return r;
}

GeneratedRecord ArchiveGenerator::Hourly(int channel, const SimDate& accountingDay, int hour,
                                         const SimDateTime& now) const {
  GeneratedRecord rec;
  rec.bytes.fill(0xFF);
  const RecordFamily family = scenario_.Family(channel);
  if (family == RecordFamily::None || hour < 0 || hour > 23) return rec;
  if (accountingDay < scenario_.Start()) return rec;
  // An hour can be read only once it has closed. Example: with contract hour 10, hour 9 of the 4th
  // starts at 09:00 on the 5th and is available from 10:00.
  if (ToSeconds(SlotStart(accountingDay, hour)) + 3600 > ToSeconds(now)) return rec;
  const SlotState glitch = Glitch(channel, DayNumber(accountingDay), hour, 100);
  if (glitch == SlotState::Erased) return rec;
  rec.values = HourValues(channel, accountingDay, hour);
  rec.state = glitch;
  // A zeroed slot has all-zero bytes, while its values are still filled in.
  if (glitch == SlotState::Zero) {
    rec.bytes.fill(0);
  } else {
    rec.bytes = Encode(family, rec.values, scenario_.SteamRecordV6());
  }
  return rec;
}

ArchiveValues ArchiveGenerator::DaySum(int channel, const SimDate& accountingDay) const {
  Accumulator acc;
  for (int i = 0; i < 24; ++i) {
    // The hours are walked in accounting order, starting at the contract hour and wrapping past
    // 23.
    const int hour = (scenario_.ContractHour() + i) % 24;
    if (HourWithoutPower(channel, accountingDay, hour)) {
      acc.AddHourWithoutPower();
    } else {
      acc.AddHour(HourValues(channel, accountingDay, hour));
    }
  }
  return acc.Result();
}

GeneratedRecord ArchiveGenerator::Daily(int channel, const SimDate& accountingDay,
                                        const SimDateTime& now) const {
  GeneratedRecord rec;
  rec.bytes.fill(0xFF);
  const RecordFamily family = scenario_.Family(channel);
  if (family == RecordFamily::None || accountingDay < scenario_.Start()) return rec;
  // A day is available once 24 hours have passed since its contract hour.
  if (ToSeconds(SlotStart(accountingDay, scenario_.ContractHour())) + 86400 > ToSeconds(now)) {
    return rec;
  }
  // Salt 200 at hour 0 gives daily records their own glitches, independent of the hourly ones.
  const SlotState glitch = Glitch(channel, DayNumber(accountingDay), 0, 200);
  if (glitch == SlotState::Erased) return rec;
  rec.values = DaySum(channel, accountingDay);
  rec.state = glitch;
  if (glitch == SlotState::Zero) {
    rec.bytes.fill(0);
  } else {
    rec.bytes = Encode(family, rec.values, scenario_.SteamRecordV6());
  }
  return rec;
}

GeneratedRecord ArchiveGenerator::Monthly(int channel, int year, int month,
                                          const SimDateTime& now) const {
  GeneratedRecord rec;
  rec.bytes.fill(0xFF);
  const RecordFamily family = scenario_.Family(channel);
  const SimDate first{year, month, 1};
  const SimDate startMonth{scenario_.Start().year, scenario_.Start().month, 1};
  // IsValid turns away a month such as 13. The scenario's first month is compared from its first
  // day, so it is generated in part.
  if (family == RecordFamily::None || !IsValid(first) || first < startMonth) return rec;
  SimDateTime end;
  end.date = AddMonths(first, 1);
  end.hour = scenario_.ContractHour();
  // A month is available from the contract hour on the first of the following month.
  if (ToSeconds(end) > ToSeconds(now)) return rec;
  Accumulator acc;
  for (int d = 1; d <= DaysInMonth(year, month); ++d) {
    const SimDate day{year, month, d};
    // Days before the scenario start are skipped, so the first month sums only the days that
    // existed.
    if (day < scenario_.Start()) continue;
    for (int i = 0; i < 24; ++i) {
      const int hour = (scenario_.ContractHour() + i) % 24;
      if (HourWithoutPower(channel, day, hour)) {
        acc.AddHourWithoutPower();
      } else {
        acc.AddHour(HourValues(channel, day, hour));
      }
    }
  }
  // Monthly records have no glitch and are always normal.
  rec.state = SlotState::Normal;
  rec.values = acc.Result();
  rec.bytes = Encode(family, rec.values, scenario_.SteamRecordV6());
  return rec;
}

// Picks the quantity of each family that accumulates into the counter's total.
float ArchiveGenerator::MainQuantity(int channel, const ArchiveValues& v) const {
  switch (scenario_.Family(channel)) {
    case RecordFamily::GVRas:
    case RecordFamily::GVSU:
    case RecordFamily::C3H8:
      return v.VC;
    case RecordFamily::Par:
      return v.M;
    case RecordFamily::Fluid:
      return v.V;
    case RecordFamily::Heat:
      return v.M1;
    case RecordFamily::None:
      break;
  }
  return 0;
}

float ArchiveGenerator::TotalVolume(int channel, const SimDateTime& now) const {
  if (scenario_.Family(channel) == RecordFamily::None) return 0;
  // The counter had a reading before the device was put into operation.
  double total = 10000 + static_cast<double>(Hash(channel, 0, 0, 300) % 90000);
  const int64_t nowSec = ToSeconds(now);
  const SimDate last = AccountingDayOf(now);
  for (SimDate day = scenario_.Start(); day <= last; day = AddDays(day, 1)) {
    for (int hour = 0; hour < 24; ++hour) {
      // The sum is rebuilt on each call from the scenario start, and it adds only hours that had
      // closed by now and had power.
      if (ToSeconds(SlotStart(day, hour)) + 3600 > nowSec) continue;
      if (HourWithoutPower(channel, day, hour)) continue;
      total += MainQuantity(channel, HourValues(channel, day, hour));
    }
  }
  return static_cast<float>(total);
}

std::array<uint8_t, 48> ArchiveGenerator::CurrentValues(int channel, const SimDateTime& now) const {
  std::array<uint8_t, 48> r{};
  uint8_t* p = r.data();
  r[0] = 0xC9;
  // A device measuring its medium marks the record with 'M'; the link test
  // of the connection window looks for it.
  r[3] = 'M';
  // The channel number minus one sits in the high nibble. Example: channel 3 gives 0x20.
  r[4] = static_cast<uint8_t>(((channel - 1) & 3) << 4);
  const uint8_t medium = scenario_.Medium(channel);
  // The values are those of the hour in progress, which Hourly would not return yet.
  const ArchiveValues v = HourValues(channel, AccountingDayOf(now), now.hour);
  const float total = TotalVolume(channel, now);
  const int64_t day = DayNumber(now.date);
  switch (scenario_.Family(channel)) {
    case RecordFamily::GVRas:
    case RecordFamily::C3H8:
      PutF32(p + 7, v.P);
      PutF32(p + 11, v.T / 10.0f);
      PutF32(p + 15, v.VC);
      PutF32(p + 23, v.VP);
      PutF32(p + 31, total);
      break;
    case RecordFamily::GVSU:
      PutF32(p + 7, v.P);
      PutF32(p + 11, v.T / 10.0f);
      PutF32(p + 15, v.VC);
      // Both readers of the record take an orifice channel's total from 27.
      PutF32(p + 27, total);
      PutF32(p + 31, total);
      break;
    case RecordFamily::Par:
      PutF32(p + 7, v.P);
      PutF32(p + 11, v.T / 10.0f);
      PutF32(p + 15, v.M);
      PutF32(p + 19, v.VK);
      PutF32(p + 23, v.Q);
      // Offset 27 holds VK when the medium is 'Q', and otherwise a small hashed value drawn with
      // salt 20.
      if (medium == 'Q') {
        PutF32(p + 27, v.VK);
      } else {
        PutF32(p + 27, Grid(0.2 + 0.2 * Uniform(channel, day, now.hour, 20), 1.0 / 1024));
      }
      PutF32(p + 31, total);
      break;
    case RecordFamily::Fluid:
      PutF32(p + 7, v.P);
      PutF32(p + 11, v.T / 10.0f);
      PutF32(p + 15, v.V);
      PutF32(p + 23, v.V);
      PutF32(p + 31, total);
      break;
    case RecordFamily::Heat:
      PutF32(p + 7, static_cast<float>(v.P1 / 98.0665));
      PutF32(p + 11, v.T1 / 10.0f);
      PutF32(p + 15, v.M1);
      PutF32(p + 19, v.M2);
      PutF32(p + 23, v.Q);
      PutF32(p + 31, total);
      break;
    case RecordFamily::None:
      // Outdoor air temperature channel of a heat meter.
      PutF32(p + 11, Grid(263.15 + 20 * Uniform(channel, day, now.hour, 21), 1.0 / 64));
      break;
  }
  return r;
}

std::vector<std::array<uint8_t, 16>> ArchiveGenerator::ParameterChanges(
    const SimDateTime& now) const {
  SimDateTime first;
  first.date = scenario_.Start();
  first.hour = scenario_.ContractHour();
  const int64_t from = ToSeconds(first) + 86400;
  const int64_t to = ToSeconds(now) - 3600;
  std::vector<std::array<uint8_t, 16>> out;
  // The output is empty until more than a day and an hour have passed since the scenario's first
  // contract hour.
  if (to <= from) return out;
  constexpr int kCount = 18;
  // Channel 0 with salt 400 gives one factor that all the changes share.
  const double u = Uniform(0, 0, 0, 400);
  for (int i = 0; i < kCount; ++i) {
    // The 18 changes are spaced evenly inside the interval. Example: from 0 and to 19000 give
    // 1000, 2000, up to 18000.
    SimDateTime t = FromSeconds(from + (to - from) * (i + 1) / (kCount + 1));
    // The host takes hour or minute 0 as 1; keep the stamps unambiguous.
    if (t.hour == 0) t.hour = 1;
    if (t.minute == 0) t.minute = 1;
    std::array<uint8_t, 16> r{};
    uint8_t* p = r.data();
    // The time goes into bytes 3..7, and the kind of change into bytes 0..2.
    PutParameterTime(p, t);
    switch (i) {
      case 0:     // barometric pressure, mm Hg
      case 1:     // gas density at standard conditions
      case 10:    // CO2
      case 11:    // N2
      case 16: {  // cold water
        static const struct {
          uint8_t letter;
          double now, before;
        } kParams[] = {{'P', 748.5, 752.0},
                       {'R', 0.6813, 0.6805},
                       {'C', 0.85, 0.92},
                       {'N', 1.12, 1.05},
                       {'T', 8.0, 10.0}};
        // Maps the case to its row in kParams: i 0, 1, 10, 11 and 16 select rows 0 to 4.
        const int k = i == 0 ? 0 : i == 1 ? 1 : i == 10 ? 2 : i == 11 ? 3 : 4;
        p[0] = 'P';
        p[1] = 0xFF;
        p[2] = kParams[k].letter;
        PutF32(p + 8, static_cast<float>(kParams[k].now * (1 + 0.01 * u)));
        PutF32(p + 12, static_cast<float>(kParams[k].before));
        break;
      }
      case 2:
      case 12:
      case 17: {  // zero correction of a pressure sensor
        const int channel = i == 12 ? 2 : 1;
        p[0] = 'P';
        p[1] = static_cast<uint8_t>((channel - 1) * 16);
        p[2] = static_cast<uint8_t>(i == 2 ? 0 : i == 12 ? 1 : 3);
        PutF32(p + 8, i == 12 ? -0.004f : 0.0125f);
        PutF32(p + 12, i == 12 ? 0.0125f : 0.0f);
        break;
      }
      case 3:
      case 14:  // summer / winter settings
        p[0] = 'P';
        p[1] = 0xFF;
        p[2] = i == 3 ? 'E' : 'D';
        break;
      case 13:  // totals reset
        p[0] = 'D';
        p[1] = 'T';
        break;
      case 9: {  // clock set one hour on
        // The new clock time, one hour after t, goes into bytes 8..12 in the same BCD order as the
        // time stamp.
        const SimDateTime n = FromSeconds(ToSeconds(t) + 3600);
        p[0] = 'D';
        p[1] = 'C';
        p[8] = Bcd(n.minute);
        p[9] = Bcd(n.hour);
        p[10] = Bcd(n.date.day);
        p[11] = Bcd(n.date.month);
        p[12] = Bcd(n.date.year - 2000);
        break;
      }
      case 4:
      case 5:  // contract value of channel 1's pressure on / off
        p[0] = 'C';
        p[1] = 'I';
        p[2] = 1;
        PutF32(p + 8, 5.5f);
        p[12] = i == 4 ? 'E' : 'D';
        p[15] = 0;
        break;
      case 7:
      case 8:  // hold of instantaneous values on / off
        p[0] = 'H';
        p[2] = i == 7 ? 'E' : 'D';
        p[15] = 0;
        break;
      case 6:  // contract temperature of channel 1, kelvin
        p[0] = 'S';
        p[1] = '1';
        p[2] = 0;
        PutF32(p + 8, 293.15f);
        break;
      case 15:  // contract pressure of channel 1, kgf/cm²
        p[0] = 'S';
        p[1] = 'I';
        p[2] = 1;
        PutF32(p + 8, 5.6f);
        break;
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace vorn::sim
