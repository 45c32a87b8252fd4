#pragma once
// Progress window of the Word and Excel exports: shown (not modally) by the
// caller, who sets its caption and texts, updates it and closes it.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace vorn {

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);

  void SetStatusText(const QString& text);
  void SetPercentText(const QString& text);
  void SetProgress(int value);

  QString StatusText() const;
  QString PercentText() const;
  int Progress() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QLabel* status_;
  QLabel* percent_;
  QProgressBar* bar_;
};

}  // namespace vorn
