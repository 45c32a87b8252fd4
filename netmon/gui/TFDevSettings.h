#pragma once
// "Парметры настройка прибора ВОРН-2": a device's settings description in a
// read-only memo with a fixed-pitch Cyrillic font, filling the window.
#include <QDialog>

class QPlainTextEdit;

namespace vorn::netmon {

class TFDevSettings : public QDialog {
  Q_OBJECT

 public:
  explicit TFDevSettings(QWidget* parent = nullptr);
  void ShowText(const QString& text);
  QPlainTextEdit* Memo() const { return memo_; }

 private:
  QPlainTextEdit* memo_;
};

}  // namespace vorn::netmon
