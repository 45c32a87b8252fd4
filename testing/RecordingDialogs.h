#pragma once
// Test double of the message window: records every box and answers
// questions from a script, without any window.
//
//   RecordingDialogs dialogs;
//   dialogs.Script({1, 2});            // first question "Да", second "Нет"
//   RunSomething(dialogs);
//   EXPECT_TRUE(dialogs.Saw("Ошибка24"));
//   EXPECT_EQ(dialogs.calls[0].countdown, 15);
//
// Answers (1 "Да"/"Далее", 2 "Нет"):
//  * AskYesNo takes the front of `answers`. With the queue empty it answers
//    2 ("Нет": the countdown ran out) when the box has a countdown,
//    otherwise `defaultAnswer`.
//  * ShowMessageBox / ShowInfoBox never take from the queue: they answer 2
//    when the box has a countdown (it ran out) and 1 ("Далее") otherwise.
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/UserDialogs.h"

namespace vorn {

struct DialogCall {
  enum class Kind { Message, Info, Question };
  Kind kind = Kind::Message;
  // Message and question: the text. Info box: its lines joined with "\n".
  std::string text;
  // Info box: the lines as given. Message and question: { text }.
  std::vector<std::string> lines;
  // Message box: MessageCaption(text). Info box and question: as passed.
  std::string caption;
  int countdown = 0;  // seconds of the box's countdown; 0 none
  int answer = 0;     // 1 "Да"/"Далее", 2 "Нет" or the countdown ran out
};

class RecordingDialogs final : public UserDialogs {
 public:
  // Scripted answers of AskYesNo, used from the front.
  std::deque<int> answers;
  // Answer of a question without countdown when `answers` is empty.
  int defaultAnswer = 1;
  // Every box in the order shown.
  std::vector<DialogCall> calls;
  // Runs after each box is recorded and answered, e.g. to press "stop"
  // while a question is up or to check state at that moment.
  std::function<void(const DialogCall&)> onCall;

  void Script(std::initializer_list<int> choices) { answers.insert(answers.end(), choices); }

  void ShowMessageBox(const std::string& text, int countdownSeconds = 0) override;
  void ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) override;
  Answer AskYesNo(const std::string& text, const std::string& caption,
                  int countdownSeconds = 0) override;

  // Texts of all boxes in order.
  std::vector<std::string> Texts() const;
  // True when the text of any box contains `part`.
  bool Saw(std::string_view part) const;
  size_t Count(DialogCall::Kind kind) const;
  // The last box; calls must not be empty.
  const DialogCall& Last() const { return calls.back(); }
  // Forgets the calls and the script.
  void Clear();

 private:
  void Record(DialogCall call);
};

}  // namespace vorn
