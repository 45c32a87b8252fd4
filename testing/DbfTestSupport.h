/*
 * Supports dBase tests with a self-removing scratch directory, whole-file byte reads and writes,
 * and RawTable. RawTable lays out a header, field descriptors, records and end marker byte by
 * byte, so tests can produce well-formed files as well as ones with wrong counts, lengths or
 * trailing header bytes.
 */
#pragma once
// Helpers of the engine's tests: a scratch directory and dBase files built
// byte by byte, the way other tools write them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn::dbftest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-dbf-XXXXXX").string();
    // If mkdtemp fails, path_ stays empty and the destructor removes nothing.
    if (char* p = ::mkdtemp(tmpl.data())) path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct RawField {
  std::string name;
  char type;
  int width;
  int decimals;
  uint8_t flags = 0;  // dBase IV field flag byte (offset 31)
};

struct RawTable {
  uint8_t version = 0x03;
  uint8_t driver = 0xC9;
  uint8_t mdxFlag = 0;  // dBase IV production index flag (offset 28)
  std::vector<RawField> fields;
  std::vector<std::string> rows;  // whole records, deletion flag first
  bool endMarker = true;
  int64_t countInHeader = -1;  // -1: the number of rows
  int extraHeaderBytes = 0;    // after the 0x0D terminator (Visual FoxPro back link...)
  int64_t recordLength = -1;   // -1: computed

  std::string Build() const {
    // 32 header bytes, 32 per field descriptor, one terminator byte, then any extras; two fields
    // with no extras give 97.
    size_t headerLen = 32 + 32 * fields.size() + 1 + static_cast<size_t>(extraHeaderBytes);
    size_t recLen = 1;
    // One deletion-flag byte plus every field's width: widths 10 and 8 give 19, unless
    // recordLength overrides it to make a header that disagrees with the rows.
    for (const RawField& f : fields) recLen += static_cast<size_t>(f.width);
    if (recordLength >= 0) recLen = static_cast<size_t>(recordLength);
    std::string b(headerLen, '\0');
    auto put16 = [&](size_t at, size_t v) {
      b[at] = static_cast<char>(v & 0xFF);
      b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    b[0] = static_cast<char>(version);
    // Bytes 1 to 3 are the header's last-update date; the values are fixed, so every build of a
    // table is identical.
    b[1] = 109;
    b[2] = 3;
    b[3] = 7;
    uint32_t count = countInHeader >= 0 ? static_cast<uint32_t>(countInHeader)
                                        : static_cast<uint32_t>(rows.size());
    // The record count is written as four little-endian bytes; put16 writes the header and record
    // lengths the same way.
    for (int i = 0; i < 4; ++i)
      b[4 + static_cast<size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
    put16(8, headerLen);
    put16(10, recLen);
    b[28] = static_cast<char>(mdxFlag);
    b[29] = static_cast<char>(driver);
    for (size_t i = 0; i < fields.size(); ++i) {
      size_t d = 32 + 32 * i;
      const RawField& f = fields[i];
      // Names longer than 11 bytes are cut; shorter ones stay zero-padded from the initial fill.
      for (size_t k = 0; k < f.name.size() && k < 11; ++k) b[d + k] = f.name[k];
      b[d + 11] = f.type;
      b[d + 16] = static_cast<char>(f.width);
      b[d + 17] = static_cast<char>(f.decimals);
      b[d + 31] = static_cast<char>(f.flags);
    }
    b[32 + 32 * fields.size()] = 0x0D;
    // Rows are appended as given and are not checked against recLen.
    for (const std::string& r : rows) b += r;
    if (endMarker) b += '\x1A';
    return b;
  }
};

}  // namespace vorn::dbftest
