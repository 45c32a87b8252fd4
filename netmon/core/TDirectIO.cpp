/*
 * Carries out the automation service's calls on the monitor's Modbus master and hands the line
 * between the polling timer and a client through the monitor's PollingEnabled and AutomationActive
 * flags. InvokeSysMode selects the slave and prepares the line. The flash and clock reads set no
 * slave of their own and use the one the master last holds, as set by InvokeSysMode. Any failed or
 * refused call turns polling back on, and FinishSysMode or ClientGone ends the client's hold.
 * EnumDevices and DeviceString read the device list afresh from the folder, not the monitor's
 * loaded copy.
 */
#include "netmon/core/TDirectIO.h"

#include <filesystem>

#include "common/CodePage.h"
#include "common/Log.h"

namespace vorn::netmon {

namespace {

// Returned when a count is out of range, before anything is sent.
constexpr uint16_t kRefused = 65535;

}  // namespace

uint16_t TDirectIO::InvokeSysMode(int32_t slaveAddress) {
  monitor_.AutomationActive = true;
  monitor_.PollingEnabled = false;
  ModbusMaster& m = monitor_.Master();
  if (slaveAddress < 1 || slaveAddress > kMaxDevices) {
    // No such address on a Modbus network: nothing is sent.
    m.ModbusStatus = modbus::kTooLong;
  } else {
    m.ModbusSlave = static_cast<uint8_t>(slaveAddress);
    if (!monitor_.PrepareLine()) {
      // The reason is on the status line and in the log; the client gets
      // the frame layer's "no reply".
      monitor_.StatusText = monitor_.LineProblem();
      m.ModbusStatus = modbus::kShortReply;
    } else {
      const uint8_t off[2] = {0, 0};
      // Two zero bytes go to register 768; the status left afterwards is whatever the handshake or
      // the write set.
      m.WriteRegisters(m.ModbusSlave, off, 768, 2, 1);
      m.TunnelHandshake();
    }
  }
  // On success polling stays off and automation stays on, so the timer shows automation control.
  // On any failure, including the address and line cases above, polling resumes.
  monitor_.PollingEnabled = m.ModbusStatus != modbus::kOk;
  monitor_.AutomationActive = m.ModbusStatus == modbus::kOk;
  return modbus::Widen(m.ModbusStatus);
}

uint16_t TDirectIO::ReadFlash(int32_t sector, int32_t address, int32_t count,
                              std::vector<uint8_t>& out) {
  // CallRefused(false) resumes polling but leaves AutomationActive as it was, unlike ReadRtc's
  // refusal.
  if (count < 1 || count > kMaxFlashCount) {
    CallRefused(false);
    return kRefused;
  }
  ModbusMaster& m = monitor_.Master();
  // Consecutive tunnelled reads of at most 256 bytes each.
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(count));
  m.ModbusStatus = modbus::kOk;
  // For example, count 600 gives reads of 256, 256 and 88 bytes at address, address+256 and
  // address+512. The loop stops at the first failed read.
  for (int done = 0; done < count && m.ModbusStatus == modbus::kOk;) {
    const int chunk = std::min(256, count - done);
    m.TunnelReadFlashBlocks(static_cast<uint8_t>(sector), static_cast<uint16_t>(address + done),
                            static_cast<uint8_t>(chunk), 0);
    if (m.ModbusStatus == modbus::kOk)
      data.insert(data.end(), m.TransferBuffer.begin(), m.TransferBuffer.begin() + chunk);
    done += chunk;
  }
  // `out` is replaced only when every chunk succeeded; a partial read leaves it untouched.
  if (m.ModbusStatus == modbus::kOk) out = std::move(data);
  monitor_.PollingEnabled = m.ModbusStatus != modbus::kOk;
  return modbus::Widen(m.ModbusStatus);
}

uint16_t TDirectIO::ReadRtc(int32_t address, int32_t count, std::vector<uint8_t>& out) {
  if (count < 1 || count > kMaxRtcCount) {
    CallRefused(true);
    return kRefused;
  }
  ModbusMaster& m = monitor_.Master();
  // The whole count, up to 244, goes in a single read of area 'R'.
  m.TunnelReadArea('R', static_cast<uint8_t>(address), static_cast<uint8_t>(count), 0);
  if (m.ModbusStatus == modbus::kOk)
    out.assign(m.TransferBuffer.begin(), m.TransferBuffer.begin() + count);
  monitor_.PollingEnabled = m.ModbusStatus != modbus::kOk;
  monitor_.AutomationActive = m.ModbusStatus == modbus::kOk;
  return modbus::Widen(m.ModbusStatus);
}

void TDirectIO::FinishSysMode() {
  monitor_.AutomationActive = false;
  monitor_.PollingEnabled = true;
}

void TDirectIO::ClientGone() { FinishSysMode(); }

void TDirectIO::CallRefused(bool releases) {
  // A failed call gives the port back to polling, whatever failed.
  monitor_.PollingEnabled = true;
  // Only ReadRtc's refusal passes true and so also ends the client's hold.
  if (releases) monitor_.AutomationActive = false;
}

void TDirectIO::WatchClients(std::function<bool()> anyClient) {
  monitor_.HasLiveClients = std::move(anyClient);
}

// For example, address 5, polled, timeout 300 gives
// "5\r<type>\r<number>\r<text>\r<owner>\r<object>\r<media>\rON\r300\r". The media field is the
// entry's four bytes converted from code page 1251.
std::string TDirectIO::DeviceString(const DeviceEntry& e) {
  std::string s;
  for (const std::string& field :
       {std::to_string(e.Address), e.TypeName, e.Number, e.Text44, e.Owner, e.Object,
        Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(e.Media.data()), 4)),
        std::string(e.Polled ? "ON" : "OFF"), std::to_string(e.Timeout)}) {
    s += field;
    s += '\r';
  }
  return s;
}

// Returns 0 with one string per entry, kSFalse when the file is absent or empty, and kEFail when a
// non-empty file yields no entries.
int32_t TDirectIO::EnumDevices(std::vector<std::string>& devices) {
  devices.clear();
  const std::string path = monitor_.Folder() + "/" + kDeviceListFile;
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  const std::vector<DeviceEntry> list = LoadDeviceList(monitor_.Folder());
  if (list.empty()) {
    // A file that is there but gives no entries is damaged: a failure.
    const auto size = exists ? std::filesystem::file_size(path, ec) : 0;
    return exists && !ec && size > 0 ? kEFail : kSFalse;
  }
  for (const DeviceEntry& e : list) devices.push_back(DeviceString(e));
  return 0;
}

// The full path of the shared data file, not a directory.
std::string TDirectIO::CurrentsDir() { return monitor_.DataFilePath(); }

}  // namespace vorn::netmon
