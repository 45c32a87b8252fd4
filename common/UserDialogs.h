#pragma once
// The message window as the core sees it. Texts are UTF-8.
#include <string>
#include <vector>

namespace vorn {

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  // Caption "Ошибка" when the text starts with "Ошибка", else "Сообщение";
  // one button "Далее".
  virtual void ShowMessageBox(const std::string& text) = 0;
  // Lines shown as given, with the given caption and one button "Далее".
  virtual void ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) = 0;
  // Buttons "Да"/"Нет"; the answer is left in Choice (1 = Да, 2 = Нет, the
  // countdown ran out, or the box was closed) and also returned.
  virtual int AskYesNo(const std::string& text, const std::string& caption) = 0;

  // Answer of the last box; callers read it after AskYesNo.
  int Choice = 0;
  // Seconds until the next box closes by itself as "Нет"; 0 = no countdown.
  // Callers set it just before a box and back to 0 afterwards.
  int CountdownSeconds = 0;
};

// Caption rule of ShowMessageBox.
std::string MessageCaption(const std::string& text);

}  // namespace vorn
