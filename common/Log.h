#pragma once
// Logging categories for the core: off unless VORN_LOG names them
// (comma-separated, "all" for everything), written to stderr.
// "frames" is the low-level category for hex dumps of wire bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace vorn::log {

bool Enabled(std::string_view category);
// Writes "[category] text" as one line to stderr.
void Write(std::string_view category, const std::string& text);
// Bytes as upper-case hex pairs separated by spaces: "01 A2 FF".
std::string Hex(const void* data, size_t size);
// Replaces the categories read from VORN_LOG (same syntax; "" turns all off),
// e.g. for a command-line option.
void SetCategories(std::string_view list);

}  // namespace vorn::log

#define VORN_LOG(category, expr)            \
  do {                                      \
    if (::vorn::log::Enabled(category)) {   \
      ::vorn::log::Write(category, (expr)); \
    }                                       \
  } while (0)
