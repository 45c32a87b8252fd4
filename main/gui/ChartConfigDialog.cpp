/*
 * Base dialog for choosing which channel parameters a chart shows. SetChannel points it at the
 * owner's channel state and chart, which must happen before showing. Showing fills the six boxes
 * from the state; Применить passes the ticks to ApplyChartChoice, and Отмена closes with no
 * change. Without a state the boxes keep whatever they held.
 */
#include "main/gui/ChartConfigDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorn {

ChartConfigDialog::ChartConfigDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Настройка графика");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel("Отображаемые параметры", this));
  title_ = new QLabel(this);
  title_->setObjectName("channelTitle");
  v->addWidget(title_);
  // Boxes are named CheckBox1..CheckBox6.
  for (size_t i = 0; i < boxes_.size(); ++i) {
    boxes_[i] = new QCheckBox(this);
    boxes_[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
    v->addWidget(boxes_[i]);
  }
  auto* h = new QHBoxLayout;
  auto* apply = new QPushButton("Применить", this);
  apply->setObjectName("applyButton");
  auto* cancel = new QPushButton("Отмена", this);
  cancel->setObjectName("cancelButton");
  h->addWidget(apply);
  h->addWidget(cancel);
  v->addLayout(h);
  connect(apply, &QPushButton::clicked, this, &ChartConfigDialog::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &ChartConfigDialog::Button2Click);
}

void ChartConfigDialog::SetChannel(int channel, MonitorChannelState* state, ChartModel* chart) {
  channel_ = channel;
  state_ = state;
  chart_ = chart;
}

// Boxes are refreshed on every show, so ticks discarded by Отмена come back from the state next
// time.
void ChartConfigDialog::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

void ChartConfigDialog::FormShow() {
  if (!state_) return;
  title_->setText(QString::fromStdString(state_->Title));
  // Only a ParamCount of 6 shows boxes 5 and 6; any other count shows four.
  const bool six = state_->ParamCount == 6;
  boxes_[4]->setVisible(six);
  boxes_[5]->setVisible(six);
  for (int i = 0; i < (six ? 6 : 4); ++i) {
    const MonitorParam& p = state_->Params[static_cast<size_t>(i)];
    boxes_[static_cast<size_t>(i)]->setText(QString::fromStdString(p.Name));
    // Only Shown == 1 ticks a box; any other value leaves it clear.
    boxes_[static_cast<size_t>(i)]->setChecked(p.Shown == 1);
  }
}

void ChartConfigDialog::Button1Click() {
  if (state_ && chart_) {
    std::array<bool, 6> checked{};
    // All six boxes are read, including hidden ones, which keep their last state.
    for (size_t i = 0; i < checked.size(); ++i) checked[i] = boxes_[i]->isChecked();
    ApplyChartChoice(*state_, *chart_, checked);
  }
  // Closes as accepted even when no state or chart was set.
  accept();
}

void ChartConfigDialog::Button2Click() { reject(); }

}  // namespace vorn
