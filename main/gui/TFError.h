#pragma once
// The message window: every notice, error and yes/no question of the
// program, shown modally, optionally closing itself after a countdown (which
// counts as "Нет").
#include <QDialog>
#include <string>
#include <vector>

#include "common/MessageCountdown.h"
#include "common/UserDialogs.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vorn {

class TFError : public QDialog, public UserDialogs {
  Q_OBJECT
 public:
  explicit TFError(QWidget* parent = nullptr);

  void ShowMessageBox(const std::string& text, int countdownSeconds = 0) override;
  void ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) override;
  Answer AskYesNo(const std::string& text, const std::string& caption,
                  int countdownSeconds = 0) override;

  // Answer of the last box (1 "Да"/"Далее", 2 "Нет"), and the seconds its
  // countdown has left while it is shown.
  int Choice = 0;
  int CountdownSeconds = 0;

  // One countdown tick per interval; a second unless a test says otherwise.
  void SetTickIntervalMs(int ms);

  QPlainTextEdit* Memo() const { return memo_; }
  QString CountdownText() const;
  QPushButton* NextButton() const { return nextButton_; }
  QPushButton* YesButton() const { return yesButton_; }
  QPushButton* NoButton() const { return noButton_; }

  // Handlers
  void NextButtonClick();  // "Далее" and "Да"
  void NoButtonClick();
  void Timer1Timer();

 public slots:
  // The frame's close button and Escape.
  void reject() override;

 private:
  enum class Buttons { Next, YesNo };
  void Arrange(int height, Buttons buttons);
  void ShowBox();
  void Finish(int choice);

  QPlainTextEdit* memo_;
  QLabel* countdownText_;
  QPushButton* nextButton_;
  QPushButton* yesButton_;
  QPushButton* noButton_;
  QTimer* timer_;
  MessageCountdown countdown_;
};

}  // namespace vorn
