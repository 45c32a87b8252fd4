#pragma once
// The central database's address: a postgresql:// (or postgres://) URL kept
// as "store.url" in "Vorn2a.options". Passwords belong in ~/.pgpass or
// PGPASSWORD; any password written into a URL is cut before the URL is
// shown or logged.
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kStoreUrlKey = "store.url";

// "store.url" of the options file in `programDir`; "" when not set.
std::string StoreUrlFromOptions(const std::string& programDir);
// Starts with postgresql:// or postgres://.
bool IsStoreUrl(std::string_view url);
// The URL without the password ("postgresql://user@host/db"), also a
// "password=" query parameter.
std::string RedactStoreUrl(std::string_view url);
// What libpq is given: the URL with a connect timeout (5 s) unless it names
// one, so a server that does not answer never holds a download for long.
std::string StoreConnInfo(std::string_view url);

}  // namespace vorn
