/*
 * Finds devices on the RS-485 line through one shared ModbusMaster and turns what they hold into
 * list entries and display text. SearchNodes probes each address from 1 to kMaxDevices and keeps
 * those that answer. SearchDevices takes those addresses and, for each node, stops its export,
 * runs the tunnel handshake, reads sixteen 256-byte flash blocks into the master's transfer buffer
 * and builds a DeviceEntry from that image. ReadSettingsText reads flash blocks from 0x8000 until
 * the first 0xFF byte and converts the text from code page 866. All three reconfigure the port
 * first and aim each request by setting master.ModbusSlave, so they share the master's slave
 * address, status and transfer buffer.
 */
#include "netmon/core/Discovery.h"

#include <algorithm>
#include <cstring>

#include "common/CodePage.h"
#include "common/Log.h"
#include "netmon/core/SettingsImageView.h"

namespace vorn::netmon {

namespace {

constexpr const char* kLog = "netmon";

// A missing stopRequested callback counts as never stopping.
bool Stop(const SearchCallbacks& cb) { return cb.stopRequested && cb.stopRequested(); }

void StopExport(ModbusMaster& master) {
  const uint8_t off[2] = {0, 0};
  // Goes to whatever node master.ModbusSlave names at the moment, so callers set the slave first.
  // Its status is not checked here.
  master.WriteRegisters(master.ModbusSlave, off, 768, 2, 1);
}

}  // namespace

std::vector<uint8_t> SearchNodes(ModbusMaster& master, const SearchCallbacks& cb, bool* finished,
                                 std::string* error) {
  std::vector<uint8_t> found;
  if (finished) *finished = false;
  // On a port that cannot be configured, the result is empty and `finished` stays false.
  if (!master.ConfigurePort(error)) return found;
  for (int address = 1; address <= kMaxDevices; ++address) {
    if (master.ProbeNode(static_cast<uint8_t>(address)) == modbus::kOk)
      found.push_back(static_cast<uint8_t>(address));
    if (cb.nodeProbed) cb.nodeProbed(address, static_cast<int>(found.size()));
    // Stop is checked after the callback and after the answer is kept, so the address just probed
    // is reported and counted even when the search then stops.
    if (Stop(cb)) return found;
  }
  if (finished) *finished = true;
  return found;
}

// Copies kImageSize bytes, so `image` must hold at least that many. Each medium is read by
// selecting channels 1 to 4 in turn on the view. Every new entry starts polled, with the default
// monitor timeout.
DeviceEntry EntryFromImage(uint8_t address, const uint8_t* image) {
  SettingsImageView obj;
  std::memcpy(obj.Image.data(), image, SettingsImageView::kImageSize);
  DeviceEntry e;
  e.Address = address;
  e.TypeName = obj.TypeName();
  e.Number = obj.Number();
  e.Text44 = obj.Text44();
  e.Owner = obj.Owner();
  e.Object = obj.Object();
  for (int ch = 1; ch <= 4; ++ch) {
    obj.SetChannel(ch);
    e.Media[ch - 1] = obj.Medium();
  }
  e.Polled = true;
  e.Timeout = kDefaultMonitorTimeout;
  return e;
}

void SearchDevices(ModbusMaster& master, const std::vector<uint8_t>& nodes,
                   std::vector<DeviceEntry>& list, const SearchCallbacks& cb, std::string* error) {
  // The list is emptied even when the port then fails to configure.
  list.clear();
  if (!master.ConfigurePort(error)) return;
  for (size_t i = 0; i < nodes.size(); ++i) {
    master.ModbusSlave = nodes[i];
    if (cb.deviceAsked) cb.deviceAsked(static_cast<int>(i), nodes[i]);
    StopExport(master);
    master.TunnelHandshake();
    // Sixteen blocks of 256 bytes fill the 4096-byte image. Block k comes from flash address
    // 0xF000 + 256·k and lands at buffer offset 256·k; for example, k = 3 reads 0xF300 into offset
    // 768. After a failed block, the remaining blocks are skipped, but stop is still polled on
    // each pass.
    for (int k = 0; k < 16; ++k) {
      if (master.ModbusStatus == modbus::kOk)
        master.TunnelReadFlashBlocks(0, static_cast<uint16_t>(0xF000 + 256 * k), 0, 256 * k);
      // Stopping here returns with the entries already pushed and without a deviceDone call for
      // the current node.
      if (Stop(cb)) return;
    }
    if (master.ModbusStatus != modbus::kOk) {
      VORN_LOG(kLog, "node " + std::to_string(nodes[i]) + ": no device (" +
                         std::to_string(master.ModbusStatus) + ")");
      if (cb.deviceDone) cb.deviceDone(static_cast<int>(i), nullptr, static_cast<int>(list.size()));
      continue;
    }
    // The pointer handed to deviceDone is valid only during the callback, because a later
    // push_back may reallocate the list.
    list.push_back(EntryFromImage(nodes[i], master.TransferBuffer.data()));
    if (cb.deviceDone)
      cb.deviceDone(static_cast<int>(i), &list.back(), static_cast<int>(list.size()));
  }
}

bool ReadSettingsText(ModbusMaster& master, uint8_t address, std::string& text,
                      std::string* error) {
  master.ModbusSlave = address;
  std::string why;
  // The port's own reason in `why` is dropped; the caller always gets kSettingsIoError.
  if (!master.ConfigurePort(&why)) {
    if (error) *error = kSettingsIoError;
    return false;
  }
  StopExport(master);
  master.TunnelHandshake();
  int i = 0;
  // The loop ends at 80 rounds, at a failed read, at the first 0xFF, or before a block would run
  // past the transfer buffer. Whichever limit comes first bounds the text.
  for (int round = 0; round < 80 && master.ModbusStatus == modbus::kOk; ++round) {
    if (i + 256 > ModbusMaster::kTransferSize) break;
    master.TunnelReadFlashBlocks(0, static_cast<uint16_t>(0x8000 + i), 0, i);
    if (master.ModbusStatus != modbus::kOk) break;
    const uint8_t* block = master.TransferBuffer.data() + i;
    // The first 0xFF ends the text and is not part of it. For example, a 0xFF at byte 40 of the
    // block read with i = 512 leaves i = 552 bytes of text.
    const uint8_t* end = std::find(block, block + 256, 0xFF);
    if (end != block + 256) {
      i += static_cast<int>(end - block);
      break;
    }
    i += 256;
  }
  // One failed block discards everything read before it.
  if (master.ModbusStatus != modbus::kOk) {
    if (error) *error = kSettingsIoError;
    return false;
  }
  text =
      Cp866ToUtf8(std::string_view(reinterpret_cast<const char*>(master.TransferBuffer.data()), i));
  return true;
}

}  // namespace vorn::netmon
