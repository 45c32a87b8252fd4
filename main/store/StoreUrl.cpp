/*
 * Reads, checks and rewrites the central database URL. The value from the options file is trimmed
 * of surrounding blanks. RedactStoreUrl strips passwords for display, and StoreConnInfo appends a
 * connection timeout before the URL is handed to libpq.
 */
#include "main/store/StoreUrl.h"

#include "main/shell/ExtraSettings.h"

namespace vorn {

std::string StoreUrlFromOptions(const std::string& programDir) {
  ExtraSettings extra;
  extra.Load(ExtraSettings::PathIn(programDir));
  std::string url = extra.GetString(kStoreUrlKey, "");
  while (!url.empty() && (url.back() == ' ' || url.back() == '\t' || url.back() == '\r'))
    url.pop_back();
  size_t b = url.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : url.substr(b);
}

bool IsStoreUrl(std::string_view url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::string RedactStoreUrl(std::string_view url) {
  std::string out(url);
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const size_t from = scheme + 3;
    const size_t end = out.find_first_of("/?", from);
    const size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at >= from) {
      const size_t colon = out.find(':', from);
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  // password=... among the query parameters
  for (size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p)) {
    // Only a name that starts the query or follows '&' counts; "xpassword=" is skipped past.
    if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&') {
      p += 9;
      continue;
    }
    const size_t end = out.find('&', p);
    // Example: "db?password=s&sslmode=r" becomes "db?&sslmode=r" and then "db?sslmode=r". For
    // "db?password=s", the left-over "?" is dropped, giving "db".
    out.erase(p, (end == std::string::npos ? out.size() : end) - p);
    if (p > 0 && p < out.size() && out[p] == '&') out.erase(p, 1);
    if (p > 0 && p == out.size() && (out[p - 1] == '&' || out[p - 1] == '?')) out.pop_back();
  }
  return out;
}

std::string StoreConnInfo(std::string_view url) {
  std::string out(url);
  // A URL that already names a timeout passes unchanged. Otherwise "h/db" becomes
  // "h/db?connect_timeout=5", and "h/db?sslmode=r" gets "&connect_timeout=5" appended.
  if (out.find("connect_timeout=") != std::string::npos) return out;
  out += out.find('?') == std::string::npos ? "?" : "&";
  out += "connect_timeout=5";
  return out;
}

}  // namespace vorn
