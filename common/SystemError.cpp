/*
 * Maps errno values to short Russian phrases for user messages. Related codes share a phrase
 * (EACCES and EPERM, EMFILE and ENFILE, and others); any other code falls back to the C library's
 * text.
 */
#include "common/SystemError.h"

#include <cerrno>
#include <cstring>

namespace vorn {

std::string SystemErrorText(int err) {
  switch (err) {
    case ENOSPC:
      return "нет места на диске";
    case EDQUOT:
      return "превышена квота диска";
    case EROFS:
      return "файловая система только для чтения";
    case EACCES:
    case EPERM:
      return "нет прав доступа";
    case ENOENT:
      return "нет такого файла или каталога";
    case ENOTDIR:
      return "часть пути не является каталогом";
    case EISDIR:
      return "это каталог, а не файл";
    case EIO:
      return "ошибка ввода-вывода";
    case EEXIST:
      return "файл уже существует";
    case EFBIG:
      return "файл слишком велик";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case EBUSY:
    case ETXTBSY:
      return "файл занят";
    case EXDEV:
      return "файл на другом диске";
    case EOPNOTSUPP:
      return "файловая система этого не поддерживает";
    case ENXIO:
    case ENODEV:
      return "устройство недоступно";
    // Zero, as when a call failed without setting errno, gets a fixed phrase instead of
    // strerror(0)'s text.
    case 0:
      return "неизвестная ошибка";
    default:
      // This text comes from the C library and follows the process locale.
      return std::strerror(err);
  }
}

}  // namespace vorn
