/*
 * Reads and rewrites Vorn2Load.ini. The bytes are decoded to UTF-8 and split into lines, and only
 * the first Dir section is searched for the keys Vorn2a and Quarn, whose names match without
 * regard to ASCII case. Parse and Render share the same line helpers and the same rules (first
 * section, first key), so Render's output reads back through Parse. Load checks the file with stat
 * first: a missing file gets the defaults written through Save, while a folder, an oversized file
 * or a failed read yields the defaults plus an error text. Save feeds the current file text
 * through Render and writes the result whole.
 */
#include "launcher/TLoadIni.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/AtomicFile.h"
#include "common/CodePage.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

constexpr std::string_view kSection = "Dir";
constexpr std::string_view kVorn2aKey = "Vorn2a";
constexpr std::string_view kQuarnKey = "Quarn";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Only ASCII letters are folded, so "DIR" and "dir" match "Dir", while non-ASCII bytes must match
// exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The text counts as UTF-8 only if every code point decodes; the first failure decides.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  char32_t cp = 0;
  while (i < s.size()) {
    if (!NextCodePoint(s, i, cp)) return false;
  }
  return true;
}

// The byte order mark is dropped before the check, and ASCII-only text passes the check unchanged
// either way.
std::string Decode(std::string_view bytes) {
  if (bytes.substr(0, kBom.size()) == kBom) bytes.remove_prefix(kBom.size());
  // A file written by the Windows launcher is in the ANSI code page.
  return ValidUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
}

// Splits at LF and strips one CR from each line; a final line break adds no empty line. For
// example, "a\n\nb" gives "a", "", "b"; "a\n" gives just "a"; empty text gives no lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// The section name of a "[name]" line.
bool SectionOf(std::string_view line, std::string_view& name) {
  // Text after the first ']' is ignored, and a line with '[' but no ']' is not a section. For
  // example, "  [ dir ] x" gives the name "dir", while "[[Dir" is not a section.
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimBlanks(line.substr(1, close - 1));
  return true;
}

// Key and raw value of a "key=value" line.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  // The split is at the first '=', so "/a=b;c" stays whole as the value. A key starting with ';'
  // marks a comment line, and the value is returned untrimmed for ValueOf.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, eq));
  value = line.substr(eq + 1);
  return !key.empty() && key.front() != ';';
}

bool Quoted(std::string_view v) {
  // Needs the same quote character at both ends; a lone leading quote, as in "\"/a", is not a
  // pair.
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

std::string ValueOf(std::string_view raw) {
  std::string_view v = TrimBlanks(raw);
  if (Quoted(v)) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::string Encode(std::string_view value) {
  // Quotes every value that ValueOf would otherwise change, so ValueOf(Encode(v)) returns v. For
  // example, " /lead" is written as "\" /lead\"", and "\"/q\"" as "\"\"/q\"\"".
  if (value != TrimBlanks(value) || Quoted(value)) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

}  // namespace

TLoadIni::TLoadIni(std::string dir) : path_(std::move(dir)) {
  if (path_.empty() || path_.back() != '/') path_ += '/';
  path_ += kFileName;
}

bool TLoadIni::Storable(std::string_view value) {
  return value.find_first_of("\r\n") == std::string_view::npos;
}

TLoadPaths TLoadIni::Parse(std::string_view bytes) {
  const std::string text = Decode(bytes);
  TLoadPaths paths;
  bool inDir = false, sawDir = false, haveVorn2a = false, haveQuarn = false;
  for (std::string_view line : Lines(text)) {
    std::string_view name, key, value;
    if (SectionOf(line, name)) {
      // The first section of that name, as Render writes it.
      inDir = !sawDir && SameName(name, kSection);
      sawDir = sawDir || inDir;
    } else if (inDir && KeyOf(line, key, value)) {
      // The have flags keep the first occurrence of each key and ignore any repeats.
      if (!haveVorn2a && SameName(key, kVorn2aKey)) {
        paths.Vorn2aPath = ValueOf(value);
        haveVorn2a = true;
      } else if (!haveQuarn && SameName(key, kQuarnKey)) {
        paths.QuarnPath = ValueOf(value);
        haveQuarn = true;
      }
    }
  }
  return paths;
}

std::string TLoadIni::Render(std::string_view oldBytes, const TLoadPaths& paths) {
  const std::string old = Decode(oldBytes);
  // A single CRLF anywhere in the old file makes every written line end in CRLF.
  const std::string eol = old.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string vorn2aLine = std::string(kVorn2aKey) + "=" + Encode(paths.Vorn2aPath);
  const std::string quarnLine = std::string(kQuarnKey) + "=" + Encode(paths.QuarnPath);

  std::vector<std::string> out;
  bool inDir = false, sawDir = false, setVorn2a = false, setQuarn = false;
  size_t lastInDir = 0;  // index after the last non-blank line of the section
  // Inserts the keys not yet written at lastInDir, i.e. after the section's last non-blank line
  // and before its trailing blank lines. For "[Dir]\nExtra=1\n\n[Other]", lastInDir is 2, so both
  // keys go before the blank line. Setting both flags makes a second call add nothing.
  const auto addMissing = [&] {
    std::vector<std::string> add;
    if (!setVorn2a) add.push_back(vorn2aLine);
    if (!setQuarn) add.push_back(quarnLine);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(lastInDir), add.begin(), add.end());
    setVorn2a = setQuarn = true;
  };
  for (std::string_view line : Lines(old)) {
    std::string_view name, key, value;
    if (SectionOf(line, name)) {
      if (inDir) addMissing();
      // Only the first section of that name is written to, as the Windows
      // INI functions do.
      inDir = !sawDir && SameName(name, kSection);
      sawDir = sawDir || inDir;
      out.emplace_back(line);
      // Pointing lastInDir right after the header lets an empty section receive its keys directly
      // below it.
      if (inDir) lastInDir = out.size();
      continue;
    }
    if (inDir && KeyOf(line, key, value)) {
      if (!setVorn2a && SameName(key, kVorn2aKey)) {
        out.push_back(vorn2aLine);
        setVorn2a = true;
      } else if (!setQuarn && SameName(key, kQuarnKey)) {
        out.push_back(quarnLine);
        setQuarn = true;
      } else {
        out.emplace_back(line);
      }
      // Only the first matching key is replaced, keeping its position; the key name is written as
      // kVorn2aKey or kQuarnKey regardless of its old case.
      lastInDir = out.size();
      continue;
    }
    out.emplace_back(line);
    if (inDir && !TrimBlanks(line).empty()) lastInDir = out.size();
  }
  // A Dir section that runs to the end of the file still needs its missing keys.
  if (inDir) addMissing();
  if (!sawDir) {
    // A blank line separates the new section from preceding text, unless the text already ends in
    // a blank line.
    if (!out.empty() && !TrimBlanks(out.back()).empty()) out.emplace_back();
    out.push_back("[" + std::string(kSection) + "]");
    out.push_back(vorn2aLine);
    out.push_back(quarnLine);
  }
  std::string text;
  // Every line, the last included, gets an end of line, so the output always ends with a line
  // break.
  for (const std::string& line : out) text += line + eol;
  return text;
}

bool TLoadIni::ReadFile(std::string& text, std::string* error) const {
  // Binary mode keeps any CRs, leaving them for Lines to strip.
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), {});
  // A failure while reading leaves no useful errno, so EIO names it.
  if (in.bad()) {
    if (error) *error = std::strerror(EIO);
    return false;
  }
  return true;
}

TLoadIni::LoadResult TLoadIni::Load(const TLoadPaths& defaults, TLoadPaths& paths,
                                    std::string* error) {
  struct stat st {};
  // Only ENOENT means the file should be created. Any other stat failure leaves st zeroed and
  // falls through to ReadFile, which reports its own reason.
  if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) {
    paths = defaults;
    return Save(paths, error) ? LoadResult::Created : LoadResult::CreateFailed;
  }
  std::string text;
  if (S_ISDIR(st.st_mode)) {
    if (error) *error = std::strerror(EISDIR);
  } else if (st.st_size > static_cast<off_t>(kMaxSize)) {
    if (error) *error = std::strerror(EFBIG);
  } else if (ReadFile(text, error)) {
    paths = Parse(text);
    return LoadResult::Loaded;
  }
  paths = defaults;
  return LoadResult::ReadFailed;
}

bool TLoadIni::Save(const TLoadPaths& paths, std::string* error) const {
  // Checked before anything touches the disk, so an unstorable path leaves the old file unchanged.
  if (!Storable(paths.Vorn2aPath) || !Storable(paths.QuarnPath)) {
    if (error) *error = "путь содержит перевод строки";
    return false;
  }
  // The rest of the file stays; a file that cannot be read is replaced.
  std::string old;
  struct stat st {};
  // Only a regular file within kMaxSize is merged. Otherwise, or when reading fails part way, old
  // is empty and Render builds a fresh file that replaces whatever stood under the name.
  if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size <= static_cast<off_t>(kMaxSize) && !ReadFile(old, nullptr)) {
    old.clear();
  }
  return WriteFileWhole(path_, Render(old, paths), Existing::Replace, error);
}

}  // namespace vorn
