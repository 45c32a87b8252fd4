/*
 * Builds the names a device's data lives under, finds them on disk, and reads and writes the two
 * fixed-size side files. Every name is built from the serial with its leading zeros removed. A
 * lookup returns the exact name when it exists; otherwise it scans the directory for an entry
 * whose prefix and suffix match without regard to case and whose digit middle has the same
 * canonical form. Reads go through ReadFixed, which refuses any other size, and writes go through
 * WriteFileWhole with replacement. The Load/Save wrappers check the serial before any path is
 * formed.
 */
#include "main/archive/DeviceFiles.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/Bytes.h"

namespace vorn {
namespace fs = std::filesystem;
namespace {

// Lengths must match first; letters are folded by tolower on the unsigned byte, so only
// single-byte characters compare without case.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// An empty string is refused, so neither an empty serial nor an empty middle part of a file name
// counts as digits.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// prefix + serial + suffix in `dir`; older installs may hold the same device
// under a zero-padded serial or another letter case.
fs::path FindDeviceEntry(const fs::path& dir, std::string_view prefix, std::string_view serial,
                         std::string_view suffix) {
  const std::string canonical = CanonicalSerial(serial);
  fs::path exact = dir / (std::string(prefix) + canonical + std::string(suffix));
  std::error_code ec;
  // The canonical name wins when it exists, so the directory scan runs only for a device with no
  // such entry.
  if (fs::exists(exact, ec)) return exact;
  // A serial that is not digits, or a missing directory, skips the scan; the canonical name is
  // then returned so a caller can create it.
  if (!AllDigits(serial) || !fs::is_directory(dir, ec)) return exact;
  // The error_code overloads end the loop on a read error instead of throwing; the first match in
  // iteration order is returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // At least one character must lie between prefix and suffix, which also keeps the substr
    // lengths below from going negative.
    if (name.size() <= prefix.size() + suffix.size()) continue;
    const std::string_view n(name);
    const std::string_view middle =
        n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
    // For serial "1234", prefix "V" and suffix "1h.dbf", the entry "V0012341H.DBF" gives middle
    // "001234", canonical "1234", a match; the 10-digit limit matches IsValidSerial.
    if (EqualNoCase(n.substr(0, prefix.size()), prefix) &&
        EqualNoCase(n.substr(n.size() - suffix.size()), suffix) && AllDigits(middle) &&
        middle.size() <= 10 && CanonicalSerial(middle) == canonical) {
      return it->path();
    }
  }
  return exact;
}

std::string PathText(const fs::path& p) { return p.string(); }

DeviceFileStatus Fail(DeviceFileError code, std::string text) {
  return DeviceFileStatus{code, std::move(text)};
}

// Checks existence, then size, then reads, so each failure gets its own code; `out` may be partly
// written on a failed read, so callers pass a scratch buffer.
DeviceFileStatus ReadFixed(const fs::path& path, uint8_t* out, size_t size) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    return Fail(DeviceFileError::NotFound, "Файл " + PathText(path) + " не найден");
  }
  const auto actual = fs::file_size(path, ec);
  if (ec) return Fail(DeviceFileError::Io, "Ошибка чтения файла " + PathText(path));
  // The message carries the actual size, which the tests look for.
  if (actual != size) {
    return Fail(DeviceFileError::BadSize, "Файл " + PathText(path) + " повреждён: размер " +
                                              std::to_string(actual) + " байт вместо " +
                                              std::to_string(size));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size))) {
    return Fail(DeviceFileError::Io, "Ошибка чтения файла " + PathText(path));
  }
  return {};
}

// The old file stays whole until the new one is complete on disk.
DeviceFileStatus WriteReplacing(const fs::path& path, const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  // On failure `why` holds the reason, appended to the user text.
  if (!WriteFileWhole(path.string(), bytes, Existing::Replace, &why)) {
    return Fail(DeviceFileError::Io, "Ошибка записи файла " + PathText(path) + ": " + why);
  }
  return {};
}

}  // namespace

// Leading zeros are allowed and count toward the limit: "0012345678" is valid, "12345678901" is
// not.
bool IsValidSerial(std::string_view serial) { return serial.size() <= 10 && AllDigits(serial); }

std::string CanonicalSerial(std::string_view serial) {
  size_t i = 0;
  while (i + 1 < serial.size() && serial[i] == '0') ++i;
  return std::string(serial.substr(i));
}

fs::path DeviceTableDir(const fs::path& dataDir, std::string_view serial) {
  return FindDeviceEntry(dataDir, "V2_", serial, "");
}

std::string ArchiveTableName(std::string_view serial, int channel, ArchivePeriod kind) {
  // Serial and channel digits are joined with no separator: "1234", channel 2, hourly gives
  // "V12342h.dbf".
  return "V" + CanonicalSerial(serial) + std::to_string(channel) + PeriodLetter(kind) + ".dbf";
}

std::string ParamTableName(std::string_view serial) {
  return "V" + CanonicalSerial(serial) + "0A.dbf";
}

fs::path ArchiveTablePath(const fs::path& tableDir, std::string_view serial, int channel,
                          ArchivePeriod kind) {
  // Channel and period letter are part of the suffix, so only a file of that channel and period
  // matches.
  return FindDeviceEntry(tableDir, "V", serial,
                         std::to_string(channel) + PeriodLetter(kind) + ".dbf");
}

fs::path ParamTablePath(const fs::path& tableDir, std::string_view serial) {
  return FindDeviceEntry(tableDir, "V", serial, "0A.dbf");
}

fs::path UsdPath(const fs::path& devDir, std::string_view serial) {
  return FindDeviceEntry(devDir, "V2_", serial, ".usd");
}

fs::path VcPath(const fs::path& devDir, std::string_view serial) {
  return FindDeviceEntry(devDir, "V2_", serial, ".vc");
}

std::array<uint8_t, kVcFileSize> EncodeVc(const VolumeRecord& record) {
  // Layout: four 32-bit floats at offsets 0, 4, 8 and 12, then a 64-bit date at 16, 24 bytes in
  // all.
  std::array<uint8_t, kVcFileSize> out{};
  for (int i = 0; i < 4; ++i) PutF32(out.data() + 4 * i, record.VcTotal[i]);
  PutF64(out.data() + 16, record.LatestDate);
  return out;
}

VolumeRecord DecodeVc(const std::array<uint8_t, kVcFileSize>& bytes) {
  VolumeRecord r;
  for (int i = 0; i < 4; ++i) r.VcTotal[i] = GetF32(bytes.data() + 4 * i);
  r.LatestDate = GetF64(bytes.data() + 16);
  return r;
}

DeviceFileStatus ReadUsd(const fs::path& path, SettingsImage& image) {
  SettingsImage buf{};
  // Reads into a local buffer and copies only on success, so a refused file leaves `image` as it
  // was.
  DeviceFileStatus st = ReadFixed(path, buf.data(), buf.size());
  if (st.ok()) image = buf;
  return st;
}

DeviceFileStatus WriteUsd(const fs::path& path, const SettingsImage& image) {
  return WriteReplacing(path, image.data(), image.size());
}

DeviceFileStatus ReadVc(const fs::path& path, VolumeRecord& record) {
  std::array<uint8_t, kVcFileSize> buf{};
  // Decoded only after the size check, so `record` stays untouched on any failure.
  DeviceFileStatus st = ReadFixed(path, buf.data(), buf.size());
  if (st.ok()) record = DecodeVc(buf);
  return st;
}

DeviceFileStatus WriteVc(const fs::path& path, const VolumeRecord& record) {
  const auto bytes = EncodeVc(record);
  return WriteReplacing(path, bytes.data(), bytes.size());
}

namespace {

DeviceFileStatus BadSerialStatus(std::string_view serial) {
  // The serial is quoted in the message exactly as given.
  return Fail(DeviceFileError::BadSerial,
              "Неправильный заводской номер прибора: \"" + std::string(serial) + "\"");
}

}  // namespace

DeviceFileStatus LoadDeviceUsd(const fs::path& devDir, std::string_view serial,
                               SettingsImage& image) {
  // The serial is checked before a path is built, so text like "../1" never reaches the file
  // system.
  if (!IsValidSerial(serial)) return BadSerialStatus(serial);
  return ReadUsd(UsdPath(devDir, serial), image);
}

DeviceFileStatus SaveDeviceUsd(const fs::path& devDir, std::string_view serial,
                               const SettingsImage& image) {
  if (!IsValidSerial(serial)) return BadSerialStatus(serial);
  return WriteUsd(UsdPath(devDir, serial), image);
}

DeviceFileStatus LoadDeviceVc(const fs::path& devDir, std::string_view serial,
                              VolumeRecord& record) {
  if (!IsValidSerial(serial)) return BadSerialStatus(serial);
  return ReadVc(VcPath(devDir, serial), record);
}

DeviceFileStatus SaveDeviceVc(const fs::path& devDir, std::string_view serial,
                              const VolumeRecord& record) {
  if (!IsValidSerial(serial)) return BadSerialStatus(serial);
  return WriteVc(VcPath(devDir, serial), record);
}

}  // namespace vorn
