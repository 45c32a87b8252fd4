/*
 * Qt Test cases for the message window: the caption chosen from a message's text, the info box's
 * lines, the yes/no answers and the box sizes, the countdown closing a box as "Нет" under
 * hand-driven and real ticks, the frame and Escape, and no countdown carrying over into the next
 * box. Every box call blocks in exec(). Each test therefore schedules its checks and its closing
 * click through WhenShown before it calls the box, and asserts on what was captured once the call
 * returns.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "main/gui/TFError.h"

using vorn::TFError;

// Each test builds its own box on the stack; the scheduled lambdas capture it by reference, so it
// must outlive the call that shows it.
class TFErrorTest : public QObject {
  Q_OBJECT

 private:
  // Runs `act` once the modal box is up.
  static void WhenShown(TFError& box, std::function<void()> act) {
    // A zero-delay single shot fires only once an event loop runs, which is the box's own exec();
    // at that point the box must already be visible.
    QTimer::singleShot(0, &box, [&box, act] {
      QVERIFY(box.isVisible());
      act();
    });
  }

 private slots:
  // The rows show that only a capitalised "Ошибка" at the start, with or without a space before
  // its number, gives the "Ошибка" caption. Lower case or a later "Ошибка" gives "Сообщение".
  void captionFollowsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("numbered error") << "Ошибка24: Нет ответа"
                                    << "Ошибка";
    QTest::newRow("error with space") << "Ошибка 3:Прибор не отвечает"
                                      << "Ошибка";
    QTest::newRow("notice") << "Нет связи с прибором"
                            << "Сообщение";
    QTest::newRow("lower case") << "ошибка24"
                                << "Сообщение";
    QTest::newRow("error later in text") << "Внимание: Ошибка"
                                         << "Сообщение";
  }
  void captionFollowsTheText() {
    QFETCH(QString, text);
    QFETCH(QString, caption);
    TFError box;
    QString seenCaption, seenMemo;
    QSize seenSize;
    // yesShown starts true so that the check fails if the scheduled lambda never ran.
    bool nextShown = false, yesShown = true;
    WhenShown(box, [&] {
      seenCaption = box.windowTitle();
      seenMemo = box.Memo()->toPlainText();
      seenSize = box.size();
      nextShown = box.NextButton()->isVisible();
      yesShown = box.YesButton()->isVisible() || box.NoButton()->isVisible();
      QTest::mouseClick(box.NextButton(), Qt::LeftButton);
    });
    // Returns only after the scheduled click has closed the box.
    box.ShowMessageBox(text.toStdString());
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenMemo, "\n" + text);
    QCOMPARE(seenSize, QSize(500, 175));
    QVERIFY(nextShown);
    QVERIFY(!yesShown);
    QCOMPARE(box.Choice, 1);
  }

  void infoBoxShowsTheLinesAsGiven() {
    TFError box;
    QString memo, caption;
    QSize size;
    WhenShown(box, [&] {
      memo = box.Memo()->toPlainText();
      caption = box.windowTitle();
      size = box.size();
      box.NextButton()->click();
    });
    // The empty first line becomes the memo's leading newline; the info box joins the lines with
    // '\n' and adds nothing else.
    box.ShowInfoBox({"", "Строка 2", "Строка 3", "Строка 4"}, "О программе");
    QCOMPARE(memo, QString("\nСтрока 2\nСтрока 3\nСтрока 4"));
    QCOMPARE(caption, QString("О программе"));
    QCOMPARE(size, QSize(500, 150));
  }

  void questionAnswers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("Да") << "yesButton" << 1;
    QTest::newRow("Нет") << "noButton" << 2;
  }
  void questionAnswers() {
    QFETCH(QString, button);
    QFETCH(int, choice);
    TFError box;
    QSize size;
    QString memo, yesText, noText;
    // Starts true for the same reason as yesShown above: a lambda that never ran must fail the
    // test.
    bool nextShown = true;
    WhenShown(box, [&] {
      size = box.size();
      memo = box.Memo()->toPlainText();
      yesText = box.YesButton()->text();
      noText = box.NoButton()->text();
      nextShown = box.NextButton()->isVisible();
      QTest::mouseClick(box.findChild<QPushButton*>(button), Qt::LeftButton);
    });
    // A 10-second countdown is asked for, but the click comes before any tick, and Finish still
    // zeroes CountdownSeconds.
    const vorn::Answer answer = box.AskYesNo("Повторить попытку?", "Ошибка", 10);
    QCOMPARE(int(answer), choice);
    QCOMPARE(box.Choice, choice);
    QCOMPARE(box.CountdownSeconds, 0);
    QCOMPARE(size, QSize(500, 137));
    QCOMPARE(memo, QString("\nПовторить попытку?"));
    QCOMPARE(yesText, QString("Да"));
    QCOMPARE(noText, QString("Нет"));
    QVERIFY(!nextShown);
    QCOMPARE(box.windowTitle(), QString("Ошибка"));
  }

  // 15 s: 14 after the first tick, 1 after the fourteenth, "Нет" at the
  // fifteenth. Ticks are driven by hand; the real timer is set far away.
  void countdownClosesTheBoxAsNo() {
    TFError box;
    // One tick an hour keeps the real timer silent, so only the hand-called Timer1Timer steps the
    // countdown.
    box.SetTickIntervalMs(3600 * 1000);
    // Choice is preset to 1 so that the "Нет" can only come from the countdown.
    box.Choice = 1;
    QStringList texts;
    bool visibleBeforeLastTick = false;
    WhenShown(box, [&] {
      // Before any tick the label is empty, because AskYesNo clears it.
      texts << box.CountdownText();
      for (int i = 1; i <= 14; ++i) {
        box.Timer1Timer();
        texts << box.CountdownText();
      }
      visibleBeforeLastTick = box.isVisible();
      // The fifteenth tick closes the box inside this lambda, so AskYesNo returns right after it.
      box.Timer1Timer();
    });
    QCOMPARE(box.AskYesNo("Прибор не отвечает", "Ошибка", 15), vorn::Answer::No);
    // One text from before the first tick and one after each of the fourteen ticks.
    QCOMPARE(texts.size(), 15);
    QCOMPARE(texts.first(), QString());
    QCOMPARE(texts.at(1), QString("Время ожидания вашего выбора:14 сек."));
    QCOMPARE(texts.at(14), QString("Время ожидания вашего выбора:1 сек."));
    QVERIFY(visibleBeforeLastTick);
    QCOMPARE(box.CountdownText(), QString());
    QCOMPARE(box.CountdownSeconds, 0);
  }

  // The window's own timer drives the same countdown.
  void countdownRunsOnItsTimer() {
    TFError box;
    // At 5 ms a tick, the 3-second countdown closes the box by itself, with no scheduled click
    // needed.
    box.SetTickIntervalMs(5);
    box.ShowMessageBox("Ошибка 4: Не могу соединится с удаленным модемом (NO CARRIER)", 3);
    QCOMPARE(box.Choice, 2);
    QVERIFY(!box.isVisible());
  }

  // Without a countdown the box waits for its button, however many ticks.
  void noCountdownWaitsForTheUser() {
    TFError box;
    box.SetTickIntervalMs(3600 * 1000);
    bool stillOpen = false;
    WhenShown(box, [&] {
      // Twenty ticks with no countdown must leave the box open.
      for (int i = 0; i < 20; ++i) box.Timer1Timer();
      stillOpen = box.isVisible();
      box.YesButton()->click();
    });
    QCOMPARE(box.AskYesNo("Удалить?", "Сообщение"), vorn::Answer::Yes);
    QVERIFY(stillOpen);
  }

  // A "Да" followed by a frame close checks that Choice is overwritten for each box and not kept
  // from the one before.
  void frameCloseAnswersNoAfterAnEarlierYes() {
    TFError box;
    WhenShown(box, [&] { box.YesButton()->click(); });
    QCOMPARE(box.AskYesNo("Первый", "Вопрос"), vorn::Answer::Yes);
    WhenShown(box, [&] { box.close(); });
    QCOMPARE(box.AskYesNo("Второй", "Вопрос"), vorn::Answer::No);
    QCOMPARE(box.Choice, 2);
    // Escape counts as the frame.
    WhenShown(box, [&] { box.YesButton()->click(); });
    // The third box is answered "Да", so the fourth box's "Нет" can only come from the Escape key.
    box.AskYesNo("Третий", "Вопрос");
    WhenShown(box, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(box.AskYesNo("Четвертый", "Вопрос"), vorn::Answer::No);
  }

  // A box closed early leaves no countdown running into the next box.
  void closedCountdownDoesNotReachTheNextBox() {
    TFError box;
    box.SetTickIntervalMs(3600 * 1000);
    WhenShown(box, [&] {
      // A single tick starts the 5-second countdown before the frame closes the box; the next box,
      // asked without a countdown, must ignore ten more ticks.
      box.Timer1Timer();
      box.close();
    });
    QCOMPARE(box.AskYesNo("Первый", "Вопрос", 5), vorn::Answer::No);
    QCOMPARE(box.CountdownSeconds, 0);
    bool open = false;
    WhenShown(box, [&] {
      for (int i = 0; i < 10; ++i) box.Timer1Timer();
      open = box.isVisible();
      box.YesButton()->click();
    });
    QCOMPARE(box.AskYesNo("Второй", "Вопрос"), vorn::Answer::Yes);
    QVERIFY(open);
  }
};

// Generates main() for the test: an application object, then the private slots run in order.
QTEST_MAIN(TFErrorTest)
#include "TFError_qtest.moc"
