#pragma once
// "Настройка порта": rate, stop bits and parity of the network line, stored
// in the options file by "Применить" and used from the next port set-up.
#include <QDialog>

class QComboBox;
class QRadioButton;
class QPushButton;

namespace vorn::netmon {

class TavloMonitor;

class TFModBusProp : public QDialog {
  Q_OBJECT

 public:
  explicit TFModBusProp(TavloMonitor& monitor, QWidget* parent = nullptr);

  // Shows the monitor's current settings.
  void FormShow();
  // Two stop bits leave no parity: the parity choices are disabled on "Нет".
  void StopBitsClick();
  void ApplyClick();
  void CancelClick();

  QComboBox* SpeedBox() const { return speed_; }
  QRadioButton* ParityButton(int mode) const { return parity_[mode]; }
  QRadioButton* StopBitsButton(int bits) const { return bits == 2 ? stop2_ : stop1_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TavloMonitor& monitor_;
  QComboBox* speed_;
  QRadioButton* parity_[3];
  QRadioButton* stop1_;
  QRadioButton* stop2_;
  QPushButton* apply_;
  QPushButton* cancel_;
};

}  // namespace vorn::netmon
