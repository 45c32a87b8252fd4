/*
 * Records user dialog boxes without showing any window. Each Show or Ask method fills a
 * DialogCall, including the answer the box got, and passes it to Record, which appends it and then
 * runs the onCall hook. Only AskYesNo consumes the scripted answers.
 */
#include "testing/RecordingDialogs.h"

#include <algorithm>

namespace vorn {

// The hook runs after the append, so inside it calls.size() already counts this box.
void RecordingDialogs::Record(DialogCall call) {
  calls.push_back(std::move(call));
  // Copy: the hook may show further boxes and grow `calls`.
  if (onCall) {
    const DialogCall last = calls.back();
    onCall(last);
  }
}

void RecordingDialogs::ShowMessageBox(const std::string& text, int countdownSeconds) {
  DialogCall c;
  c.countdown = countdownSeconds;
  c.kind = DialogCall::Kind::Message;
  c.text = text;
  c.lines = {text};
  c.caption = MessageCaption(text);
  // A message with a countdown answers 2; one without a countdown answers 1.
  c.answer = countdownSeconds > 0 ? 2 : 1;
  Record(std::move(c));
}

void RecordingDialogs::ShowInfoBox(const std::vector<std::string>& lines,
                                   const std::string& caption) {
  DialogCall c;
  c.kind = DialogCall::Kind::Info;
  // Lines are joined with a line end between them, so {"a","b"} gives "a\nb" and no lines give "".
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) c.text += '\n';
    c.text += lines[i];
  }
  c.lines = lines;
  c.caption = caption;
  c.answer = 1;
  Record(std::move(c));
}

Answer RecordingDialogs::AskYesNo(const std::string& text, const std::string& caption,
                                  int countdownSeconds) {
  DialogCall c;
  c.countdown = countdownSeconds;
  c.kind = DialogCall::Kind::Question;
  c.text = text;
  c.lines = {text};
  c.caption = caption;
  // A scripted answer wins even when the box has a countdown.
  if (!answers.empty()) {
    c.answer = answers.front();
    answers.pop_front();
  } else {
    c.answer = countdownSeconds > 0 ? 2 : defaultAnswer;
  }
  // Any recorded value other than 1 maps to No; a scripted 3, for example, is returned as No.
  const Answer answer = c.answer == 1 ? Answer::Yes : Answer::No;
  Record(std::move(c));
  return answer;
}

std::vector<std::string> RecordingDialogs::Texts() const {
  std::vector<std::string> out;
  out.reserve(calls.size());
  for (const auto& c : calls) out.push_back(c.text);
  return out;
}

bool RecordingDialogs::Saw(std::string_view part) const {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const DialogCall& c) { return c.text.find(part) != std::string::npos; });
}

size_t RecordingDialogs::Count(DialogCall::Kind kind) const {
  return static_cast<size_t>(std::count_if(calls.begin(), calls.end(),
                                           [&](const DialogCall& c) { return c.kind == kind; }));
}

// defaultAnswer and onCall are kept.
void RecordingDialogs::Clear() {
  calls.clear();
  answers.clear();
}

}  // namespace vorn
