/*
 * Keeps, for each slot 0..5, kind column 0..4 and channel 1..4, the sensor record number a channel
 * descriptor must carry, with 255 meaning none. Each named table is built once from a blank table
 * filled by chained Set calls, then returned by reference. The steam tables copy G1 or G2 and add
 * one cell. Expected maps a type code to its column and reads Entry, which returns 255 for
 * anything out of range. Rows flattens the table into a 150-byte form.
 */
#include "main/device/SensorIndexTable.h"

namespace vorn {

namespace {

// One kind row with no sensor on any of the four channels.
constexpr std::array<uint8_t, 4> kDash{255, 255, 255, 255};

// Set returns the table itself, so several kinds of one slot can chain on one line; cells never
// set stay 255. For example, slot 0 'I'/'J' expects record 4n-3 on channel n, so channel 2 expects
// 5.
SensorIndexTable MakeG1() {
  SensorIndexTable t;
  t.Set(0, 0, {1, 5, 9, 13});
  t.Set(1, 0, {255, 255, 8, 12}).Set(1, 1, {1, 0, 5, 4}).Set(1, 3, {0, 4, 255, 255});
  t.Set(2, 0, {2, 6, 10, 14});
  t.Set(3, 0, {3, 7, 11, 15}).Set(3, 4, {1, 1, 1, 1});
  t.Set(4, 1, {2, 3, 6, 7}).Set(4, 4, {0, 0, 0, 0});
  return t;
}

SensorIndexTable MakeG2() {
  SensorIndexTable t;
  t.Set(0, 0, {1, 5, 9, 13});
  t.Set(1, 0, {255, 255, 8, 12}).Set(1, 1, {1, 0, 5, 4}).Set(1, 3, {0, 4, 255, 255});
  t.Set(2, 0, {2, 3, 10, 11}).Set(2, 1, {2, 3, 6, 7});
  t.Set(3, 1, {0, 1, 4, 5}).Set(3, 4, {0, 0, 0, 0});
  return t;
}

SensorIndexTable MakeG3() {
  SensorIndexTable t;
  t.Set(0, 0, {2, 3, 10, 11});
  t.Set(1, 0, {4, 5, 12, 13});
  t.Set(2, 0, {6, 7, 14, 15}).Set(2, 1, {2, 3, 6, 7});
  t.Set(3, 0, {0, 1, 8, 9}).Set(3, 1, {0, 1, 4, 5}).Set(3, 4, {2, 2, 2, 2});
  t.Set(4, 4, {3, 4, 5, 6});
  t.Set(5, 4, {7, 8, 9, 10});
  return t;
}

SensorIndexTable MakeG4() {
  SensorIndexTable t;
  t.Set(0, 0, {2, 3, 10, 11}).Set(0, 1, {2, 3, 6, 7});
  return t;
}

SensorIndexTable MakeH1() {
  SensorIndexTable t;
  t.Set(0, 0, {1, 255, 255, 255});
  t.Set(1, 3, {0, 255, 255, 255});
  t.Set(2, 0, {2, 255, 255, 255});
  t.Set(3, 0, {3, 255, 255, 255});
  t.Set(4, 0, {5, 255, 255, 255});
  t.Set(5, 3, {4, 255, 255, 255});
  return t;
}

SensorIndexTable MakeH2() {
  SensorIndexTable t;
  t.Set(0, 0, {255, 8, 255, 255});
  return t;
}

SensorIndexTable MakeL1() {
  SensorIndexTable t;
  t.Set(0, 0, {2, 3, 10, 11}).Set(0, 1, {2, 3, 6, 7});
  t.Set(1, 0, {1, 5, 9, 13});
  t.Set(2, 0, {255, 255, 8, 12}).Set(2, 1, {1, 0, 5, 4}).Set(2, 3, {0, 4, 255, 255});
  return t;
}

// Only slot 5, column 3 (types '1'..'4') is written, with record 4 on every channel. That cell is
// 255 in both G1 and G2, so the rest of the base table stays unchanged.
SensorIndexTable WithColdWater(SensorIndexTable t) {
  t.Set(5, 3, {4, 4, 4, 4});
  return t;
}

// Only channel 1 gets entries; channels 2..4 stay 255 in every slot.
SensorIndexTable MakeSteam2() {
  SensorIndexTable t;
  t.Set(0, 0, {3, 255, 255, 255});
  t.Set(1, 0, {2, 255, 255, 255});
  t.Set(2, 0, {1, 255, 255, 255});
  t.Set(3, 3, {4, 255, 255, 255});
  t.Set(4, 3, {0, 255, 255, 255});
  t.Set(5, 1, {2, 255, 255, 255});
  return t;
}

}  // namespace

// Fills all 6 slots by 5 kinds with kDash, so a new table matches nothing until Set is called.
SensorIndexTable::SensorIndexTable() {
  for (auto& slot : entries_) slot.fill(kDash);
}

SensorIndexTable::SensorIndexTable(const Entries& entries) : entries_(entries) {}

// Maps a type code to its column. Codes such as 'D', 0xFF or '5' have no column, so Expected
// returns 255 for them.
std::optional<int> SensorIndexTable::KindColumn(uint8_t type) {
  switch (type) {
    case 'I':
    case 'J':
      return 0;
    case 'F':
    case 'P':
      return 1;
    case 'A':
    case 'B':
      return 2;
    case '1':
    case '2':
    case '3':
    case '4':
      return 3;
    case 'C':
      return 4;
    default:
      return std::nullopt;
  }
}

uint8_t SensorIndexTable::Entry(int slot, int kind, int channel) const {
  // Slot and kind are 0-based and channel is 1-based; any value out of range returns kNone instead
  // of indexing past the arrays.
  if (slot < 0 || slot >= kSlots || kind < 0 || kind >= kKinds || channel < 1 || channel > 4) {
    return kNone;
  }
  return entries_[slot][kind][channel - 1];
}

uint8_t SensorIndexTable::Expected(int slot, uint8_t type, int channel) const {
  const auto kind = KindColumn(type);
  // A type without a column gets kNone without touching the entries.
  if (!kind) return kNone;
  return Entry(slot, *kind, channel);
}

SensorIndexTable& SensorIndexTable::Set(int slot, int kind, std::array<uint8_t, 4> channels) {
  // A slot or kind out of range is ignored silently, and the table is still returned so a chain of
  // Set calls goes on.
  if (slot >= 0 && slot < kSlots && kind >= 0 && kind < kKinds) entries_[slot][kind] = channels;
  return *this;
}

std::array<uint8_t, 150> SensorIndexTable::Rows() const {
  // All 150 bytes are written below, since 6 slots by 5 kinds make 30 groups of 5 bytes.
  std::array<uint8_t, 150> rows{};
  for (int s = 0; s < kSlots; ++s) {
    for (int k = 0; k < kKinds; ++k) {
      // Each group starts with the count 4, followed by channels 1..4. For example, slot 1, kind
      // 3, channel 3 lands at 25 + 15 + 3 = 43.
      rows[25 * s + 5 * k] = 4;
      for (int n = 1; n <= 4; ++n) rows[25 * s + 5 * k + n] = entries_[s][k][n - 1];
    }
  }
  return rows;
}

const SensorIndexTable& SensorIndexTable::G1() {
  // A function-local static is built on the first call only, its initialisation is thread-safe
  // since C++11, and the reference stays valid for the rest of the program.
  static const SensorIndexTable t = MakeG1();
  return t;
}
const SensorIndexTable& SensorIndexTable::G2() {
  static const SensorIndexTable t = MakeG2();
  return t;
}
const SensorIndexTable& SensorIndexTable::G3() {
  static const SensorIndexTable t = MakeG3();
  return t;
}
const SensorIndexTable& SensorIndexTable::G4() {
  static const SensorIndexTable t = MakeG4();
  return t;
}
const SensorIndexTable& SensorIndexTable::H1() {
  static const SensorIndexTable t = MakeH1();
  return t;
}
const SensorIndexTable& SensorIndexTable::H2() {
  static const SensorIndexTable t = MakeH2();
  return t;
}
const SensorIndexTable& SensorIndexTable::L1() {
  static const SensorIndexTable t = MakeL1();
  return t;
}
const SensorIndexTable& SensorIndexTable::SteamG1() {
  // WithColdWater works on its own copy of a freshly built G1, so the table that G1() returns is
  // unchanged.
  static const SensorIndexTable t = WithColdWater(MakeG1());
  return t;
}
const SensorIndexTable& SensorIndexTable::SteamG2() {
  static const SensorIndexTable t = WithColdWater(MakeG2());
  return t;
}
const SensorIndexTable& SensorIndexTable::Steam2() {
  static const SensorIndexTable t = MakeSteam2();
  return t;
}

}  // namespace vorn
