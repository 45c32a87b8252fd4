/*
 * Shows the monitor's device list in a TDeviceGrid and saves it. Every showing first reloads the
 * list from the folder, so in-memory edits that were not saved are replaced by the file.
 * Double-click edits change the monitor's list directly, and SaveClick writes that list back,
 * reporting failure through the grid's ShowError hook.
 */
#include "netmon/gui/TFDevList.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "netmon/gui/TDeviceGrid.h"

namespace vorn::netmon {

TFDevList::TFDevList(TavloMonitor& monitor, QWidget* parent) : QDialog(parent), monitor_(monitor) {
  setObjectName("TFDevList");
  setWindowTitle("Список приборов ВОРН-2");
  grid_ = new TDeviceGrid(monitor, this);
  save_ = new QPushButton("Сохранить", this);
  close_ = new QPushButton("Закрыть", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &TFDevList::SaveClick);
  connect(close_, &QPushButton::clicked, this, &TFDevList::CloseClick);
  resize(620, 360);
}

void TFDevList::showEvent(QShowEvent* event) {
  // The base show runs first; the reload and fill then happen on every show, not only the first.
  QDialog::showEvent(event);
  FormShow();
}

void TFDevList::FormShow() {
  monitor_.ReloadDevices();
  grid_->ShowDevices();
}

void TFDevList::SaveClick() {
  std::string error;
  if (!SaveDeviceList(monitor_.Folder(), monitor_.Devices(), &error))
    grid_->ShowError(QString::fromStdString(error));
}

// Closing gives the Rejected result and does not save.
void TFDevList::CloseClick() { reject(); }

}  // namespace vorn::netmon
