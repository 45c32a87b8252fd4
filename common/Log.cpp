/*
 * Keeps the enabled log categories in one process-wide state, built from VORN_LOG on first use,
 * and writes lines to stderr under a mutex. Enabled checks an atomic flag before locking, so a run
 * with no categories pays one load per call. SetCategories reparses under the same lock.
 */
#include "common/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace vorn::log {
namespace {

struct State {
  std::mutex mutex;
  std::set<std::string, std::less<>> categories;
  bool all = false;
  // Fast path: most runs log nothing and must not take the lock per frame.
  std::atomic<bool> any{false};
};

void Parse(State& s, std::string_view list) {
  s.categories.clear();
  s.all = false;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // Empty items from doubled, leading or trailing commas are skipped, so ",," enables nothing.
    if (item.empty()) continue;
    if (item == "all") s.all = true;
    s.categories.emplace(item);
  }
  // Set after the set is rebuilt; Enabled reads it without the lock to skip the lookup entirely.
  s.any = s.all || !s.categories.empty();
}

State& Get() {
  // The lambda runs once, on the first call, so VORN_LOG is read only at first use.
  static State* state = [] {
    auto* s = new State;  // never destroyed: logging may run during exit
    const char* env = std::getenv("VORN_LOG");
    Parse(*s, env ? env : "");
    return s;
  }();
  return *state;
}

}  // namespace

bool Enabled(std::string_view category) {
  State& s = Get();
  if (!s.any) return false;
  std::lock_guard lock(s.mutex);
  return s.all || s.categories.find(category) != s.categories.end();
}

void Write(std::string_view category, const std::string& text) {
  State& s = Get();
  std::string line;
  line.reserve(category.size() + text.size() + 4);
  line += '[';
  line += category;
  line += "] ";
  line += text;
  line += '\n';
  // The line is built before locking, so only the write and flush are serialized and lines from
  // concurrent threads stay whole.
  std::lock_guard lock(s.mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string Hex(const void* data, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (i) out += ' ';
    // High nibble then low nibble of each byte, e.g. 0xA2 gives 'A' then '2'.
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 0x0F];
  }
  return out;
}

void SetCategories(std::string_view list) {
  State& s = Get();
  std::lock_guard lock(s.mutex);
  Parse(s, list);
}

}  // namespace vorn::log
