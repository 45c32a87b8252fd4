#pragma once
// A zip file as named parts held in memory: written in one piece (so the
// file on disk can be replaced whole) and read back with its sizes bounded.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

using ZipParts = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// The zip bytes of the parts in order; empty with the reason in *error.
std::string ZipBytes(const ZipParts& parts, std::string* error);
// The parts of the zip at `path`; false with the reason in *error for a
// file that is no readable zip or whose parts exceed `maxTotal` bytes.
bool ReadZipParts(const std::string& path, ZipParts& parts, std::string* error,
                  size_t maxTotal = size_t(256) << 20);

}  // namespace vorn
