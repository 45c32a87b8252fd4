#pragma once
// Fetching a device's newest current-values record: the export control
// block (registers 768-773) and the 128-byte ring (512-575).
#include <array>
#include <cstdint>

#include "netmon/modbus/ModbusMaster.h"

namespace vorn::netmon {

using ControlBlock = std::array<uint8_t, 12>;
using ValuesRecord = std::array<uint8_t, 48>;

// Makes sure the device exports with period timeout × 14; the result is left
// in master.ModbusStatus and returned (200 for a timeout out of range).
int16_t PrepareExport(ModbusMaster& master, int32_t timeout, ControlBlock& control);
// 0 with the newest record, −1 when the ring holds none, else the read's code.
int16_t ReadCurrentValues(ModbusMaster& master, ValuesRecord& destination,
                          const ControlBlock& control);
// The record search on a ring as read: 0 or −1. A record that would lie
// outside the ring is no record.
int16_t ExtractRecord(std::array<uint8_t, 128> ring, const ControlBlock& control,
                      ValuesRecord& destination);

}  // namespace vorn::netmon
