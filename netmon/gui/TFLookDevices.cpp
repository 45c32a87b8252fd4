/*
 * Runs SearchDevices over the nodes given by SetNodes on the GUI thread. Each node fills one grid
 * row as its result arrives, and the monitor's device list is rebuilt. The callbacks pump events,
 * so Stop, Close and repaints are handled between steps by setting stopRequested_, which the
 * search polls. searching_ blocks re-entry, and the grid is marked busy so double clicks cannot
 * use the line meanwhile. Nothing reaches the file until SaveListClick.
 */
#include "netmon/gui/TFLookDevices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "netmon/core/Discovery.h"
#include "netmon/core/TavloMonitor.h"
#include "netmon/gui/TDeviceGrid.h"

namespace vorn::netmon {

TFLookDevices::TFLookDevices(TavloMonitor& monitor, QWidget* parent)
    : QDialog(parent), monitor_(monitor) {
  setObjectName("TFLookDevices");
  setWindowTitle("Поиск приборов ВОРН-2");
  grid_ = new TDeviceGrid(monitor, this);
  asked_ = new QLabel("0", this);
  found_ = new QLabel("0", this);
  start_ = new QPushButton("Начать опрос", this);
  save_ = new QPushButton("Сохранить список", this);
  stop_ = new QPushButton("Остановить", this);
  close_ = new QPushButton("Закрыть", this);

  auto* form = new QFormLayout;
  form->addRow("Опрошено узлов:", asked_);
  form->addRow("Обнаружено приборов:", found_);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_, save_, stop_, close_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(grid_);
  layout->addLayout(buttons);

  connect(start_, &QPushButton::clicked, this, &TFLookDevices::StartPollClick);
  connect(save_, &QPushButton::clicked, this, &TFLookDevices::SaveListClick);
  connect(stop_, &QPushButton::clicked, this, &TFLookDevices::StopClick);
  connect(close_, &QPushButton::clicked, this, &TFLookDevices::CloseClick);
  resize(620, 400);
}

void TFLookDevices::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The search starts by itself after the delay, unless the window was hidden meanwhile;
  // searching_ keeps a second start from running.
  QTimer::singleShot(kStartDelayMs, this, [this] {
    if (isVisible()) StartPollClick();
  });
}

void TFLookDevices::StartPollClick() {
  if (searching_) return;
  searching_ = true;
  grid_->SetBusy(true);
  start_->setEnabled(false);
  save_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  asked_->setText("0");
  found_->setText("0");
  // There is one row per node, with row index equal to the node's index in nodes_, and all rows
  // are unbound.
  grid_->ClearRows(static_cast<int>(nodes_.size()));
  stopRequested_ = false;

  SearchCallbacks cb;
  cb.deviceAsked = [this](int index, int address) {
    grid_->SetCell(index, 0, std::to_string(address));
    grid_->SetCell(index, 1, "Опрос...");
    // Events are pumped so "Опрос..." is painted before the slow read starts.
    QCoreApplication::processEvents();
  };
  cb.deviceDone = [this](int index, const DeviceEntry* e, int devicesFound) {
    asked_->setText(QString::number(index + 1));
    // A row without a device keeps its -1 binding, so its double clicks do nothing.
    if (!e) {
      grid_->SetCell(index, 1, "Нет прибора");
      // Columns 2 to 4 are cleared; column 5 keeps the empty text from ClearRows.
      for (int c = 2; c <= 4; ++c) grid_->SetCell(index, c, "");
      return;
    }
    found_->setText(QString::number(devicesFound));
    // devicesFound - 1 is the entry's index in the list. With nodes {3,5,9} and 5 silent, row 2
    // binds to index 1.
    grid_->SetRow(index, DeviceGridRow(*e), devicesFound - 1);
  };
  cb.stopRequested = [this] {
    QCoreApplication::processEvents();
    return stopRequested_;
  };
  std::string error;
  if (!monitor_.EnsurePort()) {
    error = monitor_.PortNotice();
    // A port that cannot be opened leaves an empty list rather than the previous one.
    monitor_.Devices().clear();
  } else {
    SearchDevices(monitor_.Master(), nodes_, monitor_.Devices(), cb, &error);
  }

  QApplication::restoreOverrideCursor();
  start_->setEnabled(true);
  save_->setEnabled(true);
  grid_->SetBusy(false);
  searching_ = false;
  // The error box opens only after the cursor, the buttons and the busy flag are restored.
  if (!error.empty()) grid_->ShowError(QString::fromStdString(error));
}

void TFLookDevices::SaveListClick() {
  std::string error;
  if (!SaveDeviceList(monitor_.Folder(), monitor_.Devices(), &error))
    grid_->ShowError(QString::fromStdString(error));
}

void TFLookDevices::StopClick() { stopRequested_ = true; }

void TFLookDevices::CloseClick() {
  stopRequested_ = true;
  // The flag also ends a running search at its next check, since the search loop is still on the
  // stack.
  reject();
}

void TFLookDevices::closeEvent(QCloseEvent* event) {
  // Closing the window by its frame also stops a running search.
  stopRequested_ = true;
  QDialog::closeEvent(event);
}

}  // namespace vorn::netmon
