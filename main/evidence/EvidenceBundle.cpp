/*
 * Writes and checks a zip evidence bundle for one device. WriteEvidenceBundle gathers the settings
 * files, a settings description and history, and the device's dBase tables into named parts. It
 * then adds a manifest of SHA-256, size and name for each part, and optionally an Ed25519
 * signature of the manifest with its public key, and writes the zip whole. VerifyEvidenceBundle
 * reads the parts back, reports unsafe or duplicate names, and compares every part against the
 * manifest. Only when no problem is found does it check the signature, which covers the manifest
 * and so, through the hashes, every listed file.
 */
#include "main/evidence/EvidenceBundle.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/AtomicFile.h"
#include "main/archive/DeviceFiles.h"
#include "main/evidence/ClockLog.h"
#include "main/evidence/EvidenceCrypto.h"
#include "main/evidence/SettingsDiff.h"
#include "main/evidence/SettingsHistoryDiff.h"
#include "main/reports/SettingsReport.h"
#include "main/reports/ZipPackage.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Reads a file whole as bytes; a file that cannot be opened makes the caller skip it, not fail.
bool ReadWhole(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  // Only a hard stream error fails; reaching end of file after the read is expected.
  return !in.bad();
}

std::string Lower(std::string s) {
  // Casts to unsigned char because std::tolower needs a value representable as unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "<sha256>  <size>  <name>" per file, after a heading of "#" lines.
std::string Manifest(const BundleRequest& r, const std::string& serial, const ZipParts& parts) {
  std::string m = "# Пакет данных прибора Ворн-2 N " + serial + "\n";
  // A zero bound prints "-", an open side of the period.
  m += "# Период: " + (r.from > 0 ? FormatDate(r.from) : std::string("-")) + " - " +
       (r.to > 0 ? FormatDate(r.to) : std::string("-")) + "\n";
  m += "# Создан: " + FormatDateTime(r.now) + "\n";
  m += "# SHA-256  размер  файл\n";
  // Lists only the parts gathered so far, so the manifest never lists itself, the signature or the
  // key.
  for (const auto& [name, data] : parts) {
    m += Sha256Hex(data) + "  " + std::to_string(data.size()) + "  " + name + "\n";
  }
  return m;
}

BundleStatus Fail(BundleError code, std::string text) {
  BundleStatus st;
  st.code = code;
  st.text = std::move(text);
  return st;
}

// A name an unzip tool would put outside the folder it unpacks into, or
// could not name a file by: absolute, with a drive, "..", a backslash (a
// separator on Windows), a control character or nothing.
bool UnsafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return true;
  // A ':' in the second position marks a drive, as in "C:x".
  if (name.size() >= 2 && name[1] == ':') return true;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  // Splits on '/' and rejects any segment that is exactly "..". For "a/.." the second segment runs
  // from 2 to 4 and matches; "a..b" passes.
  size_t start = 0;
  // The loop runs while start <= size, so the segment after a trailing '/' is looked at too; it
  // ends once start passes the size.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

struct ManifestEntry {
  std::string sha;
  size_t size = 0;
};

// Each line that is not a comment must be a 64-character hash, two spaces, the size, two spaces
// and the name. The name is the rest of the line, so it may contain spaces.
bool ParseManifest(const std::string& text, std::map<std::string, ManifestEntry>& out) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find("  ");
    const size_t b = a == std::string::npos ? a : line.find("  ", a + 2);
    if (a != 64 || b == std::string::npos) return false;
    ManifestEntry e;
    e.sha = line.substr(0, 64);
    try {
      // stoull throws on text that is not a number; the catch turns that into a parse failure.
      e.size = std::stoull(line.substr(a + 2, b - a - 2));
    } catch (...) {
      return false;
    }
    // A repeated name keeps its last entry.
    out[line.substr(b + 2)] = e;
  }
  // A manifest with no entries counts as not parsed.
  return !out.empty();
}

}  // namespace

BundleStatus WriteEvidenceBundle(const BundleRequest& r) {
  BundleStatus st;
  // The serial is checked before any path is built from it.
  if (!IsValidSerial(r.serial)) {
    return Fail(BundleError::BadRequest, "Неверный серийный номер прибора: " + r.serial);
  }
  // The bounds are compared only when both are set, and by calendar date, so two times on the same
  // day pass.
  if (r.from > 0 && r.to > 0 && DateOf(r.to) < DateOf(r.from)) {
    return Fail(BundleError::BadRequest, "Дата начала периода позже даты его конца");
  }
  const std::string serial = CanonicalSerial(r.serial);
  ZipParts parts;
  // An unreadable file is left out without an error; the manifest lists only what was read.
  auto add = [&](const std::string& name, const fs::path& from) {
    std::string bytes;
    if (ReadWhole(from, bytes)) parts.emplace_back(name, std::move(bytes));
  };

  // Settings: the latest image, the copies of the period and its description.
  const fs::path usd = UsdPath(r.devDir, serial);
  SettingsImage image{};
  // Without a parsed image, neither the settings file nor its description is added.
  const bool haveUsd = ReadUsd(usd, image).ok();
  if (haveUsd) add("settings/" + usd.filename().string(), usd);
  for (const SettingsSnapshot& s : SnapshotsOfPeriod(r.devDir, serial, r.from, r.to)) {
    add("settings/" + s.path.filename().string(), s.path);
  }
  if (haveUsd) {
    parts.emplace_back("settings/" + std::string(kSettingsReportName),
                       SettingsReportBytes(DescribeSettingsImage(image)));
  }
  SettingsHistoryRequest hr{r.devDir, r.dataDir, serial, r.from, r.to};
  const SettingsHistory history = BuildSettingsHistory(hr);
  // The history text is added only when building it reports no error.
  if (history.code == SettingsHistoryError::None) {
    std::string text;
    for (const std::string& l : SettingsHistoryLines(history)) text += l + "\n";
    parts.emplace_back("settings/settings-history.txt", std::move(text));
  }

  // Tables: archives, the intervention table and the clock-check log.
  const fs::path tableDir = DeviceTableDir(r.dataDir, serial);
  // Names are compared in lower case, so the prefix and the parameter and clock table names match
  // whatever case the files have on disk.
  const std::string paramName = Lower(ParamTableName(serial));
  const std::string clockName = Lower(ClockLogName(serial));
  const std::string prefix = Lower("V" + serial);
  std::vector<fs::path> tables;
  std::error_code ec;
  // A missing table directory sets ec and the loop never runs, so settings alone can still make a
  // bundle.
  for (fs::directory_iterator it(tableDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Lower(it->path().filename().string());
    // Keeps names that start with "v" plus the serial and end in ".dbf".
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".dbf") {
      tables.push_back(it->path());
    }
  }
  // Sorting by path makes the part order, and so the manifest, independent of the directory
  // listing order.
  std::sort(tables.begin(), tables.end());
  for (const fs::path& t : tables) {
    const std::string name = Lower(t.filename().string());
    // The folder comes from the lower-case match; the entry keeps the file's own case.
    const std::string dir = name == paramName   ? "interventions/"
                            : name == clockName ? "clock/"
                                                : "archive/";
    add(dir + t.filename().string(), t);
  }
  // Empty only when neither settings nor any table could be read.
  if (parts.empty()) {
    return Fail(BundleError::NoData, "Нет сохраненных данных прибора " + serial);
  }

  const std::string manifest = Manifest(r, serial, parts);
  // The file list follows the part order the manifest was built from, then the manifest itself.
  for (const auto& p : parts) st.files.push_back(p.first);
  parts.emplace_back(kManifestName, manifest);
  st.files.push_back(kManifestName);
  // An empty key means an unsigned bundle; a signing failure returns before any file is written.
  if (!r.signKey.empty()) {
    std::string sig, pub;
    const CryptoStatus cs = SignEd25519(r.signKey, manifest, sig, pub);
    if (!cs.ok()) return Fail(BundleError::KeyFailed, cs.text);
    parts.emplace_back(kSignatureName, std::move(sig));
    parts.emplace_back(kPublicKeyName, std::move(pub));
    st.files.push_back(kSignatureName);
    st.files.push_back(kPublicKeyName);
    st.signedBundle = true;
  }
  std::string why;
  const std::string bytes = ZipBytes(parts, &why);
  // An empty zip result counts as a failure. Existing::Replace lets an earlier file at the output
  // path be replaced.
  if (bytes.empty() || !WriteFileWhole(r.output, bytes, Existing::Replace, &why)) {
    return Fail(BundleError::WriteFailed, "Не удалось записать файл " + r.output + ": " + why);
  }
  st.text = "Пакет данных записан: " + r.output;
  return st;
}

BundleStatus VerifyEvidenceBundle(const std::string& path, const std::string& publicKeyPem) {
  BundleStatus st;
  ZipParts parts;
  std::string why;
  if (!ReadZipParts(path, parts, &why)) {
    return Fail(BundleError::Unreadable, "Файл " + path + " не является пакетом данных: " + why);
  }
  std::map<std::string, const std::string*> byName;
  std::set<std::string> unsafe;
  auto refuseUnsafe = [&](const std::string& name) {
    // Each unsafe name is reported once, even when it appears both in the zip and in the manifest.
    if (UnsafeEntryName(name) && unsafe.insert(name).second) {
      st.problems.push_back("недопустимое имя файла: " + name);
    }
  };
  for (const auto& [name, data] : parts) {
    refuseUnsafe(name);
    // Two entries of one name: a tool unpacking it may show either.
    if (!byName.emplace(name, &data).second) st.problems.push_back("повторяющийся файл: " + name);
  }
  // Returns a pointer into parts, valid while parts lives.
  auto find = [&](const char* name) {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
  };
  const std::string* manifest = find(kManifestName);
  std::map<std::string, ManifestEntry> entries;
  // Without a readable manifest nothing can be compared, so this fails at once instead of
  // collecting problems.
  if (!manifest || !ParseManifest(*manifest, entries)) {
    return Fail(BundleError::Unreadable, "В пакете " + path + " нет описи файлов");
  }
  for (const auto& [name, e] : entries) {
    // Manifest names are checked for safety too, since they come from the bundle.
    refuseUnsafe(name);
    st.files.push_back(name);
    auto it = byName.find(name);
    if (it == byName.end()) {
      st.problems.push_back("нет файла " + name);
    } else if (it->second->size() != e.size || Sha256Hex(*it->second) != e.sha) {
      st.problems.push_back("файл изменен: " + name);
    }
  }
  for (const auto& [name, data] : parts) {
    // Folder entries carry no data; a zip tool repacking the files adds them.
    const bool folder = !name.empty() && name.back() == '/' && data.empty();
    // Apart from folder entries, only the manifest, the signature and the key may be absent from
    // the manifest.
    if (!folder && name != kManifestName && name != kSignatureName && name != kPublicKeyName &&
        !entries.count(name)) {
      st.problems.push_back("лишний файл: " + name);
    }
  }
  // Any problem returns before the signature check, so a signature is never reported valid for
  // files that disagree with the manifest.
  if (!st.problems.empty()) {
    st.code = BundleError::Mismatch;
    // Unsafe names get their own message even when other problems are present.
    st.text = unsafe.empty() ? "Пакет " + path + " изменен после создания"
                             : "Пакет " + path +
                                   " недействителен: имена файлов ведут за пределы "
                                   "папки распаковки";
    return st;
  }
  const std::string* sig = find(kSignatureName);
  if (sig) {
    const std::string* inside = find(kPublicKeyName);
    // A key from the caller wins; otherwise the key inside the bundle is used, and the result then
    // only shows that the manifest matches that key, as the success text says.
    const std::string key = !publicKeyPem.empty() ? publicKeyPem : inside ? *inside : "";
    std::string bad;
    if (!VerifyEd25519(key, *manifest, *sig, &bad)) {
      st.code = BundleError::BadSignature;
      st.text = "Подпись пакета " + path + " неверна: " + bad;
      return st;
    }
    st.signedBundle = true;
    st.text = publicKeyPem.empty() ? "Пакет не изменен; подпись верна для ключа, вложенного в пакет"
                                   : "Пакет не изменен; подпись верна";
  } else if (!publicKeyPem.empty()) {
    // A caller who supplies a key expects a signature, so an unsigned bundle fails.
    st.code = BundleError::BadSignature;
    st.text = "Пакет " + path + " не подписан";
  } else {
    st.text = "Пакет не изменен (без подписи)";
  }
  return st;
}

}  // namespace vorn
