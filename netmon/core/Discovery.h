#pragma once
// Finding the devices of the RS-485 network: the node search probes every
// address, the device search reads the settings image of every found node,
// and the settings text of one device can be read for display. The windows
// show progress and set the stop flag through the callbacks, which are also
// where they let pending events through.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netmon/core/DeviceList.h"
#include "netmon/modbus/ModbusMaster.h"

namespace vorn::netmon {

struct SearchCallbacks {
  // Node search: the address probed and the count found so far.
  std::function<void(int address, int found)> nodeProbed;
  // Device search: a node is being asked (row i from 0).
  std::function<void(int index, int address)> deviceAsked;
  // Device search: node i done; entry is null for "Нет прибора".
  std::function<void(int index, const DeviceEntry* entry, int devicesFound)> deviceDone;
  // True when the user pressed stop.
  std::function<bool()> stopRequested;
};

// Probes 1..247; returns the addresses that answered. `finished` is false
// when stopped part-way. A port that cannot be configured finds nothing and
// leaves the reason in `error`.
std::vector<uint8_t> SearchNodes(ModbusMaster& master, const SearchCallbacks& cb,
                                 bool* finished = nullptr, std::string* error = nullptr);

// Reads the image of every node and fills `list` (emptied first); stopping
// part-way leaves the devices found so far. A port that cannot be
// configured finds nothing and leaves the reason in `error`.
void SearchDevices(ModbusMaster& master, const std::vector<uint8_t>& nodes,
                   std::vector<DeviceEntry>& list, const SearchCallbacks& cb,
                   std::string* error = nullptr);

// The entry a settings image gives for a device at `address`.
DeviceEntry EntryFromImage(uint8_t address, const uint8_t* image4096);

constexpr const char* kSettingsIoError = "Ошибка I/O во время передачи данных.";
// The device's settings description (UTF-8); false with kSettingsIoError in
// `error` when a read failed.
bool ReadSettingsText(ModbusMaster& master, uint8_t address, std::string& text,
                      std::string* error = nullptr);

}  // namespace vorn::netmon
