/*
 * Caption rule: a text that starts with "Ошибка" gets that caption, any other gets "Сообщение".
 */
#include "common/UserDialogs.h"

namespace vorn {

std::string MessageCaption(const std::string& text) {
  static const std::string kError = "Ошибка";
  return text.compare(0, kError.size(), kError) == 0 ? kError : "Сообщение";
}

}  // namespace vorn
