#include "netmon/gui/TFModBusProp.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "netmon/core/TavloMonitor.h"
#include "netmon/modbus/LineRate.h"

namespace vorn::netmon {

TFModBusProp::TFModBusProp(TavloMonitor& monitor, QWidget* parent)
    : QDialog(parent), monitor_(monitor) {
  setObjectName("TFModBusProp");
  setWindowTitle("Настройка порта");
  speed_ = new QComboBox(this);
  for (int32_t rate : modbus::kBaudRates) speed_->addItem(QString("%1 бит/с").arg(rate), rate);

  auto* parityBox = new QGroupBox("Бит четности", this);
  auto* parityLayout = new QVBoxLayout(parityBox);
  const char* parityNames[] = {"Нет", "Even", "Odd"};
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
  int index = speed_->findData(s.BaudRate);
  if (index < 0) index = speed_->findData(modbus::kDefaultBaud);
  speed_->setCurrentIndex(index);
  (s.StopBits == 2 ? stop2_ : stop1_)->setChecked(true);
  parity_[s.ParityMode <= 2 ? s.ParityMode : 0]->setChecked(true);
  StopBitsClick();
}

void TFModBusProp::StopBitsClick() {
  const bool two = stop2_->isChecked();
  if (two) parity_[0]->setChecked(true);
  for (QRadioButton* b : parity_) b->setEnabled(!two);
}

void TFModBusProp::ApplyClick() {
  uint8_t parity = 0;
  for (uint8_t i = 0; i < 3; ++i)
    if (parity_[i]->isChecked()) parity = i;
  monitor_.ApplyPortSettings(speed_->currentData().toInt(), stop2_->isChecked() ? 2 : 1, parity);
  accept();
}

void TFModBusProp::CancelClick() { reject(); }

}  // namespace vorn::netmon
