/*
 * Checks the two recording test doubles: how RecordingDialogs chooses answers and captions and
 * runs its hook, and what RecordingTransferView keeps for labels, lists and progress.
 */
#include "testing/RecordingDialogs.h"

#include <gtest/gtest.h>

#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

using Kind = DialogCall::Kind;

TEST(RecordingDialogs, QuestionAnswersFollowScriptThenCountdownThenDefault) {
  struct Step {
    int countdown;
    Answer expected;
  };
  RecordingDialogs d;
  d.defaultAnswer = 1;
  // Trace: the first two questions take 2 and 1 from the script. The third finds the queue empty
  // and has a countdown, so it answers 2. The fourth has no countdown and gets defaultAnswer 1.
  d.Script({2, 1});
  const Step steps[] = {
      {15, Answer::No},  // scripted
      {0, Answer::Yes},  // scripted
      {15, Answer::No},  // queue empty, countdown runs out: "Нет"
      {0, Answer::Yes},  // queue empty, no countdown: default
  };
  for (const auto& s : steps) {
    EXPECT_EQ(d.AskYesNo("Повторить попытку?", "Внимание", s.countdown), s.expected);
    // Ties the recorded integer to the returned enum value for each step.
    EXPECT_EQ(d.Last().answer, int(s.expected));
  }
  d.defaultAnswer = 2;
  // The queue is still empty and there is no countdown, so the new defaultAnswer 2 decides.
  EXPECT_EQ(d.AskYesNo("?", ""), Answer::No);
  ASSERT_EQ(d.calls.size(), 5u);
  EXPECT_EQ(d.calls[0].countdown, 15);
  EXPECT_EQ(d.calls[1].countdown, 0);
  EXPECT_EQ(d.calls[0].caption, "Внимание");
  EXPECT_EQ(d.Count(Kind::Question), 5u);
}

TEST(RecordingDialogs, MessagesAreRecordedWithCaptionAndDoNotEatTheScript) {
  RecordingDialogs d;
  d.Script({2});
  d.ShowMessageBox("Ошибка24: Нет ответа");
  d.ShowMessageBox("Нет связи с прибором", 3);
  d.ShowInfoBox({"Ворн Монитор", "Версия 1"}, "О программе");
  // The script entry 2 survives the three earlier boxes because only AskYesNo takes from the
  // queue.
  EXPECT_EQ(d.AskYesNo("Продолжить?", "Вопрос"),
            Answer::No);  // the script was kept for the question

  ASSERT_EQ(d.calls.size(), 4u);
  // The expected captions come from MessageCaption's choice for each message text.
  EXPECT_EQ(d.calls[0].caption, "Ошибка");
  EXPECT_EQ(d.calls[0].answer, 1);
  EXPECT_EQ(d.calls[1].caption, "Сообщение");
  EXPECT_EQ(d.calls[1].countdown, 3);
  // A countdown of 3 on a message means the box timed out, so it records 2.
  EXPECT_EQ(d.calls[1].answer, 2);  // the countdown ran out
  EXPECT_EQ(d.calls[2].kind, Kind::Info);
  EXPECT_EQ(d.calls[2].text, "Ворн Монитор\nВерсия 1");
  EXPECT_EQ(d.calls[2].lines.size(), 2u);
  EXPECT_EQ(d.calls[2].caption, "О программе");
  EXPECT_EQ(d.Count(Kind::Message), 2u);
  EXPECT_TRUE(d.Saw("Ошибка24"));
  EXPECT_FALSE(d.Saw("Ошибка25"));
  EXPECT_EQ(d.Texts().front(), "Ошибка24: Нет ответа");
  EXPECT_EQ(d.Last().text, "Продолжить?");
  d.Clear();
  EXPECT_TRUE(d.calls.empty());
}

TEST(RecordingDialogs, HookSeesEachAnsweredBoxAndMayShowMore) {
  RecordingDialogs d;
  struct Seen {
    Kind kind;
    int choice;
    size_t calls;
  };
  std::vector<Seen> seen;
  d.onCall = [&](const DialogCall& c) {
    // Record passes a copy of the box, so c stays valid while the nested ShowMessageBox grows
    // calls.
    seen.push_back({c.kind, c.answer, d.calls.size()});
    if (c.kind == Kind::Question) d.ShowMessageBox("nested");
  };
  d.Script({2});
  d.AskYesNo("q", "c");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, Kind::Question);
  EXPECT_EQ(seen[0].choice, 2);
  // calls is 1 when the question's hook runs, which shows the box is stored before the hook.
  EXPECT_EQ(seen[0].calls, 1u);
  EXPECT_EQ(seen[1].kind, Kind::Message);
  EXPECT_EQ(seen[1].choice, 1);
  // The nested message is recorded second, answers 1 without a countdown, and runs the hook again.
  EXPECT_EQ(seen[1].calls, 2u);
}

TEST(RecordingTransferView, KeepsLabelsListsAndProgress) {
  RecordingTransferView v;
  EXPECT_EQ(v.Text(TransferLabel::StepText), "");
  v.SetText(TransferLabel::StepText, "Настройка");
  v.SetText(TransferLabel::BufferState, "Очистка буфера");
  v.SetText(TransferLabel::StepText, "Архив");
  EXPECT_EQ(v.Text(TransferLabel::StepText), "Архив");
  EXPECT_EQ(v.TextsOf(TransferLabel::StepText), (std::vector<std::string>{"Настройка", "Архив"}));
  // History has three entries because it covers every label, BufferState included.
  EXPECT_EQ(v.textHistory.size(), 3u);

  v.AddLine(TransferList::EventLog, "Чист");
  v.AddLine(TransferList::Out, "Out: (82)");
  v.AddLine(TransferList::Out, "Out: (173)");
  EXPECT_EQ(v.List(TransferList::Out).size(), 2u);
  EXPECT_TRUE(v.HasLine(TransferList::EventLog, "Чист"));
  EXPECT_FALSE(v.HasLine(TransferList::In, "Чист"));
  v.ClearList(TransferList::Out);
  EXPECT_TRUE(v.List(TransferList::Out).empty());
  // clearCount is indexed by the list's enum value.
  EXPECT_EQ(v.clearCount[static_cast<size_t>(TransferList::Out)], 1);
  EXPECT_EQ(v.List(TransferList::EventLog).size(), 1u);

  v.SetProgress(37);
  v.SetProgress(100);
  EXPECT_EQ(v.progress, 100);
  EXPECT_EQ(v.PercentText(), "100%");
  EXPECT_EQ(v.progressHistory, (std::vector<int>{37, 100}));
  v.SetErrorLabelVisible(true);
  EXPECT_TRUE(v.errorLabelVisible);
}

}  // namespace
}  // namespace vorn
