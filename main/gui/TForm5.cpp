/*
 * Fixed-size progress dialog with two text labels and a bar limited to 0..100. The caller sets and
 * reads each part through the paired setters and getters. A show from code resets only the bar, so
 * the texts set before showing stay. Escape is swallowed, so only the caller can close it.
 */
#include "main/gui/TForm5.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>

namespace vorn {

TForm5::TForm5(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Form5");
  setFixedSize(360, 110);
  status_ = new QLabel(this);
  status_->setObjectName("statusText");
  status_->setGeometry(12, 10, 336, 22);
  percent_ = new QLabel(this);
  percent_->setObjectName("percentText");
  percent_->setGeometry(12, 38, 336, 22);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("progressBar");
  bar_->setGeometry(12, 68, 336, 22);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setValue(0);
}

void TForm5::SetStatusText(const QString& text) { status_->setText(text); }
void TForm5::SetPercentText(const QString& text) { percent_->setText(text); }
// Out-of-range values are clamped, so 130 shows as 100 and -5 as 0.
void TForm5::SetProgress(int value) { bar_->setValue(std::clamp(value, 0, 100)); }
QString TForm5::StatusText() const { return status_->text(); }
QString TForm5::PercentText() const { return percent_->text(); }
int TForm5::Progress() const { return bar_->value(); }

void TForm5::showEvent(QShowEvent* e) {
  // Only a show requested from code resets the bar. A spontaneous show from the window system,
  // such as restoring the window, keeps the progress reached.
  if (!e->spontaneous()) bar_->setValue(0);
  QDialog::showEvent(e);
}

// Escape does not close it: the export that showed it closes it.
void TForm5::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace vorn
