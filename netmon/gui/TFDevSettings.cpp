/*
 * Builds a dialog filled edge to edge by one read-only, unwrapped plain-text memo in a fixed-pitch
 * font; ShowText replaces the memo's whole contents.
 */
#include "netmon/gui/TFDevSettings.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vorn::netmon {

TFDevSettings::TFDevSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("TFDevSettings");
  setWindowTitle("Парметры настройка прибора ВОРН-2");
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font("Courier New");
  // The Monospace hint lets Qt pick another fixed-pitch family when Courier New is not installed.
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  memo_->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo_);
  resize(640, 480);
}

void TFDevSettings::ShowText(const QString& text) { memo_->setPlainText(text); }

}  // namespace vorn::netmon
