/*
 * Shows a choice dialog: read-only text about the two kinds of graphs and three buttons. The first
 * two buttons open the archive window or the trends window set beforehand. Each handler runs that
 * window's exec() to the end before it closes this dialog, so the chooser stays open behind the
 * chosen window. If no window was set, the click only closes the dialog.
 */
#include "main/gui/TFMessBox.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorn {

TFMessBox::TFMessBox(QWidget* parent) : QDialog(parent) {
  setObjectName("FMessBox");
  setWindowTitle("Построение графиков");
  auto* v = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setPlainText(
      "Выберите один из видов построения графиков\n"
      "\n"
      "Архив - построение графиков по архивам\n"
      "Мгновенные значения - построение трендов по \n"
      "мгновенным значениям.\n"
      "\n"
      "Внимание: Мгновенные значения сохраняются \n"
      "только при постоянном мониторинге прибора.");
  v->addWidget(text_);
  auto* h = new QHBoxLayout;
  // The handler table's order gives the object names Button1 to Button3, matching the handler
  // names.
  const std::pair<const char*, void (TFMessBox::*)()> buttons[] = {
      {"Архив", &TFMessBox::Button1Click},
      {"Мгновенные значения", &TFMessBox::Button2Click},
      {"Отмена", &TFMessBox::Button3Click}};
  int i = 1;
  for (const auto& [text, handler] : buttons) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString("Button%1").arg(i++));
    connect(b, &QPushButton::clicked, this, handler);
    h->addWidget(b);
  }
  v->addLayout(h);
}

void TFMessBox::Button1Click() {
  if (archive_) archive_->exec();
  close();
}

void TFMessBox::Button2Click() {
  if (trends_) trends_->exec();
  close();
}

void TFMessBox::Button3Click() { close(); }

}  // namespace vorn
