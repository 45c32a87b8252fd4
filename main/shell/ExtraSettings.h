#pragma once
// Settings of features the fixed 51 924-byte "Vorn2a.ini" has no room for,
// kept beside it in "Vorn2a.options": UTF-8 text, one "key=value" per line,
// unknown keys kept as they were. Replaced whole on save.
#include <map>
#include <string>

namespace vorn {

class ExtraSettings {
 public:
  static constexpr const char* kFileName = "Vorn2a.options";
  static std::string PathIn(const std::string& programDir);

  // A missing file is an empty set; an unreadable one too, with the
  // reason in *error. Lines without "=" are ignored.
  bool Load(const std::string& path, std::string* error = nullptr);
  bool Save(const std::string& path, std::string* error = nullptr) const;

  bool GetBool(const std::string& key, bool fallback) const;
  int GetInt(const std::string& key, int fallback) const;
  std::string GetString(const std::string& key, const std::string& fallback) const;
  void SetBool(const std::string& key, bool value);
  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace vorn
