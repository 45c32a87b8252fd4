#pragma once
// The message window for the command-line tool. Boxes are printed to the
// error stream as "caption: text". Questions are answered by a preset answer
// (from --yes / --no), "Нет" when the input is not a terminal, and otherwise
// asked as "[да/нет]" on the terminal; a box's countdown is honoured and
// answers "Нет" when it runs out.
#include <cstdio>
#include <string>
#include <vector>

#include "common/UserDialogs.h"

namespace vorn {

class ConsoleDialogs final : public UserDialogs {
 public:
  // presetAnswer: 1 answers every question "Да", 2 "Нет", 0 asks. A preset
  // "Да" to the same question asked kMaxPresetRepeats times in a row becomes
  // "Нет": a retry question about a device that never answers would
  // otherwise loop for ever with nobody at the console.
  // inputFd is read only when it is a terminal. tickMs is one countdown
  // second (tests shorten it).
  explicit ConsoleDialogs(int presetAnswer = 0, int inputFd = 0, FILE* out = stderr,
                          int tickMs = 1000);

  void ShowMessageBox(const std::string& text, int countdownSeconds = 0) override;
  void ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) override;
  Answer AskYesNo(const std::string& text, const std::string& caption,
                  int countdownSeconds = 0) override;

  // "да", "д", "yes", "y" -> 1; "нет", "н", "no", "n" -> 2 (any case,
  // blanks around ignored); anything else -> 0.
  static int ParseAnswer(const std::string& line);

  static constexpr int kMaxPresetRepeats = 5;

 private:
  int AskTerminal(int countdown);
  void Print(const std::string& text);

  int preset_;
  std::string lastQuestion_;
  int repeats_ = 0;
  int inputFd_;
  FILE* out_;
  int tickMs_;
};

}  // namespace vorn
