/*
 * Edits the settings of the monitor's current COM number: the device it is bound to, the rate, the
 * stop bits and the parity. The constructor builds and wires the widgets. FormShow reloads them
 * from the monitor's settings at construction and again on every show. ApplyClick first checks the
 * device text. It rewrites the port bindings only when the device differs from the one now
 * resolved, then passes rate, stop bits and parity to the monitor and has it prepare the line.
 * Only a successful PrepareLine closes the dialog with accept. ShowError is a public hook, so
 * callers can collect errors instead of getting message boxes.
 */
#include "netmon/gui/TFModBusProp.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/serial/PortNames.h"
#include "netmon/core/TavloMonitor.h"
#include "netmon/modbus/LineRate.h"

namespace vorn::netmon {

TFModBusProp::TFModBusProp(TavloMonitor& monitor, QWidget* parent)
    : QDialog(parent), monitor_(monitor) {
  setObjectName("TFModBusProp");
  setWindowTitle("Настройка порта");
  // By default errors appear in a modal critical box over this dialog; tests replace the function
  // to collect the texts.
  ShowError = [this](const QString& text) { QMessageBox::critical(this, "Ошибка", text); };
  deviceLabel_ = new QLabel(this);
  device_ = new QComboBox(this);
  device_->setEditable(true);
  device_->setMinimumContentsLength(32);
  device_->setToolTip("Устройство порта (/dev/...) или tcp://узел:порт сервера портов");
  speed_ = new QComboBox(this);
  // Each item carries its rate as data, so FormShow finds an entry with findData and ApplyClick
  // reads it with currentData, whatever the label says.
  for (int32_t rate : modbus::kBaudRates) speed_->addItem(QString("%1 бит/с").arg(rate), rate);

  auto* parityBox = new QGroupBox("Бит четности", this);
  auto* parityLayout = new QVBoxLayout(parityBox);
  const char* parityNames[] = {"Нет", "Even", "Odd"};
  // The index into parity_ is the stored parity mode 0, 1 or 2; FormShow and ApplyClick rely on
  // this order.
  for (int i = 0; i < 3; ++i) {
    parity_[i] = new QRadioButton(parityNames[i], parityBox);
    parityLayout->addWidget(parity_[i]);
  }
  auto* stopBox = new QGroupBox("Количество стоп битов", this);
  auto* stopLayout = new QVBoxLayout(stopBox);
  stop1_ = new QRadioButton("1 Бит", stopBox);
  stop2_ = new QRadioButton("2 Бита", stopBox);
  stopLayout->addWidget(stop1_);
  stopLayout->addWidget(stop2_);

  apply_ = new QPushButton("Применить", this);
  cancel_ = new QPushButton("Отменить", this);

  auto* form = new QFormLayout;
  form->addRow(deviceLabel_, device_);
  form->addRow("Скорость:", speed_);
  auto* groups = new QHBoxLayout;
  groups->addWidget(parityBox);
  groups->addWidget(stopBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(groups);
  layout->addLayout(buttons);

  // The clicked signal comes only from user clicks, not from setChecked, so FormShow calls
  // StopBitsClick itself after loading.
  connect(stop1_, &QRadioButton::clicked, this, &TFModBusProp::StopBitsClick);
  connect(stop2_, &QRadioButton::clicked, this, &TFModBusProp::StopBitsClick);
  connect(apply_, &QPushButton::clicked, this, &TFModBusProp::ApplyClick);
  connect(cancel_, &QPushButton::clicked, this, &TFModBusProp::CancelClick);
  FormShow();
}

void TFModBusProp::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFModBusProp::FormShow() {
  const MonitorSettings& s = monitor_.Settings();
  deviceLabel_->setText(QString("Устройство COM%1:").arg(s.ComPort));
  const QString bound = QString::fromStdString(ResolveComPort(s.ComPort, monitor_.Folder()));
  device_->clear();
  for (const std::string& d : ListSerialDevices(DevDir))
    device_->addItem(QString::fromStdString(d));
  if (device_->findText(bound) < 0) device_->insertItem(0, bound);
  device_->setCurrentText(bound);
  int index = speed_->findData(s.BaudRate);
  // An unknown stored rate falls back to the default entry; if that is missing too, index -1
  // leaves no rate selected.
  if (index < 0) index = speed_->findData(modbus::kDefaultBaud);
  speed_->setCurrentIndex(index);
  (s.StopBits == 2 ? stop2_ : stop1_)->setChecked(true);
  // A stored mode above 2 is shown as "Нет" (button 0), so the index never passes the three
  // buttons.
  parity_[s.ParityMode <= 2 ? s.ParityMode : 0]->setChecked(true);
  StopBitsClick();
}

void TFModBusProp::StopBitsClick() {
  const bool two = stop2_->isChecked();
  // For example, stored parity 2 with two stop bits loads as "Нет", checked and disabled.
  if (two) parity_[0]->setChecked(true);
  for (QRadioButton* b : parity_) b->setEnabled(!two);
}

void TFModBusProp::ApplyClick() {
  const int com = monitor_.Settings().ComPort;
  const std::string device = device_->currentText().trimmed().toStdString();
  std::string why;
  // Checked before anything is written, so a refused text leaves the bindings file untouched and
  // the dialog open.
  if (!CheckPortName(device, &why)) {
    ShowError(QString::fromStdString(why));
    return;
  }
  // Unchanged text skips both the bindings write and the SelectPort reopen below.
  const bool rebound = device != ResolveComPort(com, monitor_.Folder());
  if (rebound) {
    // Read-modify-write keeps the bindings of the other COM numbers.
    std::map<int, std::string> bindings = ReadPortBindings(monitor_.Folder());
    bindings[com] = device;
    if (!WritePortBindings(monitor_.Folder(), bindings, &why)) {
      ShowError(QString::fromStdString(why));
      return;
    }
  }
  uint8_t parity = 0;
  for (uint8_t i = 0; i < 3; ++i)
    if (parity_[i]->isChecked()) parity = i;
  monitor_.ApplyPortSettings(speed_->currentData().toInt(), stop2_->isChecked() ? 2 : 1, parity);
  // Opened anew on a device newly bound, and tried with the new settings:
  // a rate the port refuses is said here, not found later in a log.
  if (rebound) monitor_.SelectPort(com);
  // On failure the dialog stays open with the monitor's text; nothing here undoes
  // ApplyPortSettings or the binding already written.
  if (!monitor_.PrepareLine()) {
    ShowError(QString::fromStdString(monitor_.LineProblem()));
    return;
  }
  accept();
}

void TFModBusProp::CancelClick() { reject(); }

}  // namespace vorn::netmon
