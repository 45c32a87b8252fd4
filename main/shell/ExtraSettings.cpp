/*
 * Keeps "key=value" settings in a sorted map that Load fills from a text file and Save writes back
 * whole through WriteFileWhole, replacing the file. The getters parse the stored text and return
 * the caller's fallback when a key is missing or its text does not parse; the setters store text.
 * Because the whole map is written, keys this code never reads are kept across a save.
 */
#include "main/shell/ExtraSettings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/AtomicFile.h"

namespace vorn {

std::string ExtraSettings::PathIn(const std::string& programDir) {
  return programDir + "/" + kFileName;
}

bool ExtraSettings::Load(const std::string& path, std::string* error) {
  // Cleared first, so a missing file leaves an empty set rather than old values.
  values_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // ENOENT means the file does not exist: an empty set and success.
    if (errno == ENOENT) return true;
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Drops the "\r" of CRLF line ends so that such files read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t eq = line.find('=');
    // Lines without "=" or with an empty key are skipped; the value may itself hold "=", since the
    // split is at the first one, and a repeated key keeps its last value.
    if (eq == std::string::npos || eq == 0) continue;
    values_[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return true;
}

bool ExtraSettings::Save(const std::string& path, std::string* error) const {
  std::ostringstream out;
  // Map order, so the saved file lists keys sorted.
  for (const auto& [key, value] : values_) out << key << '=' << value << '\n';
  return WriteFileWhole(path, out.str(), Existing::Replace, error);
}

bool ExtraSettings::GetBool(const std::string& key, bool fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // Only these four spellings count; anything else, such as "yes", gives the fallback.
  if (it->second == "1" || it->second == "true") return true;
  if (it->second == "0" || it->second == "false") return false;
  return fallback;
}

int ExtraSettings::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  int v = 0;
  const char* b = it->second.data();
  const char* e = b + it->second.size();
  auto [p, ec] = std::from_chars(b, e, v);
  // The whole text must be the number: "9x" gives the fallback, as does an out-of-range value (ec
  // is set); from_chars takes a leading "-" but no "+" or spaces.
  return (ec == std::errc() && p == e) ? v : fallback;
}

std::string ExtraSettings::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void ExtraSettings::SetBool(const std::string& key, bool value) {
  values_[key] = value ? "1" : "0";
}
void ExtraSettings::SetInt(const std::string& key, int value) {
  values_[key] = std::to_string(value);
}
void ExtraSettings::SetString(const std::string& key, const std::string& value) {
  // One line per key: a line break would split the value.
  std::string v;
  // "two\nlines" is stored as "two lines".
  for (char c : value) v += (c == '\n' || c == '\r') ? ' ' : c;
  values_[key] = v;
}

}  // namespace vorn
