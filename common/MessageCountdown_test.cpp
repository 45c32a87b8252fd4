/*
 * Tests the message caption rule and the countdown state machine by calling Tick directly, with no
 * timer. Cases cover a full 15-second run, short and disabled countdowns, and a button stopping
 * one box before the next starts afresh.
 */
#include "common/MessageCountdown.h"

#include <gtest/gtest.h>

#include "common/UserDialogs.h"

namespace vorn {
namespace {

TEST(MessageCaption, ErrorTextsGetTheErrorCaption) {
  struct Case {
    const char* text;
    const char* caption;
  };
  // Only text beginning exactly with "Ошибка" gets the error caption in these cases: a leading
  // space, lower case or a shorter prefix does not.
  const Case cases[] = {
      {"Ошибка24: Нет ответа", "Ошибка"},
      {"Ошибка 3: порт", "Ошибка"},
      {"Ошибка", "Ошибка"},
      {"Нет связи с прибором", "Сообщение"},
      {" Ошибка24", "Сообщение"},
      {"ошибка24", "Сообщение"},
      {"Ошибк", "Сообщение"},
      {"", "Сообщение"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageCaption(c.text), c.caption) << c.text;
}

TEST(MessageCountdown, FifteenSecondsCountDownThenCloseAsNo) {
  MessageCountdown cd;
  cd.Start(15);
  ASSERT_TRUE(cd.Running());
  // Starting at 15, ticks 1 to 14 show 14 down to 1; the 15th tick closes as "Нет" with the text
  // cleared.
  for (int tick = 1; tick <= 14; ++tick) {
    const auto step = cd.Tick();
    EXPECT_FALSE(step.closeAsNo) << tick;
    EXPECT_EQ(step.text, "Время ожидания вашего выбора:" + std::to_string(15 - tick) + " сек.")
        << tick;
    EXPECT_TRUE(cd.Running());
  }
  const auto last = cd.Tick();
  EXPECT_TRUE(last.closeAsNo);
  EXPECT_EQ(last.text, "");
  EXPECT_FALSE(cd.Running());
  // The timer is stopped: further ticks do nothing.
  EXPECT_FALSE(cd.Tick().closeAsNo);
}

TEST(MessageCountdown, ShortAndAbsentCountdowns) {
  struct Case {
    int seconds;
    int closesAtTick;  // 0 = never closes by itself
  };
  // One second closes at the first tick without showing a number; 0 and negative seconds never
  // close and only clear the text.
  const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {-4, 0}};
  for (const auto& c : cases) {
    MessageCountdown cd;
    cd.Start(c.seconds);
    int closedAt = 0;
    // The 30-tick cap ends the loop for cases that never close.
    for (int tick = 1; tick <= 30 && closedAt == 0; ++tick) {
      const auto step = cd.Tick();
      if (step.closeAsNo) closedAt = tick;
      if (c.closesAtTick == 0) {
        EXPECT_EQ(step.text, "");
      }
    }
    EXPECT_EQ(closedAt, c.closesAtTick) << c.seconds;
    EXPECT_FALSE(cd.Running()) << c.seconds;
  }
}

TEST(MessageCountdown, ButtonStopsTheCountdown) {
  MessageCountdown cd;
  cd.Start(5);
  EXPECT_EQ(cd.Tick().text, "Время ожидания вашего выбора:4 сек.");
  cd.Stop();
  EXPECT_FALSE(cd.Running());
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(cd.Tick().closeAsNo);
  // The next box starts afresh.
  cd.Start(2);
  EXPECT_EQ(cd.Tick().text, "Время ожидания вашего выбора:1 сек.");
  EXPECT_TRUE(cd.Tick().closeAsNo);
}

}  // namespace
}  // namespace vorn
