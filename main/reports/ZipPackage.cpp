#include "main/reports/ZipPackage.h"

#include <zip.h>

namespace vorn {

std::string ZipBytes(const ZipParts& parts, std::string* error) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return std::string();
  };
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
  if (!src) return fail("zip buffer");
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
  if (!za) {
    zip_source_free(src);
    return fail("zip open");
  }
  zip_source_keep(src);
  for (const auto& [name, data] : parts) {
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    if (!s || zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (s) zip_source_free(s);
      zip_error_set(&zerr, zip_error_code_zip(zip_get_error(za)), 0);
      zip_discard(za);
      zip_source_free(src);
      return fail("zip add");
    }
  }
  if (zip_close(za) < 0) {
    zip_error_set(&zerr, zip_error_code_zip(zip_get_error(za)), 0);
    zip_discard(za);
    zip_source_free(src);
    return fail("zip close");
  }
  std::string bytes;
  if (zip_source_open(src) < 0) {
    zip_source_free(src);
    return fail("zip read");
  }
  char buf[8192];
  zip_int64_t n = 0;
  while ((n = zip_source_read(src, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&zerr);
  if (n < 0 || bytes.empty()) {
    if (error) *error = "zip read";
    return {};
  }
  return bytes;
}

bool ReadZipParts(const std::string& path, ZipParts& parts, std::string* error, size_t maxTotal) {
  parts.clear();
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    zip_error_t zerr;
    zip_error_init_with_code(&zerr, code);
    if (error) *error = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return false;
  }
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    zip_discard(za);
    parts.clear();
    return false;
  };
  size_t total = 0;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
      return fail(zip_strerror(za));
    }
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxTotal - total) return fail("слишком большой");
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) return fail(zip_strerror(za));
    std::string data(static_cast<size_t>(st.size), '\0');
    const zip_int64_t n = data.empty() ? 0 : zip_fread(f, data.data(), st.size);
    const bool bad = n < 0 || static_cast<zip_uint64_t>(n) != st.size;
    std::string why = bad ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (bad) return fail(why);
    total += data.size();
    parts.emplace_back(st.name, std::move(data));
  }
  zip_discard(za);
  return true;
}

}  // namespace vorn
