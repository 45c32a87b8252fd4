#pragma once
// "Построение графиков": the choice between graphs of the archive and the
// trends of the saved current values.
#include <QDialog>

class QPlainTextEdit;

namespace vorn {

class TFMessBox : public QDialog {
  Q_OBJECT
 public:
  explicit TFMessBox(QWidget* parent = nullptr);

  // The windows the two choices open modally.
  void SetArchiveWindow(QDialog* w) { archive_ = w; }
  void SetTrendsWindow(QDialog* w) { trends_ = w; }
  QPlainTextEdit* Text() const { return text_; }

  void Button1Click();  // "Архив"
  void Button2Click();  // "Мгновенные значения"
  void Button3Click();  // "Отмена"

 private:
  QPlainTextEdit* text_ = nullptr;
  QDialog* archive_ = nullptr;
  QDialog* trends_ = nullptr;
};

}  // namespace vorn
