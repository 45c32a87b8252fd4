#pragma once
// The network monitor's device list: 95-byte entries in "TavloDevices.list"
// (texts in code page 1251 there, UTF-8 here), and the edits the list
// windows make on it. Nothing throws; a damaged file reads as an empty list.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::netmon {

constexpr const char* kDeviceListFile = "TavloDevices.list";
constexpr int kMaxDevices = 247;
constexpr int32_t kDefaultMonitorTimeout = 8;
constexpr int32_t kMinMonitorTimeout = 4;
constexpr int32_t kMaxMonitorTimeout = 1200;

struct DeviceEntry {
  static constexpr int kSize = 95;
  uint8_t Address = 0;
  std::string TypeName;  // up to 10 characters
  std::string Number;    // up to 10
  std::string Text44;    // up to 20, only kept and handed out
  std::string Owner;     // up to 20
  std::string Object;    // up to 20
  std::array<uint8_t, 4> Media{};
  bool Polled = true;
  int32_t Timeout = kDefaultMonitorTimeout;

  void Encode(uint8_t* out) const;
  // nullopt for an entry no monitor could have written (address outside
  // 1..247, a length byte above its field).
  static std::optional<DeviceEntry> Decode(const uint8_t* in);
  // type + " №" + number, as the grids show the device.
  std::string Caption() const;
  std::string PolledText() const { return Polled ? "Вкл." : "Нет"; }
};

// Missing, unreadable or damaged file: an empty list.
std::vector<DeviceEntry> LoadDeviceList(const std::string& folder);
// The same, saying why a file that is there cannot be taken as a list (not
// whole entries, an entry no monitor writes); empty when it is sound or
// missing.
std::vector<DeviceEntry> LoadDeviceList(const std::string& folder, std::string* damage);
// Written whole (temporary file and rename). False with the reason.
bool SaveDeviceList(const std::string& folder, const std::vector<DeviceEntry>& list,
                    std::string* error = nullptr);

// The grid of the list windows: header row 0, device rows from 1.
enum class DeviceColumn { Node = 0, Device = 1, Owner = 2, Object = 3, Polled = 4, Timeout = 5 };
constexpr const char* kDeviceGridHeader[] = {"Узел",   "Прибор", "Владелец",
                                             "Объект", "Опрос",  "ТМ,с"};
std::array<std::string, 6> DeviceGridRow(const DeviceEntry& e);

// What a double click on a grid cell asks for.
enum class DoubleClickAction { None, ReadSettingsText, TogglePolled, AskTimeout };
DoubleClickAction DoubleClickFor(int row, int column, int rowCount);
// Hint of a column ("" for columns without one).
std::string DeviceColumnHint(int column);
constexpr const char* kTimeoutCaption = "Установка времени таймаута монитора";
constexpr const char* kTimeoutPrompt = "Время таймаута, 4-2000 c";
// The text typed into the timeout box: an integer 4..1200 replaces the
// timeout (true); anything else is ignored.
bool ApplyTimeoutText(DeviceEntry& e, const std::string& text);

}  // namespace vorn::netmon
