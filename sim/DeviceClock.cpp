/*
 * Keeps device time as a base second count plus the monotonic millisecond at which it was set, so
 * Now adds whole elapsed seconds to that base. Read builds the BCD time registers fresh on a copy
 * of the RAM at every call, so the bytes stored in ram_[0..9] are never returned. Write merges
 * incoming bytes into a fresh read of the first ten registers and stores bytes from 10 on straight
 * into ram_. Only when the write touched one of the first ten does it parse them and call Set.
 */
#include "sim/DeviceClock.h"

#include <optional>

namespace vorn::sim {

namespace {

// Packs 0..99 into two BCD digits, e.g. 59 gives 0x59; callers pass year % 100 for that reason.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

std::optional<int> FromBcd(uint8_t b) {
  // A nibble above 9, e.g. the low 0xA of 0x6A, is how Write detects a byte that is not BCD.
  if ((b & 0x0F) > 9 || (b >> 4) > 9) return std::nullopt;
  return (b >> 4) * 10 + (b & 0x0F);
}

// Register numbers of the clock in the RAM.
constexpr int kSec = 0, kMin = 2, kHour = 4, kDay = 7, kMonth = 8, kYear = 9;

}  // namespace

DeviceClock::DeviceClock(const SimDateTime& start, int64_t monoMs) {
  // Status registers A..D of the MC146818: divider on, 24-hour BCD mode,
  // valid RAM and time.
  ram_[10] = 0x26;
  ram_[11] = 0x02;
  ram_[13] = 0x80;
  Set(start, monoMs);
}

SimDateTime DeviceClock::Now(int64_t monoMs) const {
  int64_t elapsed = monoMs - baseMono_;
  // A monotonic time before the last setting is clamped, so Now never goes back before
  // baseSeconds_.
  if (elapsed < 0) elapsed = 0;
  return FromSeconds(baseSeconds_ + elapsed / 1000);
}

void DeviceClock::Set(const SimDateTime& t, int64_t monoMs) {
  baseSeconds_ = ToSeconds(t);
  baseMono_ = monoMs;
}

void DeviceClock::Read(int address, int count, int64_t monoMs, uint8_t* out) const {
  const SimDateTime t = Now(monoMs);
  // Registers 1, 3, 5 and 6 always read as 0, whatever was written to them.
  std::array<uint8_t, kRamSize> view = ram_;
  view[kSec] = Bcd(t.second);
  view[1] = 0;
  view[kMin] = Bcd(t.minute);
  view[3] = 0;
  view[kHour] = Bcd(t.hour);
  view[5] = 0;
  view[6] = 0;
  view[kDay] = Bcd(t.date.day);
  view[kMonth] = Bcd(t.date.month);
  view[kYear] = Bcd(t.date.year % 100);
  for (int i = 0; i < count; ++i) {
    const int a = address + i;
    out[i] = (a >= 0 && a < kRamSize) ? view[a] : 0xFF;
  }
}

bool DeviceClock::Write(int address, const uint8_t* data, int count, int64_t monoMs) {
  // Start from the running time so a partial write changes only its fields.
  uint8_t regs[10];
  Read(0, 10, monoMs, regs);
  bool touchesClock = false;
  for (int i = 0; i < count; ++i) {
    const int a = address + i;
    if (a < 0 || a >= kRamSize) continue;
    if (a < 10) {
      regs[a] = data[i];
      touchesClock = true;
    } else {
      ram_[a] = data[i];
    }
  }
  if (!touchesClock) return true;
  auto sec = FromBcd(regs[kSec]), min = FromBcd(regs[kMin]), hour = FromBcd(regs[kHour]);
  auto day = FromBcd(regs[kDay]), month = FromBcd(regs[kMonth]), year = FromBcd(regs[kYear]);
  // Any field that is not BCD refuses the write, but bytes from register 10 on in the same call
  // are already in ram_.
  if (!sec || !min || !hour || !day || !month || !year) return false;
  SimDateTime t;
  // The two-digit year is taken as 2000..2099, so 0x09 gives 2009.
  t.date = SimDate{2000 + *year, *month, *day};
  t.hour = *hour;
  t.minute = *min;
  t.second = *sec;
  if (!IsValid(t.date) || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  Set(t, monoMs);
  return true;
}

}  // namespace vorn::sim
