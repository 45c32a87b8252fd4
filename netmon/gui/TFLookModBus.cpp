/*
 * Runs SearchNodes on the GUI thread from StartSearchClick, showing the address being probed and
 * how many nodes answered. The stop callback pumps events, so Stop, OK, Cancel and closing take
 * effect between probes by setting stopRequested_. A search that finishes without error accepts
 * the dialog. A stopped one leaves the result as it was, with the nodes found so far in Nodes().
 * Port errors go through the ShowError hook.
 */
#include "netmon/gui/TFLookModBus.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "netmon/core/Discovery.h"
#include "netmon/core/TavloMonitor.h"

namespace vorn::netmon {

TFLookModBus::TFLookModBus(TavloMonitor& monitor, QWidget* parent)
    : QDialog(parent), monitor_(monitor) {
  setObjectName("TFLookModBus");
  setWindowTitle("Поиск узлов сети");
  auto* heading = new QLabel("Предварительный опрос узлов сети", this);
  node_ = new QLabel(this);
  found_ = new QLabel("0", this);
  start_ = new QPushButton("Начать поиск", this);
  stop_ = new QPushButton("Остановить", this);
  ok_ = new QPushButton("OK", this);
  cancel_ = new QPushButton("Отменить", this);

  auto* form = new QFormLayout;
  form->addRow("Опрос узла сети:", node_);
  form->addRow("Найдено узлов:", found_);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_, stop_, ok_, cancel_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(start_, &QPushButton::clicked, this, &TFLookModBus::StartSearchClick);
  connect(stop_, &QPushButton::clicked, this, &TFLookModBus::StopClick);
  connect(ok_, &QPushButton::clicked, this, &TFLookModBus::OkClick);
  connect(cancel_, &QPushButton::clicked, this, &TFLookModBus::CancelClick);
  ShowError = [this](const QString& text) { QMessageBox::critical(this, "Ошибка", text); };
}

// The wait cursor is set per widget rather than application-wide, so the buttons can keep the
// arrow.
void TFLookModBus::SetWaitCursor(bool on) {
  for (QWidget* w :
       {static_cast<QWidget*>(this), static_cast<QWidget*>(node_), static_cast<QWidget*>(found_)}) {
    if (on)
      w->setCursor(Qt::WaitCursor);
    else
      w->unsetCursor();
  }
  // The buttons keep the arrow so that "Остановить" reads as usable.
  for (QPushButton* b : {start_, stop_, ok_, cancel_}) b->setCursor(Qt::ArrowCursor);
}

void TFLookModBus::StartSearchClick() {
  if (searching_) return;
  searching_ = true;
  start_->setEnabled(false);
  found_->setText("0");
  node_->clear();
  SetWaitCursor(true);
  // Events are pumped before the search takes over the thread, so the cleared labels and the
  // disabled start button are painted.
  QCoreApplication::processEvents();
  // Cleared before the port check, so a port failure leaves no nodes from an earlier search.
  nodes_.clear();
  stopRequested_ = false;

  SearchCallbacks cb;
  cb.nodeProbed = [this](int address, int found) {
    node_->setText(QString::number(address));
    found_->setText(QString::number(found));
  };
  cb.stopRequested = [this] {
    QCoreApplication::processEvents();
    return stopRequested_;
  };
  bool finished = false;
  std::string error;
  // A port whose line went away is opened anew first.
  if (!monitor_.EnsurePort()) {
    error = monitor_.PortNotice();
  } else {
    nodes_ = SearchNodes(monitor_.Master(), cb, &finished, &error);
  }

  SetWaitCursor(false);
  start_->setEnabled(true);
  searching_ = false;
  if (!error.empty()) {
    ShowError(QString::fromStdString(error));
    return;
  }
  // Only a finished search accepts. After Stop the result is left alone, and OK or Cancel have
  // already set it themselves.
  if (finished) accept();
}

void TFLookModBus::StopClick() { stopRequested_ = true; }

void TFLookModBus::OkClick() {
  // The flag is raised before accept(), so a running search returns at its next check without
  // accepting a second time.
  stopRequested_ = true;
  accept();
}

void TFLookModBus::CancelClick() {
  stopRequested_ = true;
  reject();
}

void TFLookModBus::closeEvent(QCloseEvent* event) {
  // Closing by the frame also ends a running search at its next check.
  stopRequested_ = true;
  QDialog::closeEvent(event);
}

}  // namespace vorn::netmon
