/*
 * Reads a device's newest current-values record over Modbus. PrepareExport makes sure the export
 * control block is on with the wanted period, ReadCurrentValues reads the 128-byte ring, and
 * ExtractRecord finds the newest 48-byte record in it. The control block filled by PrepareExport
 * also tells ExtractRecord whether to swap byte pairs.
 */
#include "netmon/core/CurrentValues.h"

#include <algorithm>
#include <cstring>

namespace vorn::netmon {

namespace {

using Ring = std::array<uint8_t, 128>;

int Find(const Ring& r, const uint8_t (&what)[4], int from = 0) {
  const auto it = std::search(r.begin() + from, r.end(), std::begin(what), std::end(what));
  return it == r.end() ? -1 : static_cast<int>(it - r.begin());
}

Ring Rotated(const Ring& r, int start) {
  Ring out;
  std::rotate_copy(r.begin(), r.begin() + start, r.end(), out.begin());
  return out;
}

}  // namespace

int16_t PrepareExport(ModbusMaster& master, int32_t timeout, ControlBlock& control) {
  master.ModbusStatus = modbus::kTimeoutOutOfRange;
  // Example: timeout 8 gives 112 (lo 0x70, hi 0x00); a timeout above 4681 gives more than 65535
  // and is refused, as is zero or a negative value.
  const int64_t v = int64_t{timeout} * 14;
  if (timeout <= 0 || v > 65535) return master.ModbusStatus;
  const uint8_t lo = static_cast<uint8_t>(v & 0xFF);
  const uint8_t hi = static_cast<uint8_t>(v >> 8);
  master.ModbusStatus = master.ReadRegisters(master.ModbusSlave, control.data(), 768, 6);
  if (master.ModbusStatus != modbus::kOk) return master.ModbusStatus;
  // Export already on (first register non-zero) with the same period: nothing is written.
  if ((control[0] != 0 || control[1] != 0) && control[4] == lo && control[5] == hi)
    return master.ModbusStatus;
  const uint8_t off[2] = {0, 0};
  // Export is switched off before the period changes and switched on again only when the period
  // write succeeded.
  master.ModbusStatus = master.WriteRegisters(master.ModbusSlave, off, 768, 2, 1);
  const uint8_t period[2] = {lo, hi};
  master.ModbusStatus = master.WriteRegisters(master.ModbusSlave, period, 772, 2, 1);
  control[0] = 0xFF;
  control[1] = 0xFF;
  if (master.ModbusStatus == modbus::kOk) {
    const uint8_t on[2] = {0xFF, 0xFF};
    master.ModbusStatus = master.WriteRegisters(master.ModbusSlave, on, 768, 2, 1);
  }
  return master.ModbusStatus;
}

int16_t ExtractRecord(std::array<uint8_t, 128> r, const ControlBlock& control,
                      ValuesRecord& destination) {
  // When control bytes 8..11 hold this signature, each byte pair of the ring is swapped before the
  // search.
  if (control[8] == 0x56 && control[9] == 0x31 && control[10] == 0x31 && control[11] == 0x38)
    for (size_t i = 0; i < r.size(); i += 2) std::swap(r[i], r[i + 1]);
  static const uint8_t kWriteMark[4] = {'M', 'R', 'K', 0x00};
  static const uint8_t kRecordMark[4] = {'M', 'R', 'K', 0xC9};
  int marker = Find(r, kWriteMark);
  if (marker < 0) {
    // A marker split across the ring's end is found in the ring rotated by half, and its index is
    // shifted back by 64.
    marker = Find(Rotated(r, 64), kWriteMark);
    if (marker < 0) return modbus::kTooLong;
    marker += 64;
  }
  int s = marker + 4;
  while (s > 127) s -= 128;
  // The ring now begins just after the write marker; e.g. a marker at 124 gives s = 0.
  r = Rotated(r, s);
  int p = -1;  // 1-based position of the record's 0xC9
  // The last record mark wins; without one, the first bare 0xC9 is used.
  for (int at = Find(r, kRecordMark); at >= 0; at = Find(r, kRecordMark, at + 1)) p = at + 4;
  if (p < 0) {
    const auto c9 = std::find(r.begin(), r.end(), 0xC9);
    if (c9 == r.end()) return modbus::kTooLong;
    p = static_cast<int>(c9 - r.begin()) + 1;
  }
  // The byte after 0xC9 places the record; a place outside the ring is none.
  if (p >= 128) return modbus::kTooLong;
  // start = 119 − r[p], so only r[p] in 39..119 fits the ring; e.g. 50 gives bytes 69..116, and 20
  // gives 99, whose 48 bytes would run past 128.
  const int start = 124 - (r[p] + 5);
  if (start < 0 || start + 48 > 128) return modbus::kTooLong;
  std::memcpy(destination.data(), r.data() + start, 48);
  return modbus::kOk;
}

int16_t ReadCurrentValues(ModbusMaster& master, ValuesRecord& destination,
                          const ControlBlock& control) {
  std::array<uint8_t, 128> ring{};
  const int16_t rc = master.ReadRegisters(master.ModbusSlave, ring.data(), 512, 64);
  if (rc != modbus::kOk) return rc;
  return ExtractRecord(ring, control, destination);
}

}  // namespace vorn::netmon
