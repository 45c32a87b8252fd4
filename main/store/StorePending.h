#pragma once
// A device whose rows the central database may lack: a small file
// "store.pending" beside its tables, written when a mirror failed and
// removed when one succeeded. Its text says when and why, for people.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

inline constexpr const char* kStorePendingName = "store.pending";

std::filesystem::path StorePendingPath(const std::filesystem::path& dataDir,
                                       std::string_view serial);
bool IsStorePending(const std::filesystem::path& dataDir, std::string_view serial);
// False when the file could not be written (the device directory is gone).
bool MarkStorePending(const std::filesystem::path& dataDir, std::string_view serial,
                      const std::string& reason);
void ClearStorePending(const std::filesystem::path& dataDir, std::string_view serial);
// Serials of the devices of `dataDir` ("V2_<digits>" directories), in order.
std::vector<std::string> LocalDeviceSerials(const std::filesystem::path& dataDir);

}  // namespace vorn
