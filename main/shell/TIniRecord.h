#pragma once
// The main program's settings record, kept in memory for the whole run and
// stored byte for byte as "Vorn2a.ini" (51924 bytes, little-endian, strings
// with a length byte and code page 1251). Accessors speak UTF-8.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "main/archive/ArchivePeriod.h"

namespace vorn {

enum class IniError {
  None = 0,
  ReadFailed,   // the file exists but could not be read
  WriteFailed,  // the record could not be written
};

struct IniResult {
  IniError code = IniError::None;
  std::string message;  // user text; empty on success
  bool ok() const { return code == IniError::None; }
};

// Archive kinds of one channel; their values are the order of the stored
// check boxes.
using DownloadKind = ArchivePeriod;

class TIniRecord {
 public:
  static constexpr size_t kSize = 51924;
  static constexpr size_t kPathCapacity = 250;
  static constexpr size_t kSerialCapacity = 10;

  // Byte offsets of the stored fields.
  static constexpr size_t kAutoConnect = 0;
  static constexpr size_t kModemWaitTime = 8;
  static constexpr size_t kDataDir = 12;
  static constexpr size_t kReportDir = 263;
  static constexpr size_t kDevDir = 514;
  static constexpr size_t kReservedText = 765;
  static constexpr size_t kProgDir = 1016;
  static constexpr size_t kRS485Address = 51868;
  static constexpr size_t kReserved51872 = 51872;
  static constexpr size_t kReserved51874 = 51874;
  static constexpr size_t kShowSettingsOnConnect = 51876;
  static constexpr size_t kUpdateExisting = 51877;
  static constexpr size_t kComPortNo = 51880;
  static constexpr size_t kDownloadKinds = 51884;
  static constexpr size_t kReserved51896 = 51896;
  static constexpr size_t kLinkType = 51897;
  static constexpr size_t kModemLink = 51898;
  static constexpr size_t kPulseDial = 51899;
  static constexpr size_t kGsmModem = 51900;
  static constexpr size_t kResponseTimeout = 51904;
  static constexpr size_t kDownloadDays = 51908;
  static constexpr size_t kLastSerial = 51912;
  static constexpr size_t kReadParamArchive = 51923;

  // Values of LinkType.
  static constexpr uint8_t kLinkDirect = 1;
  static constexpr uint8_t kLinkModem = 2;
  static constexpr uint8_t kLinkRS485 = 3;

  static constexpr const char* kFileName = "Vorn2a.ini";

  TIniRecord() = default;

  const std::array<uint8_t, kSize>& Bytes() const { return b_; }
  void Clear() { b_.fill(0); }

  bool AutoConnect() const { return b_[kAutoConnect] != 0; }
  void SetAutoConnect(bool v) { b_[kAutoConnect] = v ? 1 : 0; }
  int32_t ModemWaitTime() const;
  void SetModemWaitTime(int32_t seconds);

  // Directories are absolute and end with "/". A setter refuses (returns
  // false, field unchanged) a text that does not fit the field or has
  // characters code page 1251 cannot hold.
  std::string DataDir() const { return Text(kDataDir, kPathCapacity); }
  bool SetDataDir(std::string_view v) { return SetText(kDataDir, kPathCapacity, v); }
  std::string ReportDir() const { return Text(kReportDir, kPathCapacity); }
  bool SetReportDir(std::string_view v) { return SetText(kReportDir, kPathCapacity, v); }
  std::string DevDir() const { return Text(kDevDir, kPathCapacity); }
  bool SetDevDir(std::string_view v) { return SetText(kDevDir, kPathCapacity, v); }
  std::string ProgDir() const { return Text(kProgDir, kPathCapacity); }
  bool SetProgDir(std::string_view v) { return SetText(kProgDir, kPathCapacity, v); }
  // Unused string field that holds "1" once defaults are set.
  std::string ReservedText() const { return Text(kReservedText, kPathCapacity); }

  int32_t RS485Address() const;
  void SetRS485Address(int32_t v);
  bool ShowSettingsOnConnect() const { return b_[kShowSettingsOnConnect] != 0; }
  void SetShowSettingsOnConnect(bool v) { b_[kShowSettingsOnConnect] = v ? 1 : 0; }
  bool UpdateExisting() const { return b_[kUpdateExisting] != 0; }
  void SetUpdateExisting(bool v) { b_[kUpdateExisting] = v ? 1 : 0; }
  // Stored value as is; the connection window reads 0 as port 1.
  int32_t ComPortNo() const;
  void SetComPortNo(int32_t v);
  // channel 1..4; out-of-range channels read false and are not written.
  bool DownloadKindChecked(int channel, DownloadKind kind) const;
  void SetDownloadKindChecked(int channel, DownloadKind kind, bool checked);
  uint8_t LinkType() const { return b_[kLinkType]; }
  void SetLinkType(uint8_t v) { b_[kLinkType] = v; }
  bool ModemLink() const { return b_[kModemLink] != 0; }
  void SetModemLink(bool v) { b_[kModemLink] = v ? 1 : 0; }
  bool PulseDial() const { return b_[kPulseDial] != 0; }
  void SetPulseDial(bool v) { b_[kPulseDial] = v ? 1 : 0; }
  bool GsmModem() const { return b_[kGsmModem] != 0; }
  void SetGsmModem(bool v) { b_[kGsmModem] = v ? 1 : 0; }
  int32_t ResponseTimeout() const;
  void SetResponseTimeout(int32_t v);
  int32_t DownloadDays() const;
  void SetDownloadDays(int32_t v);
  std::string LastSerial() const { return Text(kLastSerial, kSerialCapacity); }
  bool SetLastSerial(std::string_view v) { return SetText(kLastSerial, kSerialCapacity, v); }
  bool ReadParamArchive() const { return b_[kReadParamArchive] != 0; }
  void SetReadParamArchive(bool v) { b_[kReadParamArchive] = v ? 1 : 0; }

  // Default directories under a program directory given without the
  // trailing "/".
  static std::string DefaultDataDir(std::string_view progDir);
  static std::string DefaultDevDir(std::string_view progDir);
  static std::string DefaultReportDir(std::string_view progDir);
  static std::string DefaultProgDir(std::string_view progDir);

  // The four directories get their defaults; false when one did not fit.
  bool SetDirectoryDefaults(std::string_view progDir);
  // Every other field gets its default.
  void SetOtherDefaults();
  // Empty directory entries get their defaults, the others stay as stored;
  // false when a default did not fit.
  bool FillEmptyDirectories(std::string_view progDir);
  // A record copied or moved with its program directory still names the
  // old one: every directory that lay under the recorded program directory
  // (ProgDir) is taken under `progDir` instead, so a copy never writes into
  // the source folder; directories elsewhere (a network share) stay. Returns the
  // entries changed as "old -> new"; a new path that does not fit leaves its
  // entry as it was.
  std::vector<std::string> RelocateDirectories(std::string_view progDir);
  // Why the directory entries cannot be what this program wrote: a length
  // byte past the field, a control byte, or a text that is no absolute path.
  // Empty when every entry is empty or a path.
  std::string DirectoryProblem() const;

  // Reads up to kSize bytes; a shorter file leaves the rest zero, a longer
  // one is read up to kSize. On failure the record is left as it was.
  IniResult Load(const std::string& path);
  // Writes the whole record through a temporary file and a rename, so a
  // crash leaves either the old or the new file.
  IniResult Save(const std::string& path) const;
  // Start-up: an existing file is loaded; otherwise the record is cleared,
  // the directories set, the file written, and only then the other defaults
  // set in memory. `created` tells which path was taken.
  IniResult LoadOrCreate(const std::string& path, std::string_view progDir, bool& created);

 private:
  std::string Text(size_t offset, size_t capacity) const;
  bool SetText(size_t offset, size_t capacity, std::string_view utf8);
  int32_t I32(size_t offset) const;
  void SetI32(size_t offset, int32_t v);

  std::array<uint8_t, kSize> b_{};
};

}  // namespace vorn
