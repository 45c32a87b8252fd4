#pragma once
// "Изменение данных выбранного объекта опроса": the site, the number and
// the poll switch of one polling-list entry. The serial is only shown.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vorn {

struct PollingEntry;

class TFEditDataListInterr : public QDialog {
  Q_OBJECT
 public:
  explicit TFEditDataListInterr(QWidget* parent = nullptr);

  // The entry into the fields; "Выкл" is chosen unless its flag is "Вкл".
  void Fill(const PollingEntry& entry);
  // Shows the window modally; true after "Применить".
  bool Execute();

  // What the user left in the fields.
  std::string ObjectName() const;
  std::string Phone() const;
  bool PollOn() const;

  QLabel* SerialLabel() const { return serial_; }
  QLineEdit* ObjectEdit() const { return object_; }
  QLineEdit* PhoneEdit() const { return phone_; }
  QRadioButton* OnButton() const { return on_; }
  QRadioButton* OffButton() const { return off_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QLabel* serial_;
  QLineEdit* object_;
  QLineEdit* phone_;
  QRadioButton* on_;
  QRadioButton* off_;
  QPushButton* apply_;
  QPushButton* cancel_;
};

}  // namespace vorn
