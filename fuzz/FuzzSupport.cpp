#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vorn::fuzz {

namespace {

// Never freed: the exit handler that removes the folder runs after static
// strings are gone.
const std::string* MakeScratch() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  auto* dir = new std::string((base / ("vorn_fuzz_" + std::to_string(getpid()))).string());
  fs::create_directories(*dir, ec);
  return dir;
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string* dir = [] {
    const std::string* d = MakeScratch();
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(ScratchDir(), e);
    });
    return d;
  }();
  return *dir;
}

void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();  // the harness itself is broken, not the parser
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

std::span<const uint8_t> InputReader::Take(size_t n) {
  if (n > size_ - pos_) n = size_ - pos_;
  std::span<const uint8_t> out(data_ + pos_, n);
  pos_ += n;
  return out;
}

}  // namespace vorn::fuzz
