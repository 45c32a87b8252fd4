/*
 * Packs named byte strings into a zip archive built entirely in memory, and unpacks a zip file on
 * disk into the same name-and-bytes list with a cap on the total unpacked size. libzip's error
 * codes are turned into Russian text, with the system reason added where one applies. ZipBytes
 * builds the archive on a buffer source, closes it, and reads the finished bytes back from that
 * source. ReadZipParts reads entries in index order and leaves `parts` empty on any failure.
 */
#include "main/reports/ZipPackage.h"

#include <zip.h>

#include <string>

#include "common/SystemError.h"

namespace vorn {

namespace {

// libzip speaks English; the messages it ends up in are Russian.
std::string ZipErrorText(zip_error_t* e) {
  // A system reason is added only when libzip reports a system error with a nonzero code, and then
  // only to the open, read, write, seek, temp-file and save texts.
  const int sys = zip_error_code_system(e);
  const bool withSys = zip_error_system_type(e) == ZIP_ET_SYS && sys != 0;
  const std::string reason = withSys ? ": " + SystemErrorText(sys) : std::string();
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_EXISTS:
      return "файл уже существует";
    case ZIP_ER_NOENT:
      return "нет такого файла";
    case ZIP_ER_OPEN:
      return "не удалось открыть файл" + reason;
    case ZIP_ER_READ:
      return "ошибка чтения" + reason;
    case ZIP_ER_WRITE:
      return "ошибка записи" + reason;
    case ZIP_ER_SEEK:
      return "ошибка позиционирования в файле" + reason;
    case ZIP_ER_TMPOPEN:
      return "не удалось создать временный файл" + reason;
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
    case ZIP_ER_CLOSE:
      return "не удалось сохранить архив" + reason;
    case ZIP_ER_NOZIP:
      return "это не zip-архив";
    case ZIP_ER_INCONS:
      return "архив повреждён (нарушена его структура)";
    case ZIP_ER_CRC:
      return "контрольная сумма файла в архиве не совпадает";
    case ZIP_ER_EOF:
      return "архив обрывается раньше конца";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "сжатые данные повреждены";
    case ZIP_ER_COMPNOTSUPP:
      return "способ сжатия не поддерживается";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "архив зашифрован";
    case ZIP_ER_MEMORY:
      return "недостаточно памяти";
    case ZIP_ER_MULTIDISK:
      return "многотомные архивы не поддерживаются";
    default:
      // Any other code is shown by its number, so no libzip code is left without text.
      return "ошибка zip-архива (код " + std::to_string(zip_error_code_zip(e)) + ")";
  }
}

}  // namespace

std::string ZipBytes(const ZipParts& parts, std::string* error) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + ZipErrorText(&zerr);
    zip_error_fini(&zerr);
    return std::string();
  };
  // The source starts empty; the archive is written into it and read back out of it below.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
  if (!src) return fail("не удалось собрать архив");
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
  if (!za) {
    zip_source_free(src);
    return fail("не удалось собрать архив");
  }
  // zip_close and zip_discard release the archive's source, so this extra reference keeps `src`
  // alive for reading back; each failure path after this point frees it itself.
  zip_source_keep(src);
  for (const auto& [name, data] : parts) {
    // The buffer is not copied (freep 0), so each part's bytes must stay alive until zip_close,
    // which is where libzip reads them.
    zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
    // With ZIP_FL_OVERWRITE, a name that appears twice keeps the later part's bytes.
    if (!s || zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (s) zip_source_free(s);
      // Only the libzip code is carried over (system code 0), so the message for these failures
      // carries no system reason.
      zip_error_set(&zerr, zip_error_code_zip(zip_get_error(za)), 0);
      zip_discard(za);
      zip_source_free(src);
      return fail("не удалось добавить файл в архив");
    }
  }
  // A failed zip_close leaves the archive open, so it still needs zip_discard.
  if (zip_close(za) < 0) {
    zip_error_set(&zerr, zip_error_code_zip(zip_get_error(za)), 0);
    zip_discard(za);
    zip_source_free(src);
    return fail("не удалось собрать архив");
  }
  std::string bytes;
  if (zip_source_open(src) < 0) {
    zip_source_free(src);
    return fail("не удалось прочитать собранный архив");
  }
  char buf[8192];
  zip_int64_t n = 0;
  while ((n = zip_source_read(src, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&zerr);
  // A read error, or an archive that produced no bytes, is a failure, and the caller gets an empty
  // string.
  if (n < 0 || bytes.empty()) {
    if (error) *error = "не удалось прочитать собранный архив";
    return {};
  }
  return bytes;
}

bool ReadZipParts(const std::string& path, ZipParts& parts, std::string* error, size_t maxTotal) {
  parts.clear();
  int code = 0;
  // ZIP_CHECKCONS makes libzip check the archive's structure when it opens it, so a damaged file
  // fails here.
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    zip_error_t zerr;
    zip_error_init_with_code(&zerr, code);
    if (error) *error = ZipErrorText(&zerr);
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
      return fail(ZipErrorText(zip_get_error(za)));
    }
    // Comparing against the budget still left, instead of total + size, cannot overflow because
    // total never exceeds maxTotal. For example, with a 256 MiB cap, 200 MiB already read and a 60
    // MiB entry, 60 > 56, so the result is "слишком большой". An entry of unknown size is rejected
    // as well.
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxTotal - total) return fail("слишком большой");
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) return fail(ZipErrorText(zip_get_error(za)));
    std::string data(static_cast<size_t>(st.size), '\0');
    // An empty entry skips the read, and its n of 0 matches its size.
    const zip_int64_t n = data.empty() ? 0 : zip_fread(f, data.data(), st.size);
    const bool bad = n < 0 || static_cast<zip_uint64_t>(n) != st.size;
    // The text is taken before zip_fclose, which releases the file's error along with the file.
    std::string why = bad ? ZipErrorText(zip_file_get_error(f)) : "";
    zip_fclose(f);
    if (bad) return fail(why);
    total += data.size();
    parts.emplace_back(st.name, std::move(data));
  }
  zip_discard(za);
  return true;
}

}  // namespace vorn
