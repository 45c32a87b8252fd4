/*
 * A modal dialog for editing one polling-list entry. Fill loads the serial number into a read-only
 * label and the object name, phone and poll flag into editable fields. Execute runs the dialog and
 * reports whether Apply was pressed, after which the caller reads ObjectName, Phone and PollOn.
 * Field lengths are capped at the list's capacities, so typed text can never exceed what the list
 * keeps. Fill should come before Execute, otherwise no radio button is checked.
 */
#include "main/gui/TFEditDataListInterr.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "main/session/PollingList.h"

namespace vorn {

namespace {

QString Q(std::string_view s) {
  // Converts using the view's size, so a view without a terminating null is read correctly.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TFEditDataListInterr::TFEditDataListInterr(QWidget* parent) : QDialog(parent) {
  setObjectName("FEditDataListInterr");
  setWindowTitle("Изменение данных выбранного объекта опроса");
  setModal(true);

  serial_ = new QLabel(this);
  serial_->setObjectName("SerialLabel");
  object_ = new QLineEdit(this);
  object_->setObjectName("ObjectEdit");
  // The list keeps no more than this; the field shows where it stops.
  object_->setMaxLength(static_cast<int>(PollingList::kObjectCapacity));
  phone_ = new QLineEdit(this);
  phone_->setObjectName("PhoneEdit");
  phone_->setMaxLength(static_cast<int>(PollingList::kPhoneCapacity));
  on_ = new QRadioButton(Q(PollingEntry::kOn), this);
  off_ = new QRadioButton(Q(PollingEntry::kOff), this);
  // The group makes the two radio buttons exclusive, and the dialog, as parent, owns it.
  auto* flags = new QButtonGroup(this);
  flags->addButton(on_);
  flags->addButton(off_);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Номер прибора", this), 0, 0);
  grid->addWidget(serial_, 0, 1);
  grid->addWidget(new QLabel("Назавние объекта", this), 1, 0);
  grid->addWidget(object_, 1, 1);
  grid->addWidget(new QLabel("Телефон", this), 2, 0);
  grid->addWidget(phone_, 2, 1);
  auto* flagRow = new QHBoxLayout;
  flagRow->addWidget(on_);
  flagRow->addWidget(off_);
  flagRow->addStretch(1);
  grid->addWidget(new QLabel("Опрос прибора", this), 3, 0);
  grid->addLayout(flagRow, 3, 1);
  grid->setColumnStretch(1, 1);
  // The field is at least as wide as 24 'W' characters in its own font.
  grid->setColumnMinimumWidth(1, object_->fontMetrics().horizontalAdvance(QString(24, 'W')));

  apply_ = new QPushButton("Применить", this);
  // Enter presses Apply.
  apply_->setDefault(true);
  cancel_ = new QPushButton("Отменить", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);

  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addStretch(1);
  v->addLayout(buttons);

  // accept and reject end exec with Accepted or Rejected, which Execute turns into true or false.
  connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEditDataListInterr::Fill(const PollingEntry& entry) {
  serial_->setText(Q(entry.SerialNo));
  object_->setText(Q(entry.ObjectName));
  phone_->setText(Q(entry.PhoneOrAddress));
  (entry.On() ? on_ : off_)->setChecked(true);
}

bool TFEditDataListInterr::Execute() { return exec() == QDialog::Accepted; }

std::string TFEditDataListInterr::ObjectName() const { return object_->text().toStdString(); }

std::string TFEditDataListInterr::Phone() const { return phone_->text().toStdString(); }

// Only on_ is read; off_ is simply the other choice in the group.
bool TFEditDataListInterr::PollOn() const { return on_->isChecked(); }

}  // namespace vorn
