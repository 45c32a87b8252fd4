/*
 * Keeps a marker file per device under its table directory, flagging a device whose rows the
 * central database may lack. MarkStorePending writes the marker, ClearStorePending removes it and
 * IsStorePending checks for it, each only for serials that IsValidSerial accepts.
 * LocalDeviceSerials lists the device directories of the data directory, so callers can check each
 * one in turn.
 */
#include "main/store/StorePending.h"

#include <algorithm>
#include <fstream>

#include "common/Clock.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {

namespace fs = std::filesystem;

fs::path StorePendingPath(const fs::path& dataDir, std::string_view serial) {
  return DeviceTableDir(dataDir, serial) / kStorePendingName;
}

bool IsStorePending(const fs::path& dataDir, std::string_view serial) {
  std::error_code ec;
  return IsValidSerial(serial) && fs::exists(StorePendingPath(dataDir, serial), ec);
}

bool MarkStorePending(const fs::path& dataDir, std::string_view serial, const std::string& reason) {
  if (!IsValidSerial(serial)) return false;
  const fs::path path = StorePendingPath(dataDir, serial);
  std::error_code ec;
  // No marker is written when the device directory is missing; the caller gets false instead of a
  // directory being created.
  if (!fs::is_directory(path.parent_path(), ec)) return false;
  // Replaced whole: a reader sees the old text or the new one.
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << FormatDateTime(SystemClock::Instance().Now()) << " " << reason << "\n";
    // A failed write returns before the rename, so an existing marker keeps its old text.
    if (!out.flush()) return false;
  }
  fs::rename(tmp, path, ec);
  return !ec;
}

void ClearStorePending(const fs::path& dataDir, std::string_view serial) {
  if (!IsValidSerial(serial)) return;
  std::error_code ec;
  fs::remove(StorePendingPath(dataDir, serial), ec);
}

std::vector<std::string> LocalDeviceSerials(const fs::path& dataDir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Example: "v2_0123" passes the prefix test and yields the candidate "0123", which
    // IsValidSerial still has to accept. "V2_" alone is too short and is skipped.
    if (name.size() < 4 || (name[0] != 'V' && name[0] != 'v') || name.substr(1, 2) != "2_")
      continue;
    const std::string serial = name.substr(3);
    if (!IsValidSerial(serial) || !it->is_directory(ec)) continue;
    const std::string canonical = CanonicalSerial(serial);
    // Directories that differ only in spelling can give the same canonical serial; it is kept
    // once.
    if (std::find(out.begin(), out.end(), canonical) == out.end()) out.push_back(canonical);
  }
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    // Shorter serials come first, then equal lengths sort by text, so "9" sorts before "10".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return out;
}

}  // namespace vorn
