#pragma once
// Logging categories for the core: off unless VORN_LOG names them
// (comma-separated, "all" for everything), written to stderr.
// "frames" is the low-level category for hex dumps of wire bytes.
#include <string>
#include <string_view>

namespace vorn::log {

bool Enabled(std::string_view category);
void Write(std::string_view category, const std::string& text);
std::string Hex(const void* data, size_t size);

}  // namespace vorn::log

#define VORN_LOG(category, expr)                                \
  do {                                                          \
    if (::vorn::log::Enabled(category)) {                       \
      ::vorn::log::Write(category, (expr));                     \
    }                                                           \
  } while (0)
