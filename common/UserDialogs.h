#pragma once
// The message window as the core sees it. Texts are UTF-8. A box with a
// countdown closes by itself after that many seconds (0: no countdown); a
// question closed that way is answered "Нет".
#include <string>
#include <vector>

namespace vorn {

enum class Answer {
  Yes = 1,  // "Да"
  No = 2,   // "Нет", the countdown ran out, or the box was closed
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // Caption "Ошибка" when the text starts with "Ошибка", else "Сообщение";
  // one button "Далее".
  virtual void ShowMessageBox(const std::string& text, int countdownSeconds = 0) = 0;
  // Lines shown as given, with the given caption and one button "Далее".
  virtual void ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) = 0;
  // Buttons "Да"/"Нет".
  virtual Answer AskYesNo(const std::string& text, const std::string& caption,
                          int countdownSeconds = 0) = 0;
};

// Caption rule of ShowMessageBox.
std::string MessageCaption(const std::string& text);

}  // namespace vorn
