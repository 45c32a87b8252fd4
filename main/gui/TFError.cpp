/*
 * Implements the modal message window: a read-only memo, a countdown label, either "Далее" or the
 * "Да"/"Нет" pair, and a timer that drives a MessageCountdown. Each public box method sets the
 * caption, calls Arrange for its height and buttons, fills the memo, clears the label and hands
 * over to ShowBox, which starts the countdown and timer and blocks in exec(). Every way out (a
 * button, the frame or Escape through reject, or the countdown's close) goes through Finish.
 * Finish records Choice, zeroes CountdownSeconds, stops both countdown and timer, and ends exec()
 * with the choice.
 */
#include "main/gui/TFError.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace vorn {

namespace {

// Every box is 500 wide; only the height differs by kind: 175 for a message, 150 for an info box,
// 137 for a question.
constexpr int kWidth = 500;
constexpr int kMessageHeight = 175;
constexpr int kInfoHeight = 150;
constexpr int kQuestionHeight = 137;

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The frame carries only a title and a close button; closing it lands in reject.
TFError::TFError(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("FError");
  setModal(true);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memo");
  memo_->setReadOnly(true);
  memo_->setFocusPolicy(Qt::NoFocus);

  countdownText_ = new QLabel(this);
  countdownText_->setObjectName("countdownText");

  nextButton_ = new QPushButton("Далее", this);
  nextButton_->setObjectName("nextButton");
  yesButton_ = new QPushButton("Да", this);
  yesButton_->setObjectName("yesButton");
  noButton_ = new QPushButton("Нет", this);
  noButton_->setObjectName("noButton");
  connect(nextButton_, &QPushButton::clicked, this, &TFError::NextButtonClick);
  // "Да" shares the handler of "Далее", so both leave Choice at 1.
  connect(yesButton_, &QPushButton::clicked, this, &TFError::NextButtonClick);
  connect(noButton_, &QPushButton::clicked, this, &TFError::NoButtonClick);

  timer_ = new QTimer(this);
  timer_->setObjectName("timer1");
  // One countdown step per second by default; SetTickIntervalMs changes it.
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TFError::Timer1Timer);

  // Creation: no answer yet, no countdown.
  Choice = 0;
  CountdownSeconds = 0;
  countdownText_->clear();
  // Until the first box is asked for, the window is laid out as a plain message.
  Arrange(kMessageHeight, Buttons::Next);
}

void TFError::SetTickIntervalMs(int ms) { timer_->setInterval(ms); }

QString TFError::CountdownText() const { return countdownText_->text(); }

void TFError::Arrange(int height, Buttons buttons) {
  setFixedSize(kWidth, height);
  // The buttons sit 36 pixels above the bottom edge, and the memo fills what is left above them:
  // at height 175 the buttons are at 139 and the memo is 123 high.
  const int buttonTop = height - 36;
  memo_->setGeometry(8, 8, kWidth - 16, buttonTop - 16);
  // The countdown text needs room for "...вашего выбора:20 сек." beside the buttons.
  countdownText_->setGeometry(8, buttonTop, kWidth - 8 - 196 - 8, 28);
  // "Далее" and "Нет" take the same right-hand slot (x 402 to 492); "Да" sits left of it at x 304.
  // Only one set is ever visible, so they never overlap.
  nextButton_->setGeometry(kWidth - 8 - 90, buttonTop, 90, 28);
  yesButton_->setGeometry(kWidth - 8 - 188, buttonTop, 90, 28);
  noButton_->setGeometry(kWidth - 8 - 90, buttonTop, 90, 28);
  nextButton_->setVisible(buttons == Buttons::Next);
  yesButton_->setVisible(buttons == Buttons::YesNo);
  noButton_->setVisible(buttons == Buttons::YesNo);
  (buttons == Buttons::Next ? nextButton_ : yesButton_)->setDefault(true);
}

// The timer runs even with no countdown; its first tick stops it again once the countdown reports
// it is not running.
void TFError::ShowBox() {
  countdown_.Start(CountdownSeconds);
  timer_->start();
  exec();
}

void TFError::ShowMessageBox(const std::string& text, int countdownSeconds) {
  CountdownSeconds = countdownSeconds;
  setWindowTitle(Q(MessageCaption(text)));
  Arrange(kMessageHeight, Buttons::Next);
  // Messages and questions start the memo with an empty line; the info box adds none.
  memo_->setPlainText("\n" + Q(text));
  countdownText_->clear();
  ShowBox();
}

void TFError::ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) {
  // An info box never counts down, so any countdown left from the caller's last box is dropped.
  CountdownSeconds = 0;
  setWindowTitle(Q(caption));
  Arrange(kInfoHeight, Buttons::Next);
  QStringList text;
  for (const std::string& l : lines) text << Q(l);
  memo_->setPlainText(text.join('\n'));
  countdownText_->clear();
  ShowBox();
}

Answer TFError::AskYesNo(const std::string& text, const std::string& caption,
                         int countdownSeconds) {
  CountdownSeconds = countdownSeconds;
  setWindowTitle(Q(caption));
  Arrange(kQuestionHeight, Buttons::YesNo);
  memo_->setPlainText("\n" + Q(text));
  countdownText_->clear();
  ShowBox();
  // Any Choice other than 1, including the 2 set by a countdown or the frame, is "Нет".
  return Choice == 1 ? Answer::Yes : Answer::No;
}

void TFError::Finish(int choice) {
  Choice = choice;
  // A finished box leaves no countdown behind for the next one.
  CountdownSeconds = 0;
  countdown_.Stop();
  timer_->stop();
  // Ends the exec() in ShowBox, with the choice as its result code.
  done(choice);
}

void TFError::NextButtonClick() { Finish(1); }
void TFError::NoButtonClick() { Finish(2); }

void TFError::reject() {
  // While the window is hidden, nothing happens, so the last box's Choice stays as it was.
  if (!isVisible()) return;
  Finish(2);
}

// Each tick mirrors the seconds left into CountdownSeconds and shows the step's text. With a
// 15-second countdown, the first tick shows 14 and the fifteenth closes the box as "Нет".
void TFError::Timer1Timer() {
  MessageCountdown::Step s = countdown_.Tick();
  CountdownSeconds = countdown_.Remaining();
  countdownText_->setText(Q(s.text));
  if (!countdown_.Running()) timer_->stop();
  if (s.closeAsNo) Finish(2);
}

}  // namespace vorn
