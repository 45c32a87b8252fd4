/*
 * Implements the console message window. Boxes are printed through Print, which writes and flushes
 * once per call. AskYesNo picks an answer from the preset, from the lack of a terminal, or from
 * lines that AskTerminal reads on inputFd_ under a steady-clock deadline and passes to
 * ParseAnswer. The only state kept between questions is the last question's text and how many
 * times in a row it was asked, which limits a preset "да".
 */
#include "cli/ConsoleDialogs.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "common/MessageCountdown.h"

namespace vorn {
namespace {

// Lower-cases ASCII and the Cyrillic capitals А..Я, Ё in UTF-8.
std::string Lower(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
    } else if (c == 0xD0 && i + 1 < s.size()) {
      // Only two-byte sequences led by 0xD0 are rewritten. A 0xD0 at the very end, and every other
      // non-ASCII byte, is copied as it stands, so letters already led by 0xD1 pass through
      // unchanged.
      const auto n = static_cast<unsigned char>(s[i + 1]);
      ++i;
      if (n >= 0x90 && n <= 0x9F) {  // А..П -> а..п
        out += '\xD0';
        out += static_cast<char>(n + 0x20);
      } else if (n >= 0xA0 && n <= 0xAF) {  // Р..Я -> р..я
        // Р..Я lower to р..я, which UTF-8 keeps under lead byte 0xD1, so the second byte drops by
        // 0x20: Р is D0 A0 and becomes р, D1 80.
        out += '\xD1';
        out += static_cast<char>(n - 0x20);
      } else if (n == 0x81) {  // Ё -> ё
        out += "\xD1\x91";
      } else {
        out += static_cast<char>(c);
        out += static_cast<char>(n);
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int64_t NowMs() {
  using namespace std::chrono;
  // A steady clock means a change of the wall clock neither stretches a countdown nor ends it
  // early.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// tickMs is clamped to at least 1, since 0 would put every deadline at "now" and time out at once.
ConsoleDialogs::ConsoleDialogs(int presetAnswer, int inputFd, FILE* out, int tickMs)
    : preset_(presetAnswer), inputFd_(inputFd), out_(out), tickMs_(tickMs > 0 ? tickMs : 1) {}

void ConsoleDialogs::Print(const std::string& text) {
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
}

void ConsoleDialogs::ShowMessageBox(const std::string& text, int /*countdownSeconds*/) {
  // Printed and passed: as if "Далее" was pressed at once.
  Print(MessageCaption(text) + ": " + text + "\n");
}

void ConsoleDialogs::ShowInfoBox(const std::vector<std::string>& lines,
                                 const std::string& caption) {
  std::string text = caption + ":\n";
  for (const auto& l : lines) text += "  " + l + "\n";
  Print(text);
}

Answer ConsoleDialogs::AskYesNo(const std::string& text, const std::string& caption,
                                int countdown) {
  Print(caption + ": " + text + " [да/нет] ");
  int answer = 0;
  // The count is kept whatever the preset and is keyed on the text alone, not the caption. With
  // preset 1, the sixth identical question in a row (repeats 6 > 5) is answered 2.
  repeats_ = text == lastQuestion_ ? repeats_ + 1 : 1;
  lastQuestion_ = text;
  if (preset_ == 1 && repeats_ > kMaxPresetRepeats) {
    answer = 2;
    Print("нет (тот же вопрос " + std::to_string(kMaxPresetRepeats) + " раз подряд)\n");
  } else if (preset_ == 1 || preset_ == 2) {
    answer = preset_;
    Print(answer == 1 ? "да\n" : "нет\n");
  } else if (!isatty(inputFd_)) {
    answer = 2;
    Print("нет (нет терминала)\n");
  } else {
    answer = AskTerminal(countdown);
  }
  return answer == 1 ? Answer::Yes : Answer::No;
}

int ConsoleDialogs::AskTerminal(int countdown) {
  if (countdown > 0) Print("(" + MessageCountdown::Text(countdown) + ") ");
  // One countdown unit is tickMs_ milliseconds: countdown 3 with tickMs 10 puts the deadline 30 ms
  // ahead. A deadline of -1 means poll waits with no limit.
  const int64_t deadline = countdown > 0 ? NowMs() + int64_t{countdown} * tickMs_ : -1;
  std::string line;
  for (;;) {
    int timeout = -1;
    if (deadline >= 0) {
      const int64_t left = deadline - NowMs();
      if (left <= 0) {
        Print("\nнет (время ожидания истекло)\n");
        return 2;
      }
      timeout = static_cast<int>(left);
    }
    pollfd p{inputFd_, POLLIN, 0};
    const int r = poll(&p, 1, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 2;
    }
    if (r == 0) continue;  // the deadline check above ends the wait
    char buf[256];
    const ssize_t n = read(inputFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // end of input or a broken terminal counts as "Нет"
      Print("\n");
      return 2;
    }
    // Bytes are collected until a newline, so an answer split across reads still forms one line.
    // Several lines in one read are judged in order, and the first recognised one returns.
    line.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = line.find('\n')) != std::string::npos) {
      const int a = ParseAnswer(line.substr(0, eol));
      line.erase(0, eol + 1);
      if (a) return a;
      // An unrecognised or empty line prompts again and keeps waiting under the same deadline.
      Print("[да/нет] ");
    }
  }
}

int ConsoleDialogs::ParseAnswer(const std::string& line) {
  // Lowering first lets "ДА" or "YES" match the lower-case words below.
  std::string s = Lower(line);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  s.erase(0, start);
  if (s == "да" || s == "д" || s == "yes" || s == "y") return 1;
  if (s == "нет" || s == "н" || s == "no" || s == "n") return 2;
  return 0;
}

}  // namespace vorn
