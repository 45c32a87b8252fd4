#pragma once
// Shared pieces of the fuzz targets: a scratch folder for parsers that read
// files, and a reader that takes typed values off the front of an input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn::fuzz {

// One folder per process, in memory where /dev/shm exists; removed at exit.
const std::string& ScratchDir();
// Replaces `path` with exactly these bytes.
void WriteWhole(const std::string& path, const uint8_t* data, size_t size);

// Takes values off the front of the input; past its end every value is 0.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::span<const uint8_t> Take(size_t n);
  std::span<const uint8_t> Rest() { return Take(size_ - pos_); }
  size_t Left() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace vorn::fuzz
