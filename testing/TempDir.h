#pragma once
// A fresh directory under the system's temporary folder for one test,
// removed with everything in it at the end of the scope.
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace vorn {

struct TempDir {
  explicit TempDir(std::string_view prefix = "vorn_test_")
      : path(std::filesystem::temp_directory_path() /
             (std::string(prefix) + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path / name).string(); }

  std::filesystem::path path;
};

}  // namespace vorn
