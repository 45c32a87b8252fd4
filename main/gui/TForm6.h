#pragma once
// The settings viewer: the device settings description in a fixed-pitch
// memo, printed line by line on request.
#include <QDialog>
#include <string>
#include <vector>

class QAction;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class TForm1;

class TForm6 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);

  // The memo's lines (UTF-8), replacing what it showed.
  void LoadLines(const std::vector<std::string>& lines);
  QStringList Lines() const;

  // "Настройка прибора" in the main window's device menu and command bar:
  // the stored description of the chosen device, shown modally.
  void Attach(TForm1& form1);
  // The command itself; true when the description was shown.
  bool N5Click();

  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* PrintButton() const { return printButton_; }
  QPushButton* ExitButton() const { return exitButton_; }

 private:
  void BitBtn1Click();  // "Печать настройки"

  TForm1* form1_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* printButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
};

}  // namespace vorn
