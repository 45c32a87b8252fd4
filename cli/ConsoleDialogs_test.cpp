/*
 * Tests the console dialogs and the console transfer view by capturing their output in a memory
 * stream. For terminal input they type into a pseudo-terminal whose slave side the dialogs read.
 * The dialog tests cover parsing, box format, preset and non-terminal answers, the repeat limit,
 * typed answers, timeout and hang-up. The transfer-view tests trace which progress lines each call
 * prints in line mode, with retries under a fake clock, and the rewrite sequences of terminal
 * mode.
 */
#include "cli/ConsoleDialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/ConsoleTransferView.h"
#include "testing/FakeClock.h"

namespace vorn {
namespace {

// Captures what a console class prints.
class Capture {
 public:
  // open_memstream updates buf_ and size_ only on flush or close, which is why Text flushes before
  // reading them.
  Capture() { file_ = open_memstream(&buf_, &size_); }
  ~Capture() {
    if (file_) std::fclose(file_);
    // The buffer is freed only after the stream is closed, because closing updates it.
    free(buf_);
  }
  FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(buf_, size_);
  }

 private:
  char* buf_ = nullptr;
  size_t size_ = 0;
  FILE* file_ = nullptr;
};

// A pseudo-terminal: the dialogs read the slave side, the test types on the
// master side.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // If any step of opening the pair fails, slave_ stays -1, ok() returns false and the test
    // stops at ASSERT_TRUE.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    CloseMaster();
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // Bytes written to the master arrive on the slave as typed input, and a newline completes the
  // line for the reader.
  void Type(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), ssize_t(s.size()));
  }
  // Closing the master hangs up the terminal. Reads on the slave then fail or return nothing,
  // which the dialogs answer as "Нет".
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(ConsoleDialogs, ParseAnswer) {
  struct Case {
    const char* line;
    int answer;
  };
  // Each case checks one rule of ParseAnswer: case folding of Cyrillic and Latin, trimming of
  // blanks and "\r", and rejection of extra letters, digits and inner blanks.
  const Case cases[] = {
      {"да", 1},  {"Да", 1},  {"ДА", 1},    {" д ", 1}, {"y", 1},    {"YES", 1},
      {"нет", 2}, {"Нет", 2}, {"НЕТ", 2},   {"н", 2},   {"no\r", 2}, {"N", 2},
      {"", 0},    {"дан", 0}, {"maybe", 0}, {"1", 0},   {"не т", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleDialogs::ParseAnswer(c.line), c.answer) << c.line;
}

TEST(ConsoleDialogs, MessagesGoOutWithTheirCaption) {
  Capture out;
  ConsoleDialogs d(0, -1, out.file());
  // The caption "Ошибка" in front comes from MessageCaption. The countdown of 5 is ignored, so
  // nothing waits.
  d.ShowMessageBox("Ошибка24: Нет ответа", 5);
  d.ShowMessageBox("Готово");
  d.ShowInfoBox({"Ворн Монитор", "Версия 1"}, "О программе");
  EXPECT_EQ(out.Text(),
            "Ошибка: Ошибка24: Нет ответа\n"
            "Сообщение: Готово\n"
            "О программе:\n  Ворн Монитор\n  Версия 1\n");
}

TEST(ConsoleDialogs, PresetAnswersAndNoTerminal) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // One pipe serves all three cases, because its contents are never consumed.
  ASSERT_EQ(write(pipeFds[1], "да\n", 4), 4);  // a pipe is never asked
  struct Case {
    int preset;
    Answer answer;
    const char* shown;
  };
  const Case cases[] = {
      {1, Answer::Yes, "да\n"}, {2, Answer::No, "нет\n"}, {0, Answer::No, "нет (нет терминала)\n"}};
  for (const auto& c : cases) {
    Capture out;
    ConsoleDialogs d(c.preset, pipeFds[0], out.file());
    EXPECT_EQ(d.AskYesNo("Повторить попытку?", "Внимание", 15), c.answer);
    EXPECT_EQ(out.Text(), std::string("Внимание: Повторить попытку? [да/нет] ") + c.shown);
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(ConsoleDialogs, PresetYesGivesUpOnTheSameQuestion) {
  Capture out;
  ConsoleDialogs d(1, -1, out.file());
  // Five preset "да" answers pass. The sixth identical question exceeds kMaxPresetRepeats and is
  // answered "нет".
  for (int i = 0; i < ConsoleDialogs::kMaxPresetRepeats; ++i) {
    EXPECT_EQ(d.AskYesNo("Прибор не отвечает. Повторить попытку?", "Ошибка"), Answer::Yes) << i;
  }
  EXPECT_EQ(d.AskYesNo("Прибор не отвечает. Повторить попытку?", "Ошибка"), Answer::No);
  // Another question in between starts the count again.
  EXPECT_EQ(d.AskYesNo("Продолжить?", "Внимание"), Answer::Yes);
  // Back on the first question the count starts again at 1, so it is answered "да".
  EXPECT_EQ(d.AskYesNo("Прибор не отвечает. Повторить попытку?", "Ошибка"), Answer::Yes);
}

TEST(ConsoleDialogs, TerminalAnswers) {
  struct Case {
    const char* typed;
    Answer answer;
  };
  // The last two cases show an unrecognised line and empty lines being skipped until a recognised
  // answer arrives.
  const Case cases[] = {{"да\n", Answer::Yes},
                        {"нет\n", Answer::No},
                        {"что?\nДа\n", Answer::Yes},
                        {"\n\nн\n", Answer::No}};
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // The input is typed before the dialogs exist and waits in the terminal until AskTerminal
    // reads it.
    pty.Type(c.typed);
    Capture out;
    ConsoleDialogs d(0, pty.slave(), out.file());
    EXPECT_EQ(d.AskYesNo("Продолжить?", "Вопрос"), c.answer) << c.typed;
  }
}

TEST(ConsoleDialogs, TerminalCountdownRunsOutAsNo) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  Capture out;
  // tickMs 10 makes the countdown of 3 end after 30 ms with nothing typed.
  ConsoleDialogs d(0, pty.slave(), out.file(), /*tickMs=*/10);
  EXPECT_EQ(d.AskYesNo("Продолжить?", "Вопрос", 3), Answer::No);
  const std::string text = out.Text();
  EXPECT_NE(text.find("(Время ожидания вашего выбора:3 сек.)"), std::string::npos) << text;
  EXPECT_NE(text.find("время ожидания истекло"), std::string::npos) << text;
}

TEST(ConsoleDialogs, TerminalHangupAnswersNo) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  pty.CloseMaster();
  Capture out;
  ConsoleDialogs d(0, pty.slave(), out.file());
  // No countdown is given, so only the hang-up ends this wait.
  EXPECT_EQ(d.AskYesNo("Продолжить?", "Вопрос"), Answer::No);
}

TEST(ConsoleTransferView, LinesModePrintsOnlyChanges) {
  Capture out;
  {
    ConsoleTransferView v(out.file(), /*verbose=*/false, ConsoleTransferView::Mode::Lines);
    v.SetText(TransferLabel::StepText, "Настройка");
    v.SetProgress(0);  // same line: not repeated
    v.SetProgress(5);
    v.SetText(TransferLabel::StateLabel, "Read Set 1 из 16)");  // not part of the line
    v.SetText(TransferLabel::StepText, "Настройка");
    v.AddLine(TransferList::EventLog, "trace");  // not verbose
    v.SetText(TransferLabel::StepText, "Архив");
    v.SetProgress(100);
    v.SetText(TransferLabel::ErrorLabel, "Ошибка записи");
    v.SetErrorLabelVisible(true);
    EXPECT_EQ(v.Text(TransferLabel::StateLabel), "Read Set 1 из 16)");
    EXPECT_EQ(v.Text(TransferLabel::SpeedText), "");
  }
  // The last line comes from SetErrorLabelVisible, apart from the progress line. Setting StepText
  // again to the same value printed nothing.
  EXPECT_EQ(out.Text(), "Настройка 0%\nНастройка 5%\nАрхив 5%\nАрхив 100%\nОшибка записи\n");
}

// While the handshake retries, the line says how often and for how long.
TEST(ConsoleTransferView, HandshakeRetriesShowTheirCountAndTheTimeWaited) {
  Capture out;
  FakeClock clock;
  {
    ConsoleTransferView v(out.file(), false, ConsoleTransferView::Mode::Lines, clock);
    v.SetText(TransferLabel::StepText, "Считывание настроек с прибора");
    v.SetText(TransferLabel::RetryLabel, "RepeatConnectDevice:=0");  // the first attempt
    clock.Advance(3000);
    // The first positive count starts the wait clock at 3000 ms, so "повтор 1" shows 0 s.
    v.SetText(TransferLabel::RetryLabel, "RepeatConnectDevice:=1");
    clock.Advance(4500);
    // 4500 ms later the wait reads 4 s, the whole seconds of 4.5.
    v.SetText(TransferLabel::RetryLabel, "RepeatConnectDevice:=2");
    // The serial label ends the retries, so the plain line is printed again.
    v.SetText(TransferLabel::SerialLabel, "Номер прибора по SYS 0012345");
    v.SetProgress(6);
  }
  EXPECT_EQ(out.Text(),
            "Считывание настроек с прибора 0%\n"
            "Считывание настроек с прибора 0% (повтор 1, ожидание 0 с)\n"
            "Считывание настроек с прибора 0% (повтор 2, ожидание 4 с)\n"
            "Считывание настроек с прибора 0%\n"
            "Считывание настроек с прибора 6%\n");
}

TEST(ConsoleTransferView, TerminalModeRewritesOneLine) {
  Capture out;
  {
    ConsoleTransferView v(out.file(), /*verbose=*/true, ConsoleTransferView::Mode::Terminal);
    // In terminal mode each line starts with "\r" and ends with ESC [K, which erases whatever a
    // longer earlier line left behind.
    v.SetProgress(3);
    v.SetText(TransferLabel::StepText, "Архив");
    // The same percentage again is no change and prints nothing.
    v.SetProgress(3);
    // The event-log line clears the progress line and takes its place with a newline, and the
    // progress line is drawn again below it.
    v.AddLine(TransferList::EventLog, "Чист");
    v.AddLine(TransferList::Out, "Out: (82)");  // only the event log is printed
  }                                             // the destructor ends the open line
  EXPECT_EQ(out.Text(),
            "\r3%\x1b[K"
            "\rАрхив 3%\x1b[K"
            "\r\x1b[KЧист\n\rАрхив 3%\x1b[K"
            "\n");
}

}  // namespace
}  // namespace vorn
