#pragma once
// Where each sensor of a channel must live: for a slot, a kind column of the
// sensor type and a channel, the sensor record number the descriptor must
// carry. 255 means the slot has no sensor of that kind.
#include <array>
#include <cstdint>
#include <optional>

namespace vorn {

class SensorIndexTable {
 public:
  static constexpr int kSlots = 6;
  static constexpr int kKinds = 5;
  static constexpr uint8_t kNone = 255;
  // [slot][kind][channel - 1]
  using Entries = std::array<std::array<std::array<uint8_t, 4>, kKinds>, kSlots>;

  SensorIndexTable();  // every entry 255
  explicit SensorIndexTable(const Entries& entries);

  // k0 'I','J'; k1 'F','P'; k2 'A','B'; k3 '1'..'4'; k4 'C'; else none.
  static std::optional<int> KindColumn(uint8_t type);
  // 255 for a slot, kind or channel outside the table.
  uint8_t Entry(int slot, int kind, int channel) const;
  // Entry for the column of `type`; 255 when the type has no column.
  uint8_t Expected(int slot, uint8_t type, int channel) const;
  SensorIndexTable& Set(int slot, int kind, std::array<uint8_t, 4> channels);
  // The 150-byte row form: byte 25*slot + 5*kind + channel, byte 0 of each
  // group is 4.
  std::array<uint8_t, 150> Rows() const;

  // Tables of the gas object.
  static const SensorIndexTable& G1();  // 'A', 'D', 'S'
  static const SensorIndexTable& G2();  // 'B', 'P', 'Q', 'V'
  static const SensorIndexTable& G3();  // 'H'
  static const SensorIndexTable& G4();  // 'W'
  // Tables of the variants.
  static const SensorIndexTable& H1();       // heat object, 'H'
  static const SensorIndexTable& H2();       // heat object, 'T'
  static const SensorIndexTable& L1();       // liquid object, every medium
  static const SensorIndexTable& SteamG1();  // G1 + cold-water thermometer
  static const SensorIndexTable& SteamG2();  // G2 + cold-water thermometer
  static const SensorIndexTable& Steam2();   // steam object, medium '2'

 private:
  Entries entries_;
};

}  // namespace vorn
