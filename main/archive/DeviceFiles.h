#pragma once
// Names of a device's files and the two side files: ".usd" (the settings
// image as read) and ".vc" (channel totals and the latest archive date).
// Serials used in names are 1 to 10 digits; anything else is refused.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"

namespace vorn {

constexpr size_t kUsdFileSize = 4096;
constexpr size_t kVcFileSize = 24;

enum class DeviceFileError {
  Ok = 0,
  BadSerial,  // serial is not 1..10 digits
  NotFound,   // the file does not exist
  BadSize,    // the file is not of the fixed size
  Io,         // the system refused a read, write or rename
};

struct DeviceFileStatus {
  DeviceFileError code = DeviceFileError::Ok;
  std::string text;  // user text, empty when ok
  bool ok() const { return code == DeviceFileError::Ok; }
};

bool IsValidSerial(std::string_view serial);
// The serial without leading zeros ("0" for all zeros); the form that names
// a device's files.
std::string CanonicalSerial(std::string_view serial);

// DataDir + "V2_" + s. When only a zero-padded or differently cased name of
// the same device exists, that one is returned.
std::filesystem::path DeviceTableDir(const std::filesystem::path& dataDir, std::string_view serial);
// "V" + s + channel + period letter + ".dbf" inside `tableDir`; an existing file of
// the same device under another case or zero padding is found.
std::filesystem::path ArchiveTablePath(const std::filesystem::path& tableDir,
                                       std::string_view serial, int channel, ArchivePeriod kind);
// The parameter-change table "V" + s + "0A.dbf".
std::filesystem::path ParamTablePath(const std::filesystem::path& tableDir,
                                     std::string_view serial);
// Plain names as the device's file names are built (no lookup).
std::string ArchiveTableName(std::string_view serial, int channel, ArchivePeriod kind);
std::string ParamTableName(std::string_view serial);
// DevDir + "V2_" + s + ".usd" / ".vc", found like the directory above.
std::filesystem::path UsdPath(const std::filesystem::path& devDir, std::string_view serial);
std::filesystem::path VcPath(const std::filesystem::path& devDir, std::string_view serial);

using SettingsImage = std::array<uint8_t, kUsdFileSize>;

// Totals of channels 1..4 and the latest archive date (days from 30.12.1899).
struct VolumeRecord {
  std::array<float, 4> VcTotal{};
  TDateTime LatestDate = 0;
};

// Reads exactly 4096 bytes; another size is refused and `image` untouched.
DeviceFileStatus ReadUsd(const std::filesystem::path& path, SettingsImage& image);
// Temporary file + rename: a failure leaves the old file as it was.
DeviceFileStatus WriteUsd(const std::filesystem::path& path, const SettingsImage& image);
DeviceFileStatus ReadVc(const std::filesystem::path& path, VolumeRecord& record);
DeviceFileStatus WriteVc(const std::filesystem::path& path, const VolumeRecord& record);

// The same for a device by serial in DevDir; a serial that is not 1..10
// digits is refused (BadSerial) and nothing is read or written.
DeviceFileStatus LoadDeviceUsd(const std::filesystem::path& devDir, std::string_view serial,
                               SettingsImage& image);
DeviceFileStatus SaveDeviceUsd(const std::filesystem::path& devDir, std::string_view serial,
                               const SettingsImage& image);
DeviceFileStatus LoadDeviceVc(const std::filesystem::path& devDir, std::string_view serial,
                              VolumeRecord& record);
DeviceFileStatus SaveDeviceVc(const std::filesystem::path& devDir, std::string_view serial,
                              const VolumeRecord& record);

// 24-byte little-endian form of the volume record.
std::array<uint8_t, kVcFileSize> EncodeVc(const VolumeRecord& record);
VolumeRecord DecodeVc(const std::array<uint8_t, kVcFileSize>& bytes);

}  // namespace vorn
