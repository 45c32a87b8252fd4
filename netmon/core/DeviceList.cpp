/*
 * Converts the device list between its 95-byte file entries and DeviceEntry values, and supplies
 * the grid text and double-click rules of the list windows. Decode refuses an address outside
 * 1..kMaxDevices or a length byte larger than its field. LoadDeviceList drops the whole file on
 * the first such entry, or on a size that is not whole entries or is over kMaxDevices.
 * SaveDeviceList writes at most kMaxDevices entries through WriteFileWhole, so a saved list always
 * passes the size check.
 */
#include "netmon/core/DeviceList.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/AtomicFile.h"
#include "common/CodePage.h"
#include "common/Log.h"
#include "common/Utf8Text.h"

namespace vorn::netmon {

namespace {

constexpr const char* kLog = "netmon";

// A text field is a length byte followed by capacity bytes: the text is converted to code page
// 1251, cut to capacity bytes and the rest zeroed, so a field of capacity 10 takes 11 bytes.
void PutText(uint8_t* at, int capacity, const std::string& utf8) {
  std::string raw = Utf8ToCp1251(utf8);
  if (raw.size() > static_cast<size_t>(capacity)) raw.resize(static_cast<size_t>(capacity));
  std::memset(at, 0, static_cast<size_t>(capacity) + 1);
  at[0] = static_cast<uint8_t>(raw.size());
  std::memcpy(at + 1, raw.data(), raw.size());
}

bool GetText(const uint8_t* at, int capacity, std::string& out) {
  // A length above the field's capacity marks the entry as damaged.
  if (at[0] > capacity) return false;
  out = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(at + 1), at[0]));
  return true;
}

}  // namespace

void DeviceEntry::Encode(uint8_t* out) const {
  std::memset(out, 0, kSize);
  out[0] = Address;
  // Layout: address at 0, texts at 1, 12, 23, 44 and 65 (each one length byte plus its capacity),
  // Media at 86..89, Polled at 90 and Timeout at 91..94, ending at 95 = kSize.
  PutText(out + 1, 10, TypeName);
  PutText(out + 12, 10, Number);
  PutText(out + 23, 20, Text44);
  PutText(out + 44, 20, Owner);
  PutText(out + 65, 20, Object);
  std::memcpy(out + 86, Media.data(), 4);
  out[90] = Polled ? 1 : 0;
  const uint32_t t = static_cast<uint32_t>(Timeout);
  // Timeout is stored least significant byte first whatever the host order; e.g. 1200 becomes B0
  // 04 00 00.
  for (int i = 0; i < 4; ++i) out[91 + i] = static_cast<uint8_t>(t >> (8 * i));
}

std::optional<DeviceEntry> DeviceEntry::Decode(const uint8_t* in) {
  DeviceEntry e;
  e.Address = in[0];
  if (e.Address < 1 || e.Address > kMaxDevices) return std::nullopt;
  if (!GetText(in + 1, 10, e.TypeName) || !GetText(in + 12, 10, e.Number) ||
      !GetText(in + 23, 20, e.Text44) || !GetText(in + 44, 20, e.Owner) ||
      !GetText(in + 65, 20, e.Object))
    return std::nullopt;
  std::memcpy(e.Media.data(), in + 86, 4);
  e.Polled = in[90] != 0;
  uint32_t t = 0;
  for (int i = 0; i < 4; ++i) t |= uint32_t{in[91 + i]} << (8 * i);
  e.Timeout = static_cast<int32_t>(t);
  return e;
}

std::string DeviceEntry::Caption() const { return TypeName + " №" + Number; }

std::vector<DeviceEntry> LoadDeviceList(const std::string& folder) {
  std::string damage;
  return LoadDeviceList(folder, &damage);
}

std::vector<DeviceEntry> LoadDeviceList(const std::string& folder, std::string* damage) {
  // damage is cleared first, so a missing or sound file leaves it empty; the pointer must not be
  // null.
  damage->clear();
  const std::string path = folder + "/" + kDeviceListFile;
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened is an empty list with no damage reported.
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    VORN_LOG(kLog, path + ": read failed");
    return {};
  }
  // Example: 190 bytes are two entries; 200 bytes are not whole entries; 248 entries are more than
  // kMaxDevices.
  if (bytes.size() % DeviceEntry::kSize != 0 ||
      bytes.size() > size_t{kMaxDevices} * DeviceEntry::kSize) {
    *damage = bytes.size() % DeviceEntry::kSize != 0
                  ? "размер " + std::to_string(bytes.size()) + " байт не кратен записи в " +
                        std::to_string(DeviceEntry::kSize) + " байт"
                  : "больше " + std::to_string(kMaxDevices) + " приборов";
    VORN_LOG(kLog, path + ": " + *damage);
    return {};
  }
  std::vector<DeviceEntry> list;
  const size_t count = bytes.size() / DeviceEntry::kSize;
  for (size_t i = 0; i < count; ++i) {
    auto e = DeviceEntry::Decode(reinterpret_cast<const uint8_t*>(bytes.data()) +
                                 i * DeviceEntry::kSize);
    if (!e) {
      *damage = "запись " + std::to_string(i + 1) + " повреждена";
      VORN_LOG(kLog, path + ": " + *damage);
      return {};
    }
    list.push_back(*e);
  }
  return list;
}

bool SaveDeviceList(const std::string& folder, const std::vector<DeviceEntry>& list,
                    std::string* error) {
  // Entries beyond kMaxDevices are not written.
  std::string bytes(std::min<size_t>(list.size(), kMaxDevices) * DeviceEntry::kSize, '\0');
  for (size_t i = 0; i * DeviceEntry::kSize < bytes.size(); ++i)
    list[i].Encode(reinterpret_cast<uint8_t*>(bytes.data()) + i * DeviceEntry::kSize);
  return WriteFileWhole(folder + "/" + kDeviceListFile, bytes, Existing::Replace, error);
}

std::array<std::string, 6> DeviceGridRow(const DeviceEntry& e) {
  return {std::to_string(e.Address), e.Caption(), e.Owner, e.Object, e.PolledText(),
          std::to_string(e.Timeout)};
}

DoubleClickAction DoubleClickFor(int row, int column, int rowCount) {
  // Row 0 is the header and rows past rowCount are outside the list, so both give None; Node,
  // Owner, Object and other numbers fall to the default.
  if (row < 1 || row > rowCount) return DoubleClickAction::None;
  switch (static_cast<DeviceColumn>(column)) {
    case DeviceColumn::Device:
      return DoubleClickAction::ReadSettingsText;
    case DeviceColumn::Polled:
      return DoubleClickAction::TogglePolled;
    case DeviceColumn::Timeout:
      return DoubleClickAction::AskTimeout;
    default:
      return DoubleClickAction::None;
  }
}

std::string DeviceColumnHint(int column) {
  switch (static_cast<DeviceColumn>(column)) {
    case DeviceColumn::Device:
      return "Двойной клик для\rчтения настройки прибора";
    case DeviceColumn::Polled:
      return "Двойной клик для\rвкл/выкл опроса";
    case DeviceColumn::Timeout:
      return "Двойной клик для установки\rвремени таймаута монитора";
    default:
      return "";
  }
}

bool ApplyTimeoutText(DeviceEntry& e, const std::string& text) {
  const std::string_view t = TrimSpaces(text);
  int v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars must use up all of the trimmed text, so "12s" is refused; empty text is refused as
  // well.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return false;
  // Values outside kMinMonitorTimeout..kMaxMonitorTimeout (4..1200) leave the entry unchanged.
  if (v < kMinMonitorTimeout || v > kMaxMonitorTimeout) return false;
  e.Timeout = v;
  return true;
}

}  // namespace vorn::netmon
