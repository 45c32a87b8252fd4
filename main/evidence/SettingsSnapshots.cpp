/*
 * Keeps dated copies of a device's settings image. KeepSnapshotIfChanged compares a new image with
 * the newest copy found by ListSnapshots and writes a new copy only when the bytes differ. Copy
 * names encode the read time as YYYYMMDD-HHMMSS, and ListSnapshots parses that back, so a copy's
 * date comes from its name, not its file time. On the first call an older ".usd" with other bytes
 * is copied too, dated by its modification time.
 */
#include "main/evidence/SettingsSnapshots.h"

#include <sys/stat.h>
#include <algorithm>

#include <cstdio>
#include <ctime>

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Always 15 characters, e.g. 15 March 2026 12:00:00 → "20260315-120000", which is the length
// ParseStamp and ListSnapshots expect.
std::string Stamp(TDateTime t) {
  const CivilDateTime c = DecodeDateTime(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d-%02d%02d%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return buf;
}

std::optional<TDateTime> ParseStamp(std::string_view s) {
  // Accepts exactly 8 digits, '-', 6 digits; anything else is not a copy name.
  if (s.size() != 15 || s[8] != '-') return std::nullopt;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i != 8 && (s[i] < '0' || s[i] > '9')) return std::nullopt;
  }
  auto num = [&](size_t at, size_t n) { return std::stoi(std::string(s.substr(at, n))); };
  CivilDateTime c{};
  c.year = num(0, 4);
  c.month = num(4, 2);
  c.day = num(6, 2);
  c.hour = num(9, 2);
  c.minute = num(11, 2);
  c.second = num(13, 2);
  return TryEncodeDateTime(c);
}

// Local modification time, or 0 when stat fails, which the caller treats as unknown.
TDateTime ModifiedAt(const fs::path& p) {
  struct stat sb {};
  if (::stat(p.c_str(), &sb) != 0) return 0;
  const std::time_t tt = sb.st_mtime;
  std::tm tm{};
  localtime_r(&tt, &tm);
  CivilDateTime c{};
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  return EncodeDateTime(c);
}

SnapshotStatus WriteCopy(const fs::path& devDir, std::string_view serial,
                         const SettingsImage& image, TDateTime taken) {
  fs::path path = devDir / SnapshotName(serial, taken);
  // Two reads within one second: the later copy moves a second on rather
  // than replacing the earlier one.
  std::error_code ec;
  // Example: reads at 12:02:00.000 and 12:02:00.500 both stamp "120200", so the second moves to
  // "120201"; a failing exists check ends the search.
  for (int i = 1; fs::exists(path, ec) && i < 60; ++i) {
    path = devDir / SnapshotName(serial, IncMilliseconds(taken, 1000LL * i));
  }
  const DeviceFileStatus st = WriteUsd(path, image);
  if (!st.ok()) return {false, false, st.text};
  return {true, true, {}};
}

}  // namespace

std::string SnapshotName(std::string_view serial, TDateTime taken) {
  return "V2_" + CanonicalSerial(serial) + "_" + Stamp(taken) + ".usd";
}

std::vector<SettingsSnapshot> ListSnapshots(const fs::path& devDir, std::string_view serial) {
  std::vector<SettingsSnapshot> out;
  // An invalid serial lists nothing rather than matching a malformed prefix.
  if (!IsValidSerial(serial)) return out;
  const std::string prefix = "V2_" + CanonicalSerial(serial) + "_";
  std::error_code ec;
  // Any iteration error ends the listing; a missing directory gives an empty list.
  for (fs::directory_iterator it(devDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only prefix + 15-character stamp + ".usd" qualifies, so the plain ".usd" and other devices'
    // files are skipped.
    if (name.size() != prefix.size() + 15 + 4 || name.rfind(prefix, 0) != 0 ||
        name.substr(name.size() - 4) != ".usd") {
      continue;
    }
    if (auto t = ParseStamp(std::string_view(name).substr(prefix.size(), 15))) {
      out.push_back({it->path(), *t});
    }
  }
  // Directory order is unspecified, so copies are sorted by the time parsed from the name.
  std::sort(out.begin(), out.end(),
            [](const SettingsSnapshot& a, const SettingsSnapshot& b) { return a.taken < b.taken; });
  return out;
}

SnapshotStatus KeepSnapshotIfChanged(const fs::path& devDir, std::string_view serial,
                                     const SettingsImage& image, TDateTime now) {
  if (!IsValidSerial(serial)) return {false, false, "Неверный серийный номер прибора"};
  const auto copies = ListSnapshots(devDir, serial);
  SettingsImage last{};
  if (!copies.empty()) {
    // Equal to the newest copy returns the default status: ok, nothing kept. A newest copy that
    // fails to read leads to a new copy.
    if (ReadUsd(copies.back().path, last).ok() && last == image) return {};
  } else {
    // No copies yet: an existing ".usd" with different bytes is kept first so the change from it
    // stays visible.
    const fs::path usd = UsdPath(devDir, serial);
    if (ReadUsd(usd, last).ok() && last != image) {
      TDateTime before = ModifiedAt(usd);
      // An unknown or not-earlier modification time falls back to one second before now, so this
      // copy sorts ahead of the new one.
      if (before <= 0 || before >= now) before = IncMilliseconds(now, -1000);
      SnapshotStatus st = WriteCopy(devDir, serial, last, before);
      if (!st.ok) return st;
    }
  }
  return WriteCopy(devDir, serial, image, now);
}

}  // namespace vorn
