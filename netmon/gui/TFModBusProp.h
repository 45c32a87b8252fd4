#pragma once
// "Настройка порта": the device of the chosen COM number (a serial device
// of this machine or tcp://host:port of a serial device server, kept in
// ports.ini), rate, stop bits and parity of the network line, stored by
// "Применить" and tried on the port at once; what the port refuses is said.
#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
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

  QComboBox* DeviceBox() const { return device_; }
  QComboBox* SpeedBox() const { return speed_; }
  QRadioButton* ParityButton(int mode) const { return parity_[mode]; }
  QRadioButton* StopBitsButton(int bits) const { return bits == 2 ? stop2_ : stop1_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* CancelButton() const { return cancel_; }

  // Where the serial devices are looked for.
  std::string DevDir = "/dev";
  std::function<void(const QString& text)> ShowError;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TavloMonitor& monitor_;
  QLabel* deviceLabel_;
  QComboBox* device_;
  QComboBox* speed_;
  QRadioButton* parity_[3];
  QRadioButton* stop1_;
  QRadioButton* stop2_;
  QPushButton* apply_;
  QPushButton* cancel_;
};

}  // namespace vorn::netmon
