/*
 * Implements the fixed-size settings record. Typed accessors read and write the bytes of b_ at the
 * offsets declared in the header. Strings carry a length byte and pass through code page 1251.
 * Defaults, relocation and the directory check are built on top of those accessors. Load fills b_
 * from a file through a temporary buffer, Save writes the array whole, and LoadOrCreate picks
 * between them at start-up: a new file gets only the directory defaults before the other defaults
 * are set in memory.
 */
#include "main/shell/TIniRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "common/AtomicFile.h"
#include "common/Bytes.h"
#include "common/CodePage.h"
#include "common/SystemError.h"

namespace vorn {

namespace {

// Joins with exactly one slash: "/opt/v" and "Data/" give "/opt/v/Data/", "/" gives "/Data/", and
// an empty progDir also gives "/Data/". An empty sub returns progDir with a trailing slash.
std::string JoinDir(std::string_view progDir, std::string_view sub) {
  std::string s(progDir);
  if (s.empty() || s.back() != '/') s += '/';
  s += sub;
  return s;
}

std::string ErrnoText(int err) { return SystemErrorText(err); }

// Closes the descriptor on every path out of Save.
struct Fd {
  // -1 means no descriptor; Load relies on the destructor to close it on every return, the early
  // error returns included.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// There is no bounds check; offset + 4 must stay within kSize, which holds for the header offsets
// the callers pass.
int32_t TIniRecord::I32(size_t offset) const { return GetI32(b_.data() + offset); }
void TIniRecord::SetI32(size_t offset, int32_t v) { PutI32(b_.data() + offset, v); }

std::string TIniRecord::Text(size_t offset, size_t capacity) const {
  return Cp1251ToUtf8(GetPString(b_.data() + offset, capacity));
}

bool TIniRecord::SetText(size_t offset, size_t capacity, std::string_view utf8) {
  // The conversion result is measured in bytes, one per 1251 character, so capacity counts
  // characters.
  std::string raw = Utf8ToCp1251(utf8);
  // A round trip tells characters 1251 cannot hold from a real '?'.
  if (raw.size() > capacity || Cp1251ToUtf8(raw) != utf8) return false;
  // Reached only when both checks pass, so a refused text leaves the stored length byte and
  // characters as they were.
  PutPString(b_.data() + offset, capacity, raw);
  return true;
}

int32_t TIniRecord::ModemWaitTime() const { return I32(kModemWaitTime); }
void TIniRecord::SetModemWaitTime(int32_t seconds) { SetI32(kModemWaitTime, seconds); }
int32_t TIniRecord::RS485Address() const { return I32(kRS485Address); }
void TIniRecord::SetRS485Address(int32_t v) { SetI32(kRS485Address, v); }
int32_t TIniRecord::ComPortNo() const { return I32(kComPortNo); }
void TIniRecord::SetComPortNo(int32_t v) { SetI32(kComPortNo, v); }
int32_t TIniRecord::ResponseTimeout() const { return I32(kResponseTimeout); }
void TIniRecord::SetResponseTimeout(int32_t v) { SetI32(kResponseTimeout, v); }
int32_t TIniRecord::DownloadDays() const { return I32(kDownloadDays); }
void TIniRecord::SetDownloadDays(int32_t v) { SetI32(kDownloadDays, v); }

// Three bytes per channel, one per kind in enum order: channel 2 with a kind of value 2 is byte
// 51884 + 3 + 2 = 51889.
bool TIniRecord::DownloadKindChecked(int channel, DownloadKind kind) const {
  if (channel < 1 || channel > 4) return false;
  return b_[kDownloadKinds + (channel - 1) * 3 + static_cast<int>(kind)] != 0;
}

void TIniRecord::SetDownloadKindChecked(int channel, DownloadKind kind, bool checked) {
  if (channel < 1 || channel > 4) return;
  b_[kDownloadKinds + (channel - 1) * 3 + static_cast<int>(kind)] = checked ? 1 : 0;
}

std::string TIniRecord::DefaultDataDir(std::string_view progDir) {
  return JoinDir(progDir, "Data/");
}
std::string TIniRecord::DefaultDevDir(std::string_view progDir) {
  return JoinDir(progDir, "Data/Dev/");
}
std::string TIniRecord::DefaultReportDir(std::string_view progDir) {
  return JoinDir(progDir, "Report/");
}
std::string TIniRecord::DefaultProgDir(std::string_view progDir) { return JoinDir(progDir, ""); }

bool TIniRecord::SetDirectoryDefaults(std::string_view progDir) {
  // Each setter is called before `&& ok` is evaluated, so one failure does not keep the later
  // fields from being set.
  bool ok = SetDataDir(DefaultDataDir(progDir));
  ok = SetDevDir(DefaultDevDir(progDir)) && ok;
  ok = SetProgDir(DefaultProgDir(progDir)) && ok;
  ok = SetReportDir(DefaultReportDir(progDir)) && ok;
  return ok;
}

void TIniRecord::SetOtherDefaults() {
  SetAutoConnect(false);
  SetI32(4, 0);
  SetModemWaitTime(60);
  SetText(kReservedText, kPathCapacity, "1");
  SetRS485Address(1);
  b_[kReserved51872] = 1;
  b_[51873] = 0;
  b_[kReserved51874] = 1;
  b_[51875] = 0;
  SetShowSettingsOnConnect(false);
  SetUpdateExisting(true);
  b_[51878] = 0;
  b_[51879] = 0;
  SetComPortNo(1);
  // Every channel starts with Monthly and Daily checked and Hourly cleared.
  for (int ch = 1; ch <= 4; ++ch) {
    SetDownloadKindChecked(ch, DownloadKind::Monthly, true);
    SetDownloadKindChecked(ch, DownloadKind::Daily, true);
    SetDownloadKindChecked(ch, DownloadKind::Hourly, false);
  }
  b_[kReserved51896] = 1;
  SetLinkType(kLinkDirect);
  SetModemLink(false);
  SetPulseDial(true);
  SetGsmModem(false);
  SetResponseTimeout(50);
  SetDownloadDays(59);
  // An empty serial stores just a zero length byte.
  SetText(kLastSerial, kSerialCapacity, "");
  SetReadParamArchive(false);
}

bool TIniRecord::FillEmptyDirectories(std::string_view progDir) {
  bool ok = true;
  if (DataDir().empty()) ok = SetDataDir(DefaultDataDir(progDir)) && ok;
  if (DevDir().empty()) ok = SetDevDir(DefaultDevDir(progDir)) && ok;
  if (ProgDir().empty()) ok = SetProgDir(DefaultProgDir(progDir)) && ok;
  if (ReportDir().empty()) ok = SetReportDir(DefaultReportDir(progDir)) && ok;
  return ok;
}

std::vector<std::string> TIniRecord::RelocateDirectories(std::string_view progDir) {
  std::vector<std::string> changed;
  const std::string recorded = ProgDir();
  const std::string current = DefaultProgDir(progDir);
  // Nothing moves when no directory was recorded, when it already matches, or when it lacks the
  // trailing slash. The slash makes the prefix test match whole path components, so "/old/" never
  // matches "/older/Data/".
  if (recorded.empty() || recorded == current || recorded.back() != '/') return changed;
  // ProgDir last: the others are compared with its recorded value.
  const std::pair<std::string (TIniRecord::*)() const, bool (TIniRecord::*)(std::string_view)>
      fields[] = {{&TIniRecord::DataDir, &TIniRecord::SetDataDir},
                  {&TIniRecord::DevDir, &TIniRecord::SetDevDir},
                  {&TIniRecord::ReportDir, &TIniRecord::SetReportDir},
                  {&TIniRecord::ProgDir, &TIniRecord::SetProgDir}};
  for (const auto& [get, set] : fields) {
    const std::string dir = (this->*get)();
    // Entries that do not start with the recorded directory, such as a share elsewhere, are left
    // alone.
    if (dir.compare(0, recorded.size(), recorded) != 0) continue;
    // With recorded "/old/" and current "/new/home/", the entry "/old/Data/Dev/" becomes
    // "/new/home/Data/Dev/". ProgDir itself becomes exactly current.
    const std::string moved = current + dir.substr(recorded.size());
    // Only entries actually rewritten are listed; a path too long for the field keeps its old
    // value and is not reported.
    if ((this->*set)(moved)) changed.push_back(dir + " -> " + moved);
  }
  return changed;
}

std::string TIniRecord::DirectoryProblem() const {
  const std::pair<size_t, const char*> fields[] = {{kDataDir, "каталог данных"},
                                                   {kDevDir, "каталог списка приборов"},
                                                   {kReportDir, "каталог отчётов"},
                                                   {kProgDir, "каталог программы"}};
  for (const auto& [offset, name] : fields) {
    // The raw length byte is checked before any text is read, so a length past 250 is named as
    // such rather than decoded.
    const uint8_t len = b_[offset];
    if (len > kPathCapacity) return std::string(name) + ": длина поля больше допустимой";
    if (len == 0) continue;
    const uint8_t* p = b_.data() + offset + 1;
    for (size_t i = 0; i < len; ++i) {
      // Control bytes and the one byte code page 1251 leaves undefined.
      if (p[i] < 0x20 || p[i] == 0x7F || p[i] == 0x98) {
        return std::string(name) + ": недопустимый символ (код " + std::to_string(p[i]) + ")";
      }
    }
    // len is at least 1 here, so p[0] exists; only the first byte decides whether the path is
    // absolute.
    if (p[0] != '/')
      return std::string(name) + " не является абсолютным путём: " + Text(offset, kPathCapacity);
  }
  // An empty string means every entry is empty or a plausible path.
  return "";
}

IniResult TIniRecord::Load(const std::string& path) {
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) {
    return {IniError::ReadFailed, "Ошибка чтения файла настроек " + path + ": " + ErrnoText(errno)};
  }
  // Reading into a local buffer leaves b_ untouched when a read fails partway. Zero-initialising
  // it leaves the tail of a short file zero.
  std::array<uint8_t, kSize> buf{};
  size_t got = 0;
  // The loop never asks for more than kSize bytes in total, so anything past that in a longer file
  // is ignored.
  while (got < kSize) {
    ssize_t r = ::read(f.fd, buf.data() + got, kSize - got);
    if (r < 0) {
      // A read interrupted by a signal before any data arrived is simply retried.
      if (errno == EINTR) continue;
      return {IniError::ReadFailed,
              "Ошибка чтения файла настроек " + path + ": " + ErrnoText(errno)};
    }
    // End of file ends the loop; a short or empty file is not an error.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  b_ = buf;
  return {};
}

IniResult TIniRecord::Save(const std::string& path) const {
  const std::string_view bytes(reinterpret_cast<const char*>(b_.data()), b_.size());
  // errno is read right after the failing call, so the message describes that failure.
  if (!WriteFileWhole(path, bytes, Existing::Replace)) {
    return {IniError::WriteFailed,
            "Ошибка записи файла настроек " + path + ": " + ErrnoText(errno)};
  }
  return {};
}

IniResult TIniRecord::LoadOrCreate(const std::string& path, std::string_view progDir,
                                   bool& created) {
  std::error_code ec;
  // created is true only when the existence check reports the file missing without an error. A
  // path that cannot be checked takes the Load branch and fails there, so it is never overwritten.
  created = !std::filesystem::exists(path, ec) && !ec;
  if (!created) return Load(path);
  Clear();
  SetDirectoryDefaults(progDir);
  // The file receives only the cleared record plus directories; SetOtherDefaults afterwards
  // changes memory only, so disk and memory differ until the next Save.
  IniResult r = Save(path);
  SetOtherDefaults();
  return r;
}

}  // namespace vorn
